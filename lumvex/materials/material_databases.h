// The material database files the calculation reads, checked before it relies on them.
#pragma once

#include <string>
#include <vector>

namespace lumvex {

// The damaged ones among MLData.edb, MDB.edb, BLMDB.edb and PJMDB.edb of the run directory's MCData:
// a damaged file reads as no records, and material lists calculated from it would be short.
std::vector<std::string> damagedMaterialDatabases(const std::string& runDirectory);

// Tells the user which material database files are damaged, naming each; nothing when none is.
// Returns whether one is.
bool reportDamagedMaterialDatabases(const std::string& runDirectory);

}  // namespace lumvex
