// Tests of the record database's check of a file as it is opened: damaged files are told apart from
// missing ones, open as no database and are never read as a shorter list of records.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/record_db.h"
#include "common/record_db_layouts.h"

using namespace common;

namespace {

// The big-endian four bytes at `offset` of the text.
void putBigEndian(std::string& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}
uint32_t bigEndian(const std::string& bytes, size_t offset) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(bytes[offset + static_cast<size_t>(i)]);
    return v;
}

class DamagedDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path = fs::temporaryFileName(".edb");
        fs::deleteFile(path);
        ASSERT_TRUE(createDatabaseFile(path, materialRecordFields()));
        // Enough materials for several pages, as the shipped MDB.edb has.
        RecordDatabase db;
        ASSERT_TRUE(db.openDatabase(path));
        for (int i = 1; i <= 300; ++i) {
            db.addBlankRecord();
            db.writeField(material::kMaterialName, std::string("内开扇"));
            db.writeField(material::kMaterialCode, "HD50-" + std::to_string(i));
            db.writeField(material::kSectionA, 260.9);
            db.writeField(material::kMaterialId, static_cast<int64_t>(i));
        }
        ASSERT_TRUE(db.closeAllDatabases());
        ASSERT_TRUE(fs::readWholeFile(path, whole));
        ASSERT_GT(whole.size(), 3 * 4096u);
    }
    void TearDown() override { fs::deleteFile(path); }

    std::string path;
    std::string whole;  // the file as written
};

TEST_F(DamagedDatabaseTest, DamagedFilesAreToldApartAndNeverReadAsFewerRecords) {
    DialogStub stub;
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;  // on the file's bytes
        std::function<void(sqlite3*)> change;      // or through SQLite
    };
    const Case cases[] = {
        {"cut to 1,000 bytes", [](std::string& b) { b.resize(1000); }, nullptr},
        {"cut after its first pages", [](std::string& b) { b.resize(2 * 4096); }, nullptr},
        {"zero-filled", [](std::string& b) { b.assign(b.size(), '\0'); }, nullptr},
        {"empty", [](std::string& b) { b.clear(); }, nullptr},
        {"header counting fewer pages than the file holds",
         [](std::string& b) { putBigEndian(b, 28, bigEndian(b, 28) - 2); }, nullptr},
        {"header counting more pages than the file holds",
         [](std::string& b) { putBigEndian(b, 28, bigEndian(b, 28) + 5); }, nullptr},
        {"pages past the ones its header counts", [](std::string& b) { b += std::string(2 * 4096, 'x'); },
         nullptr},
        {"a page of records zero-filled",
         [](std::string& b) { std::fill(b.end() - 2 * 4096, b.end() - 4096, '\0'); }, nullptr},
        {"records no longer numbered 1, 2, 3 ...", nullptr,
         [](sqlite3* raw) {
             sqlite3_exec(raw, "DELETE FROM records WHERE position = 150", nullptr, nullptr, nullptr);
         }},
        {"no declared fields", nullptr,
         [](sqlite3* raw) { sqlite3_exec(raw, "DELETE FROM fields", nullptr, nullptr, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(fs::writeWholeFile(path, whole));
        ASSERT_EQ(checkDatabaseFile(path), DatabaseFileState::Whole);
        if (c.damage) {
            std::string bytes = whole;
            c.damage(bytes);
            ASSERT_TRUE(fs::writeWholeFile(path, bytes));
        } else {
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open(fs::toOsPath(path).c_str(), &raw), SQLITE_OK);
            c.change(raw);
            sqlite3_close(raw);
        }
        EXPECT_EQ(checkDatabaseFile(path), DatabaseFileState::Damaged);
        EXPECT_EQ(damagedDatabaseFiles({path}), std::vector<std::string>{path});
        RecordDatabase db;
        EXPECT_FALSE(db.openDatabase(path));
        EXPECT_EQ(db.recordCount(), 0);
        db.closeAllDatabases();
    }
    EXPECT_TRUE(stub.boxes.empty());

    // A missing file is not a damaged one; a whole one is whole again once it is put back.
    std::string missing = path + ".gone";
    EXPECT_EQ(checkDatabaseFile(missing), DatabaseFileState::Missing);
    EXPECT_TRUE(damagedDatabaseFiles({missing}).empty());
    ASSERT_TRUE(fs::writeWholeFile(path, whole));
    RecordDatabase db;
    ASSERT_TRUE(db.openDatabase(path));
    EXPECT_EQ(db.recordCount(), 300);
    db.closeAllDatabases();

    EXPECT_EQ(damagedDatabasesText({"/run/MCData/MDB.edb", "/run/MCData/MLData.edb"}),
              "以下材料数据文件已损坏,无法读取:\r\n/run/MCData/MDB.edb\r\n/run/MCData/MLData.edb");
}

// A write refused by the disk keeps the file as it was, and the session's change is not taken for
// stored.
TEST_F(DamagedDatabaseTest, AWriteTheDiskRefusesKeepsTheFile) {
    setDatabaseWriteFault([this](const std::string& p) { return p == path; });
    RecordDatabase db;
    ASSERT_TRUE(db.openDatabase(path));
    db.goToRecord(1);
    db.deleteRecord();
    db.purgeDeleted();
    EXPECT_FALSE(db.closeAllDatabases());
    setDatabaseWriteFault(nullptr);
    std::string after;
    ASSERT_TRUE(fs::readWholeFile(path, after));
    EXPECT_EQ(after, whole);
    ASSERT_TRUE(db.openDatabase(path));
    EXPECT_EQ(db.recordCount(), 300);
    db.closeAllDatabases();
}

}  // namespace
