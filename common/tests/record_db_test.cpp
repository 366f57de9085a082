// Tests of the record database: positions, flags and purge, finds, typed values and typed reads.
#include "common/record_db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>
#include <optional>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/record_db_layouts.h"

using namespace common;

namespace {

class RecordDbTest : public ::testing::Test {
  protected:
    void TearDown() override {
        db.closeAllDatabases();
        for (const auto& p : paths) fs::deleteFile(p);
    }
    std::string newFile(const std::vector<FieldDeclaration>& fields) {
        std::string path = fs::temporaryFileName(".edb");
        fs::deleteFile(path);
        paths.push_back(path);
        EXPECT_TRUE(createDatabaseFile(path, fields));
        return path;
    }
    // A material file with one record per (name, id).
    std::string materialFile(const std::vector<std::pair<std::string, int64_t>>& rows) {
        std::string path = newFile(materialRecordFields());
        EXPECT_TRUE(db.openDatabase(path));
        for (const auto& [name, id] : rows) {
            db.addBlankRecord();
            db.writeField(material::kMaterialName, name);
            db.writeField(material::kMaterialId, id);
        }
        EXPECT_TRUE(db.closeAllDatabases());
        return path;
    }
    RecordDatabase db;
    std::vector<std::string> paths;
};

TEST_F(RecordDbTest, MissingOrForeignFileOpensFalseAndFindsNothing) {
    DialogStub stub;
    std::string missing = fs::temporaryFileName(".edb");
    fs::deleteFile(missing);
    EXPECT_FALSE(db.openDatabase(missing));
    EXPECT_FALSE(fs::exists(missing));  // never created
    EXPECT_EQ(db.recordCount(), 0);
    db.goToFirstRecord();
    EXPECT_FALSE(db.findRecord([](const RecordView&) { return true; }));
    EXPECT_EQ(db.readText(1), "");
    EXPECT_EQ(db.readNumber(5), 0.0);
    EXPECT_FALSE(db.writeField(1, "x"));
    EXPECT_FALSE(db.addBlankRecord());

    std::string garbage = fs::temporaryFileName(".edb");
    paths.push_back(garbage);
    ASSERT_TRUE(fs::writeWholeFile(garbage, "this is no database at all"));
    EXPECT_FALSE(db.openDatabase(garbage));
    EXPECT_EQ(db.recordCount(), 0);
    EXPECT_TRUE(stub.boxes.empty());

    // A file without records is valid.
    EXPECT_TRUE(db.openDatabase(newFile(profileSystemFields())));
    EXPECT_EQ(db.recordCount(), 0);
    EXPECT_EQ(db.currentRecordNumber(), 0);
}

TEST_F(RecordDbTest, BlankRecordsAreTypedAndWritesConvertToTheDeclaredType) {
    std::string path = newFile(materialRecordFields());
    ASSERT_TRUE(db.openDatabase(path));
    ASSERT_TRUE(db.addBlankRecord());
    EXPECT_EQ(db.currentRecordNumber(), 1);
    EXPECT_EQ(db.readField(material::kMaterialName), FieldValue(""));
    EXPECT_EQ(db.readField(material::kSectionA), FieldValue(0.0));
    EXPECT_EQ(db.readField(material::kSideIndex), FieldValue(int32_t{0}));
    EXPECT_EQ(db.readField(material::kFollowsParentLength), FieldValue(false));
    EXPECT_EQ(db.readField(material::kMaterialId), FieldValue(int64_t{0}));

    struct Case {
        int field;
        FieldValue written;
        FieldValue stored;
    };
    const Case cases[] = {
        {material::kSectionA, FieldValue("６０.5mm"), FieldValue(60.5)},  // full-width digits fold
        {material::kSectionB, FieldValue(int32_t{45}), FieldValue(45.0)},
        {material::kMaterialCode, FieldValue(12.5), FieldValue("12.5")},
        {material::kSurfaceTreatment, FieldValue(int64_t{7}), FieldValue("7")},
        {material::kSideIndex, FieldValue(2.5), FieldValue(int32_t{3})},  // halves away from zero
        {material::kSideIndex, FieldValue("4"), FieldValue(int32_t{4})},
        {material::kQuantityMultiplier, FieldValue(true), FieldValue(int32_t{1})},
        {material::kMaterialId, FieldValue("17,"), FieldValue(int64_t{17})},
        {material::kFollowsParentLength, FieldValue(int32_t{2}), FieldValue(true)},
        {material::kFollowsParentLength, FieldValue("0"), FieldValue(false)},
        {material::kCustomLength, FieldValue("-12.5"), FieldValue(-12.5)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(db.writeField(c.field, c.written));
        EXPECT_EQ(db.readField(c.field), c.stored) << "field " << c.field;
    }
    // Converted values survive the file.
    ASSERT_TRUE(db.closeAllDatabases());
    ASSERT_TRUE(db.openDatabase(path));
    EXPECT_EQ(db.readField(material::kCustomLength), FieldValue(-12.5));
    EXPECT_EQ(db.readField(material::kMaterialCode), FieldValue("12.5"));
    EXPECT_EQ(db.readField(material::kSideIndex), FieldValue(int32_t{4}));
    EXPECT_EQ(db.readNumber(material::kMaterialId), 17.0);
}

TEST_F(RecordDbTest, TextsKeepTheirBytesAndKeysCompareExactly) {
    std::string path = newFile(glassTypeFields());
    ASSERT_TRUE(db.openDatabase(path));
    db.addRecord({"推拉窗系列", "恒达88", "5mm白玻", "扇玻璃", false});
    db.addRecord({"推拉窗系列", "恒达88 ", "5mm钢化白玻", "扇玻璃", true});
    db.addRecord({"推拉窗系列", "", "空名系统玻璃", "固定玻璃", false});
    std::string odd("\x81\x40\xfe\xfe\x00z", 6);  // any GBK bytes, a zero byte included
    db.addRecord({"推拉窗系列", odd, "x", "固定玻璃", true});
    ASSERT_TRUE(db.closeAllDatabases());

    ASSERT_TRUE(db.openDatabase(path));
    db.goToFirstRecord();
    ASSERT_TRUE(db.findRecord(textsEqual({{1, "推拉窗系列"}, {2, "恒达88 "}})));
    EXPECT_EQ(db.currentRecordNumber(), 2);
    EXPECT_TRUE(db.readFlag(glass_type::kTempered));
    db.goToFirstRecord();
    ASSERT_TRUE(db.findRecord(textsEqual({{2, ""}})));
    EXPECT_EQ(db.readText(3), "空名系统玻璃");
    db.goToFirstRecord();
    ASSERT_TRUE(db.findRecord(textsEqual({{2, odd}})));
    EXPECT_EQ(db.currentRecordNumber(), 4);
}

TEST_F(RecordDbTest, FindGoesForwardFromTheCurrentRecordAndAFailureKeepsIt) {
    std::string path = newFile(profileSystemFields());
    ASSERT_TRUE(db.openDatabase(path));
    for (const char* s : {"A", "B", "A", "C"}) db.addRecord({"平开窗系列", s});
    db.goToFirstRecord();
    auto isA = textsEqual({{2, "A"}});
    ASSERT_TRUE(db.findRecord(isA));
    EXPECT_EQ(db.currentRecordNumber(), 1);  // the current record itself counts
    db.skipRecords();
    ASSERT_TRUE(db.findRecord(isA));
    EXPECT_EQ(db.currentRecordNumber(), 3);
    db.skipRecords();
    EXPECT_FALSE(db.findRecord(isA));
    EXPECT_EQ(db.currentRecordNumber(), 4);
    db.skipRecords();  // past the last record: nothing current, nothing found
    EXPECT_EQ(db.currentRecordNumber(), 0);
    EXPECT_FALSE(db.findRecord([](const RecordView&) { return true; }));
    EXPECT_EQ(db.readText(2), "");
    db.goToRecord(2);
    EXPECT_EQ(db.readText(2), "B");
}

TEST_F(RecordDbTest, FlaggedRecordsCountUntilThePurgeWhichRenumbersButKeepsIds) {
    // Main profile 1 lists attached profiles 3 and 4.
    std::string path = materialFile({{"框", 1}, {"扇", 2}, {"压线", 3}, {"封边", 4}});
    ASSERT_TRUE(db.openDatabase(path));
    db.goToRecord(1);
    db.writeField(material::kAttachmentIds, idListAppend(idListAppend("", 3), 4));
    db.goToRecord(2);
    ASSERT_TRUE(db.deleteRecord());
    EXPECT_TRUE(db.isDeleted());
    EXPECT_EQ(db.recordCount(), 4);
    db.goToFirstRecord();
    ASSERT_TRUE(db.findRecord(textsEqual({{material::kMaterialName, "扇"}})));  // still found
    EXPECT_EQ(db.currentRecordNumber(), 2);
    ASSERT_TRUE(db.closeAllDatabases());

    ASSERT_TRUE(db.openDatabase(path));  // the flag is stored
    db.goToRecord(2);
    EXPECT_TRUE(db.isDeleted());
    db.purgeDeleted();
    EXPECT_EQ(db.recordCount(), 3);
    ASSERT_TRUE(db.closeAllDatabases());

    ASSERT_TRUE(db.openDatabase(path));
    db.goToRecord(1);
    std::string list = db.readText(material::kAttachmentIds);
    EXPECT_EQ(list, "3,4,");
    std::vector<std::string> attached;
    for (int64_t id : {3, 4}) {
        ASSERT_TRUE(idListContains(list, id));
        auto n = findMaterialById(db, id, "", "");
        ASSERT_TRUE(n.has_value());
        EXPECT_EQ(*n, id - 1);  // renumbered record, same ID
        db.goToRecord(*n);
        attached.push_back(db.readText(material::kMaterialName));
    }
    EXPECT_EQ(attached, (std::vector<std::string>{"压线", "封边"}));
    EXPECT_FALSE(findMaterialById(db, 2, "", "").has_value());
}

TEST_F(RecordDbTest, NewMaterialIdNeverRepeatsAnExistingId) {
    std::string path = materialFile({{"a", 1}, {"b", 2}, {"c", 3}});
    ASSERT_TRUE(db.openDatabase(path));
    db.addBlankRecord();
    EXPECT_EQ(newMaterialId(db, db.currentRecordNumber()), 4);  // the record number when free
    db.writeField(material::kMaterialId, int64_t{4});
    db.goToRecord(1);
    db.deleteRecord();
    db.purgeDeleted();  // records now hold 2, 3, 4
    db.addBlankRecord();
    int32_t n = db.currentRecordNumber();
    EXPECT_EQ(n, 4);
    EXPECT_EQ(db.currentRecordNumber(), 4);
    int64_t id = newMaterialId(db, n);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(db.currentRecordNumber(), 4);  // the current record stays
    db.writeField(material::kMaterialId, id);
    // The copy path asks before appending: record count + 1.
    EXPECT_EQ(newMaterialId(db, db.recordCount() + 1), 6);
    db.goToRecord(1);
    db.deleteRecord();
    db.purgeDeleted();  // 3, 4, 5
    EXPECT_EQ(newMaterialId(db, db.recordCount() + 1), 6);
    ASSERT_TRUE(db.findRecord(textsEqual({{material::kMaterialName, ""}})));
    EXPECT_EQ(findMaterialById(db, 5, "", ""), db.recordCount());
}

// A file written before IDs were kept unique repeats ID 2 in two systems of one series and in
// another series; an attachment list means the material of its own category and system.
TEST_F(RecordDbTest, MaterialByIdIsTheOneOfItsOwnSystemWhereAnIdRepeats) {
    std::string path = materialFile(
        {{"HD-1", 1}, {"HD-2", 2}, {"MT-1", 3}, {"MT-2", 2}, {"DOOR-2", 2}, {"MT-5", 5}, {"gone", 7}});
    ASSERT_TRUE(db.openDatabase(path));
    const std::pair<const char*, const char*> systemOf[] = {
        {"平开窗系列", "恒达50"}, {"平开窗系列", "恒达50"}, {"平开窗系列", "铭泰55"},
        {"平开窗系列", "铭泰55"}, {"平开门系列", "铭泰55"}, {"平开窗系列", "铭泰55"},
        {"平开窗系列", "铭泰55"}};
    for (int32_t n = 1; n <= 7; ++n) {
        db.goToRecord(n);
        db.writeField(material::kCategory, std::string(systemOf[n - 1].first));
        db.writeField(material::kSystemName, std::string(systemOf[n - 1].second));
    }
    db.goToRecord(7);
    db.deleteRecord();  // flagged, not yet purged: still found
    struct Case {
        int64_t id;
        const char* category;
        const char* system;
        std::optional<int32_t> record;
    } const cases[] = {
        {2, "平开窗系列", "恒达50", 2},   // its own system's, which is also the first
        {2, "平开窗系列", "铭泰55", 4},   // its own system's, not the first record with the ID
        {2, "平开门系列", "铭泰55", 5},   // the category is part of the system
        {2, "平开窗系列", "铭泰55 ", 2},  // another key by a trailing space: none of its own, the first
        {5, "平开窗系列", "恒达50", 6},   // a unique ID of another system, as before
        {1, "", "", 1},
        {7, "平开窗系列", "铭泰55", 7},
        {9, "平开窗系列", "铭泰55", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findMaterialById(db, c.id, c.category, c.system), c.record)
            << c.id << " " << c.category << " " << c.system;
}

TEST_F(RecordDbTest, NewMaterialIdStaysFreeWhenADamagedFileHoldsTheLargestId) {
    constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
    std::string path = materialFile({{"a", 4}, {"b", kLargest}, {"c", 5}});
    ASSERT_TRUE(db.openDatabase(path));
    // 4 is taken and one above the largest ID does not exist: the first free one above 4.
    EXPECT_EQ(newMaterialId(db, db.recordCount() + 1), 6);
}

TEST(IdList, ItemsMatchWhole) {
    EXPECT_TRUE(idListContains("12,15,", 12));
    EXPECT_TRUE(idListContains("12,15,", 15));
    EXPECT_FALSE(idListContains("11,", 1));
    EXPECT_FALSE(idListContains("", 1));
    EXPECT_EQ(idListRemove("11,", 1), "11,");
    EXPECT_EQ(idListRemove("12,15,12,", 12), "15,");
    EXPECT_EQ(idListRemove("15,", 15), "");
    EXPECT_EQ(idListAppend("12,", 15), "12,15,");
}

// Puts a value of a foreign type straight into the file, as a damaged or foreign file would hold it.
void storeRaw(const std::string& path, const char* sql) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(fs::toOsPath(path).c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
}

TEST_F(RecordDbTest, MistypedFieldShowsTheRuntimeErrorOnceAndTheReadGoesOn) {
    std::string path = newFile(materialRecordFields());
    ASSERT_TRUE(db.openDatabase(path));
    db.addRecord({"恒达50", "窗框", "HD50-01", "窗框", 50.0});
    db.addRecord({"恒达50", "中挺", "HD50-02", "中挺", 60.0});
    ASSERT_TRUE(db.closeAllDatabases());
    storeRaw(path, "UPDATE records SET f4 = 42, f5 = 'abc', f12 = 2.5");

    DialogStub stub;
    ASSERT_TRUE(db.openDatabase(path));
    db.goToFirstRecord();
    EXPECT_FALSE(db.findRecord(textsEqual({{material::kApplicationPart, "窗框"}})));
    EXPECT_EQ(db.currentRecordNumber(), 1);
    ASSERT_EQ(stub.boxes.size(), 1u);  // two records read, one box
    EXPECT_EQ(stub.boxes[0].title, "错误");
    EXPECT_EQ(stub.boxes[0].style, kIconError);
    EXPECT_EQ(stub.boxes[0].text, "运行时出错!\r\n\r\n错误信息：数据或数组类型不匹配\r\n");

    EXPECT_EQ(db.readText(material::kApplicationPart), "");
    EXPECT_FALSE(db.readFlag(material::kFollowsParentLength));
    EXPECT_EQ(stub.boxes.size(), 1u);
    EXPECT_EQ(db.readNumber(material::kSectionA), 0.0);
    ASSERT_EQ(stub.boxes.size(), 2u);
    EXPECT_EQ(stub.boxes[1].text, "运行时出错!\r\n\r\n错误信息：未得到所需要的数值型数据\r\n");
    // Good fields of the same record still read, and a numeric field of another number type widens.
    EXPECT_EQ(db.readText(material::kMaterialCode), "HD50-01");
    EXPECT_EQ(db.readNumber(material::kSideIndex), 0.0);
    EXPECT_EQ(db.readNumber(material::kMaterialId), 0.0);
    EXPECT_EQ(stub.boxes.size(), 2u);
}

TEST_F(RecordDbTest, AnUnclosedSessionStoresNothingAndReopeningTheSameFileSharesIt) {
    std::string path = newFile(profileSystemFields());
    {
        RecordDatabase other;
        ASSERT_TRUE(other.openDatabase(path));
        other.addRecord({"平开窗系列", "丢弃"});
    }  // destroyed without closeAllDatabases: rolled back
    ASSERT_TRUE(db.openDatabase(path));
    EXPECT_EQ(db.recordCount(), 0);
    db.addRecord({"平开窗系列", "恒达50"});
    ASSERT_TRUE(db.openDatabase(path));
    EXPECT_EQ(db.recordCount(), 1);
    ASSERT_TRUE(db.closeAllDatabases());
    ASSERT_TRUE(db.openDatabase(path));
    EXPECT_EQ(db.recordCount(), 1);
}

TEST_F(RecordDbTest, ReopeningSeesEveryChangeMadeByAnotherWriter) {
    // Reading a file twice must never give an old state: neither after our own session stored
    // a change, nor after another program changed the file behind our back.
    std::string path = materialFile({{"外框", 1}});
    ASSERT_TRUE(db.openDatabase(path));
    EXPECT_EQ(db.readText(material::kMaterialName), "外框");
    db.closeAllDatabases();

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(fs::toOsPath(path).c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(raw, "UPDATE records SET f2 = CAST(X'C4DAC9C8' AS TEXT)", nullptr, nullptr, nullptr),
        SQLITE_OK);  // "内扇" in GBK, same length as before
    sqlite3_close(raw);
    ASSERT_TRUE(db.openDatabase(path));
    EXPECT_EQ(db.readText(material::kMaterialName), "内扇");
    db.writeField(material::kMaterialName, std::string("中挺"));
    ASSERT_TRUE(db.closeAllDatabases());

    RecordDatabase other;
    ASSERT_TRUE(other.openDatabase(path));
    EXPECT_EQ(other.readText(material::kMaterialName), "中挺");
    other.closeAllDatabases();
}

}  // namespace
