// Tests of the record database's check of a file as it is opened: damaged files are told apart from
// missing ones, open as no database and are never read as a shorter list of records.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>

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
    void TearDown() override {
        fs::deleteFile(path);
        fs::deleteFile(path + "-journal");
    }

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
        EXPECT_EQ(unusableDatabaseFiles({path}),
                  (std::vector<UnusableDatabaseFile>{{path, DatabaseFileState::Damaged}}));
        RecordDatabase db;
        EXPECT_FALSE(db.openDatabase(path));
        EXPECT_EQ(db.recordCount(), 0);
        db.closeAllDatabases();
    }
    EXPECT_TRUE(stub.boxes.empty());

    // A missing file is not a damaged one; a whole one is whole again once it is put back.
    std::string missing = path + ".gone";
    EXPECT_EQ(checkDatabaseFile(missing), DatabaseFileState::Missing);
    EXPECT_TRUE(unusableDatabaseFiles({missing}).empty());
    ASSERT_TRUE(fs::writeWholeFile(path, whole));
    RecordDatabase db;
    ASSERT_TRUE(db.openDatabase(path));
    EXPECT_EQ(db.recordCount(), 300);
    db.closeAllDatabases();

    EXPECT_EQ(unusableDatabasesText({{"/run/MCData/MDB.edb", DatabaseFileState::Damaged},
                                     {"/run/MCData/MLData.edb", DatabaseFileState::Damaged}}),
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

// A copy of the program killed in the middle of storing leaves a journal beside the file, which the
// next reader takes back. Where nothing may be written (a read-only disk) it cannot: the file is
// whole, its folder is not writable, and both are kept as they are until the folder can be written.
TEST_F(DamagedDatabaseTest, AJournalLeftOnADiskThatRefusesWritesIsNotDamage) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Changes every record with a cache too small to hold them, so pages reach the file before
        // the commit, then dies.
        sqlite3* raw = nullptr;
        if (sqlite3_open(fs::toOsPath(path).c_str(), &raw) != SQLITE_OK) _exit(1);
        sqlite3_exec(raw, "PRAGMA cache_size = 2", nullptr, nullptr, nullptr);
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_exec(raw, "UPDATE records SET f2 = 'changed-by-the-killed-copy'", nullptr, nullptr, nullptr);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string file, journal;
    ASSERT_TRUE(fs::readWholeFile(path, file));
    ASSERT_TRUE(fs::readWholeFile(path + "-journal", journal));
    ASSERT_NE(file, whole);                                               // pages of the killed write are in
    ASSERT_EQ(journal.substr(0, 8), "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7");  // a journal to take back

    DialogStub stub;
    setDatabaseWriteFault([this](const std::string& p) { return p == path; });
    EXPECT_EQ(checkDatabaseFile(path), DatabaseFileState::FolderNotWritable);
    const std::vector<UnusableDatabaseFile> unusable = unusableDatabaseFiles({path});
    EXPECT_EQ(unusable, (std::vector<UnusableDatabaseFile>{{path, DatabaseFileState::FolderNotWritable}}));
    EXPECT_EQ(unusableDatabasesText(unusable, "\r\n(advice for damaged files)"),
              "以下材料数据文件所在的文件夹不能写入,上次中断的修改无法撤回,暂时无法读取(文件没有损坏):\r\n" +
                  path + "\r\n请使该文件夹可以写入后再试!");
    RecordDatabase db;
    EXPECT_FALSE(db.openDatabase(path));
    EXPECT_EQ(db.recordCount(), 0);
    db.closeAllDatabases();
    std::string fileAfter, journalAfter;
    ASSERT_TRUE(fs::readWholeFile(path, fileAfter));
    ASSERT_TRUE(fs::readWholeFile(path + "-journal", journalAfter));
    EXPECT_EQ(fileAfter, file);
    EXPECT_EQ(journalAfter, journal);

    // Once the folder can be written the killed write is taken back: every record as it was.
    setDatabaseWriteFault(nullptr);
    EXPECT_EQ(checkDatabaseFile(path), DatabaseFileState::Whole);
    EXPECT_FALSE(fs::exists(path + "-journal"));
    ASSERT_TRUE(db.openDatabase(path));
    ASSERT_EQ(db.recordCount(), 300);
    for (int32_t n : {1, 150, 300}) {
        db.goToRecord(n);
        EXPECT_EQ(db.readText(material::kMaterialName), "内开扇");
        EXPECT_EQ(db.readText(material::kMaterialCode), "HD50-" + std::to_string(n));
    }
    db.closeAllDatabases();
    EXPECT_TRUE(stub.boxes.empty());
}

TEST(UnusableDatabasesText, NamesTheDamagedFilesWithTheirAdviceBeforeTheUnwritableOnes) {
    EXPECT_EQ(unusableDatabasesText({{"/run/MCData/MDB.edb", DatabaseFileState::FolderNotWritable},
                                     {"/run/MCData/MLData.edb", DatabaseFileState::Damaged},
                                     {"/run/MCData/PJMDB.edb", DatabaseFileState::Damaged}},
                                    "\r\n请用备份的文件替换!"),
              "以下材料数据文件已损坏,无法读取:\r\n/run/MCData/MLData.edb\r\n/run/MCData/PJMDB.edb\r\n"
              "请用备份的文件替换!\r\n"
              "以下材料数据文件所在的文件夹不能写入,上次中断的修改无法撤回,暂时无法读取(文件没有损坏):\r\n"
              "/run/MCData/MDB.edb\r\n请使该文件夹可以写入后再试!");
}

// Each material database file has its own layout. A whole file of one of them in the place of another
// (a backup restored under the wrong name) is damaged there: it never opens, so nothing reads it as
// the other file's records or writes records of that layout into it. In its own place, or under a
// name that is none of the five, it is whole.
TEST(ForeignLayout, EachMaterialDatabaseInThePlaceOfAnotherIsDamaged) {
    const std::pair<const char*, std::vector<FieldDeclaration>> files[] = {
        {"MLData.edb", profileSystemFields()}, {"MDB.edb", materialRecordFields()},
        {"BLMDB.edb", glassTypeFields()},      {"PJMDB.edb", accessoryScriptFields()},
        {"TPMDB.edb", partPictureFields()},
    };
    const std::string folder = fs::temporaryFileName();
    fs::deleteFile(folder);
    ASSERT_TRUE(fs::createFolderPath(folder + "/written/"));
    ASSERT_TRUE(fs::createFolderPath(folder + "/MCData/"));
    // Each file as the seeder and earlier builds wrote it: its layout and one record.
    std::map<std::string, std::string> bytes;
    for (const auto& [name, fields] : files) {
        const std::string written = folder + "/written/" + name;
        ASSERT_TRUE(createDatabaseFile(written, fields));
        RecordDatabase db;
        ASSERT_TRUE(db.openDatabase(written));
        db.addRecord({"平开窗系列", "恒达50平开窗", "HD50-01", "窗框", 260.9});
        ASSERT_TRUE(db.closeAllDatabases());
        ASSERT_TRUE(fs::readWholeFile(written, bytes[name]));
    }
    DialogStub stub;
    for (const auto& [place, placeFields] : files) {
        for (const auto& [name, fields] : files) {
            SCOPED_TRACE(std::string(name) + " in the place of " + place);
            const std::string path = folder + "/MCData/" + place;
            ASSERT_TRUE(fs::writeWholeFile(path, bytes[name]));
            const bool own = std::string(name) == place;
            EXPECT_EQ(checkDatabaseFile(path), own ? DatabaseFileState::Whole : DatabaseFileState::Damaged);
            RecordDatabase db;
            EXPECT_EQ(db.openDatabase(path), own);
            EXPECT_EQ(db.recordCount(), own ? 1 : 0);
            EXPECT_EQ(db.addBlankRecord(), own);
            db.closeAllDatabases();
            std::string after;
            ASSERT_TRUE(fs::readWholeFile(path, after));
            EXPECT_EQ(after == bytes[name], !own);
            // Under a name of its own any layout is the file's.
            const std::string plain = folder + "/MCData/backup-of-" + name;
            ASSERT_TRUE(fs::writeWholeFile(plain, bytes[name]));
            EXPECT_EQ(checkDatabaseFile(plain), DatabaseFileState::Whole);
        }
    }
    // A layout off by one field, one name or one type is another layout.
    std::vector<std::vector<FieldDeclaration>> nearly(3, materialRecordFields());
    nearly[0].pop_back();
    nearly[1][2].name = "MaterialRecord.code";
    nearly[2][9].type = FieldType::Int64;
    for (size_t i = 0; i < nearly.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string path = folder + "/MCData/MDB.edb";
        fs::deleteFile(path);
        ASSERT_TRUE(createDatabaseFile(path, nearly[i]));
        EXPECT_EQ(checkDatabaseFile(path), DatabaseFileState::Damaged);
    }
    EXPECT_TRUE(stub.boxes.empty());
    fs::deleteFolder(folder);
}

}  // namespace
