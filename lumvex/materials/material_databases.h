// The material database files the calculation reads, checked before it relies on them.
#pragma once

#include <string>
#include <vector>

#include "common/record_db.h"

namespace lumvex {

// The unusable ones among MLData.edb, MDB.edb, BLMDB.edb and PJMDB.edb of the run directory's MCData
// (damaged, of another file's layout, or behind a folder that cannot be written): such a file reads
// as no records, and material lists calculated from it would be short.
std::vector<common::UnusableDatabaseFile> damagedMaterialDatabases(const std::string& runDirectory);

// Tells the user which material database files cannot be used, naming each and why; nothing when
// all can. Returns whether one cannot.
bool reportDamagedMaterialDatabases(const std::string& runDirectory);

}  // namespace lumvex
