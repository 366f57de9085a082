// The material database files the calculation reads, checked before it relies on them.
#include "lumvex/materials/material_databases.h"

#include "common/dialogs.h"
#include "common/fs.h"
#include "common/record_db.h"

namespace lumvex {

// Each path is the run directory, then MCData, then one of the four names, in this order; the
// shared check decides which of them are unusable.
std::vector<common::UnusableDatabaseFile> damagedMaterialDatabases(const std::string& runDirectory) {
    std::vector<std::string> paths;
    for (const char* name : {"MLData.edb", "MDB.edb", "BLMDB.edb", "PJMDB.edb"})
        paths.push_back(common::fs::joinPath(common::fs::joinPath(runDirectory, "MCData"), name));
    return common::unusableDatabaseFiles(paths);
}

bool reportDamagedMaterialDatabases(const std::string& runDirectory) {
    const std::vector<common::UnusableDatabaseFile> damaged = damagedMaterialDatabases(runDirectory);
    // An empty list shows no message box at all.
    if (damaged.empty()) return false;
    // The unusable-file text is followed by a closing line asking for the files to be replaced
    // from a backup.
    common::messageBox(common::unusableDatabasesText(damaged, "\r\n材料计算需要这些文件,请用备份的文件替换!"),
                       common::kIconError, "提示消息：");
    return true;
}

}  // namespace lumvex
