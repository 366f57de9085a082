// Where the editor finds its files: the material databases of MCData and Yybw.ini in the run directory.
#include "pelmor/database_paths.h"

#include "common/fs.h"

namespace pelmor {

std::string DatabasePaths::mcdata(const char* name) const {
    return common::fs::joinPath(common::fs::joinPath(runDirectory_, "MCData"), name);
}

std::string DatabasePaths::partsIni() const { return common::fs::joinPath(runDirectory_, "Yybw.ini"); }

}  // namespace pelmor
