// Record database files: a damaged file is found damaged and opens false; any other opens and reads
// field by field without a fault. Each input is also tried in the place of each material database,
// where a file whose declared fields are another layout is damaged.
#include "common/record_db.h"

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "fuzz/fuzz_support.h"

namespace {

void tryFile(const std::string& path, const std::string& bytes) {
    fuzz::check(common::fs::writeWholeFile(path, bytes), "cannot write the scratch file");
    common::DialogStub stub;
    // The check of a file agrees with its opening: a damaged file never opens as a database.
    const common::DatabaseFileState state = common::checkDatabaseFile(path);
    fuzz::check(state != common::DatabaseFileState::Missing, "the written file counted as missing");
    common::RecordDatabase db;
    const bool opened = db.openDatabase(path);
    fuzz::check(opened == (state == common::DatabaseFileState::Whole), "the check and the opening disagree");
    if (!opened) return;
    if (const auto layout = common::databaseLayoutFor(path)) {
        fuzz::check(db.fields().size() == layout->size(), "a file of another layout opened");
        for (size_t i = 0; i < layout->size(); ++i)
            fuzz::check(db.fields()[i].name == (*layout)[i].name && db.fields()[i].type == (*layout)[i].type,
                        "a file of another layout opened");
    }
    const int32_t count = db.recordCount();
    fuzz::check(count >= 0, "a negative record count");
    const int32_t fields = db.fieldCount();
    fuzz::check(fields == static_cast<int32_t>(db.fields().size()),
                "field count differs from the declarations");
    for (int32_t r = 1; r <= count && r <= 200; ++r) {
        db.goToRecord(r);
        (void)db.isDeleted();
        for (int32_t f = 0; f <= fields + 1; ++f) {
            (void)db.readField(f);
            (void)db.readText(f);
            (void)db.readNumber(f);
        }
    }
    db.closeAllDatabases();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = fuzz::scratchPath("", true);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"scratch.edb", "MLData.edb", "MDB.edb", "BLMDB.edb", "PJMDB.edb", "TPMDB.edb"})
        tryFile(folder + "/" + name, bytes);
    return 0;
}
