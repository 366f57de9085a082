// Where the editor finds its files: the material databases of MCData and Yybw.ini in the run directory.
#pragma once

#include <string>

namespace pelmor {

class DatabasePaths {
  public:
    explicit DatabasePaths(std::string runDirectory) : runDirectory_(std::move(runDirectory)) {}

    const std::string& runDirectory() const { return runDirectory_; }
    std::string systemsFile() const { return mcdata("MLData.edb"); }    // ProfileSystem records
    std::string materialsFile() const { return mcdata("MDB.edb"); }     // MaterialRecord records
    std::string glassTypesFile() const { return mcdata("BLMDB.edb"); }  // GlassTypeRecord records
    std::string scriptsFile() const { return mcdata("PJMDB.edb"); }     // AccessoryScript records
    std::string picturesFile() const { return mcdata("TPMDB.edb"); }    // PartPicture records
    std::string partsIni() const;                                       // Yybw.ini

  private:
    std::string mcdata(const char* name) const;
    std::string runDirectory_;
};

}  // namespace pelmor
