// MaterialFixture: temporary run directories with material databases built through the record database.
#include "lumvex/materials/testing/material_fixture.h"

#include "common/fs.h"
#include "common/ini.h"
#include "common/record_db.h"
#include "common/record_db_layouts.h"

namespace lumvex {

namespace {

// Replaces any file at the path with a new database of the given fields and adds the records in
// order. It returns false if creating, opening, any add or closing fails; when creation fails it
// returns before opening anything.
bool writeDatabase(const std::string& path, const std::vector<common::FieldDeclaration>& fields,
                   const std::vector<std::vector<common::FieldValue>>& records) {
    common::fs::deleteFile(path);
    if (!common::createDatabaseFile(path, fields)) return false;
    common::RecordDatabase& db = common::recordDatabase();
    bool ok = db.openDatabase(path);
    // Once an open or add fails, the short-circuit skips every later record, so a file is never
    // left with a gap in the middle of its records.
    for (const auto& values : records) ok = ok && db.addRecord(values);
    // Closing comes first in the expression so the databases are closed even when an earlier step
    // already failed.
    return db.closeAllDatabases() && ok;
}

}  // namespace

// The temporary name may already exist as a file, so it is deleted before a folder of that name is
// made. MCData is created here because every write method puts its .edb file there.
MaterialFixture::MaterialFixture() {
    folder_ = common::fs::temporaryFileName();
    common::fs::deleteFile(folder_);
    common::fs::createFolder(folder_);
    common::fs::createFolder(path("MCData"));
}

MaterialFixture::~MaterialFixture() { common::fs::deleteFolder(folder_); }

std::string MaterialFixture::path(const std::string& name) const {
    return common::fs::joinPath(folder_, name);
}

bool MaterialFixture::writeMaterials(const std::vector<MaterialRow>& rows) const {
    std::vector<std::vector<common::FieldValue>> records;
    // Counts rows from 1, so rows whose materialIds are 0, 12 and 0 get the IDs 1, 12 and 3.
    int64_t id = 0;
    for (const MaterialRow& r : rows) {
        ++id;
        // The values must follow the order of the fields that materialRecordFields gives to
        // writeDatabase; side is stored as an int32_t.
        records.push_back({r.system, r.name, r.code, r.part, r.sectionA, r.sectionB, r.weightPerMetre,
                           r.surface, r.category, static_cast<int32_t>(r.side), r.attachmentIds,
                           r.followsParentLength, r.customLength, r.quantityMultiplier,
                           r.materialId != 0 ? r.materialId : id});
    }
    return writeDatabase(path("MCData/MDB.edb"), common::materialRecordFields(), records);
}

bool MaterialFixture::writeSystems(const std::vector<SystemRow>& rows) const {
    std::vector<std::vector<common::FieldValue>> records;
    for (const SystemRow& r : rows) records.push_back({r.category, r.system});
    return writeDatabase(path("MCData/MLData.edb"), common::profileSystemFields(), records);
}

bool MaterialFixture::writeGlassTypes(const std::vector<GlassRow>& rows) const {
    std::vector<std::vector<common::FieldValue>> records;
    for (const GlassRow& r : rows) records.push_back({r.category, r.system, r.name, r.kind, r.tempered});
    return writeDatabase(path("MCData/BLMDB.edb"), common::glassTypeFields(), records);
}

bool MaterialFixture::writeIni(const std::string& file, const std::string& section, const std::string& key,
                               const std::string& value) const {
    return common::iniWrite(path(file), section, key, value);
}

bool MaterialFixture::copyFrom(const std::string& otherRunDirectory, const std::string& name) const {
    return common::fs::copyFile(common::fs::joinPath(otherRunDirectory, name), path(name));
}

MaterialLine testProfileLine(const std::string& part, double length, int32_t quantity,
                             const std::string& category, const std::string& system) {
    // The part name sets both the code and the part, and with 料 appended it also gives the name;
    // the angles are fixed at 45 and 45.
    MaterialLine l;
    l.name = part + "料";
    l.code = part;
    l.part = part;
    l.cutLength = length;
    l.endAngles = {45, 45};
    l.quantity = quantity;
    l.category = category;
    l.system = system;
    return l;
}

GlassLine testGlassLine(const std::string& kind, double width, double height, int32_t count,
                        const std::string& category, const std::string& system) {
    // Every pane gets the same glass name; only the kind, size, count, category and system come
    // from the arguments.
    GlassLine g;
    g.name = "5mm白玻";
    g.kind = kind;
    g.width = width;
    g.height = height;
    g.count = count;
    g.category = category;
    g.system = system;
    return g;
}

}  // namespace lumvex
