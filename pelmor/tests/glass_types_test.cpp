// The glass grid: loading and storing the glass types of a system in BLMDB.edb.
#include "pelmor/glass_types.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "common/record_db.h"
#include "parts_fixture.h"

using pelmor::testing::gbk;

namespace pelmor {
namespace {

// One record as read back from the file: columns 1 to 4 as text and column 5 as a flag, in that
// order. The defaulted equality lets whole lists of records be compared in one expectation.
struct StoredGlass {
    std::string category, system, name, kind;
    bool tempered;
    bool operator==(const StoredGlass&) const = default;
};

// Reads every record of the file at path in record order, numbered from 1 up to recordCount(). It
// closes the shared database object before returning, which leaves it closed for the calls under
// test.
std::vector<StoredGlass> storedGlass(const std::string& path) {
    std::vector<StoredGlass> all;
    common::RecordDatabase& db = common::recordDatabase();
    // EXPECT is used rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void. A failed open is recorded and the loop still runs.
    EXPECT_TRUE(db.openDatabase(path));
    for (int32_t n = 1; n <= db.recordCount(); ++n) {
        db.goToRecord(n);
        all.push_back({db.readText(1), db.readText(2), db.readText(3), db.readText(4), db.readFlag(5)});
    }
    db.closeAllDatabases();
    return all;
}

class GlassTypes : public testing::ScratchRunDir {
  protected:
    void SetUp() override {
        ScratchRunDir::SetUp();
        // The base SetUp runs first, and the path of the glass file comes from the fixture's
        // mcdata.
        path = mcdata("BLMDB.edb");
    }
    std::string path;
    platform::MemoryGrid grid{4, 0};
    const std::string category = gbk(u8"平开窗系列");
    const std::string system = gbk(u8"恒达50平开窗");
};

TEST_F(GlassTypes, LoadShowsTheSystemsTypesInFileOrder) {
    loadGlassTypes(grid, path, category, system);
    // The grid always has ten rows: header row 0 plus nine entry rows numbered in column 0 (row 9
    // shows "9"), whether or not the system has that many glass types.
    ASSERT_EQ(grid.rowCount(), 10);
    EXPECT_EQ(grid.cellText(0, 0), gbk(u8"序 号"));
    EXPECT_EQ(grid.cellText(0, 3), gbk(u8"是否钢化"));
    EXPECT_EQ(grid.cellText(9, 0), "9");
    EXPECT_EQ(grid.cellText(1, 1), gbk(u8"5+9A+5中空玻璃"));
    EXPECT_EQ(grid.cellText(1, 2), gbk(u8"扇玻璃"));
    EXPECT_EQ(grid.cellText(1, 3), gbk(u8"否"));
    EXPECT_EQ(grid.cellText(4, 1), gbk(u8"5+12A+5钢化中空玻璃"));
    EXPECT_EQ(grid.cellText(4, 2), gbk(u8"固定玻璃"));
    EXPECT_EQ(grid.cellText(4, 3), gbk(u8"是"));
    // Row 5 lies past the fixture system's types, so its name cell is empty.
    EXPECT_EQ(grid.cellText(5, 1), "");
    EXPECT_EQ(grid.columnWidth(0), 40);
    EXPECT_EQ(grid.columnWidth(1), 180);
    EXPECT_EQ(grid.columnKind(2), platform::ColumnKind::DropDown);
    EXPECT_EQ(grid.columnItems(2), (std::vector<std::string>{gbk(u8"扇玻璃"), gbk(u8"固定玻璃")}));
    EXPECT_EQ(grid.columnItems(3), (std::vector<std::string>{gbk(u8"是"), gbk(u8"否")}));
    EXPECT_TRUE(grid.cellCentred(0, 0) && grid.cellCentred(9, 3));
    // A second load starts from an empty grid.
    loadGlassTypes(grid, path, category, gbk(u8"没有玻璃的系统"));
    EXPECT_EQ(grid.rowCount(), 10);
    EXPECT_EQ(grid.cellText(1, 1), "");
}

TEST_F(GlassTypes, SaveStopsAtTheFirstRowWithoutAName) {
    loadGlassTypes(grid, path, category, system);
    // Blanking row 2's name ends the save there. After reloading, row 3 is empty as well, whatever
    // it held before.
    grid.setCellText(2, 1, "");
    ASSERT_TRUE(saveGlassTypes(grid, path, category, system));
    loadGlassTypes(grid, path, category, system);
    EXPECT_EQ(grid.cellText(1, 1), gbk(u8"5+9A+5中空玻璃"));
    EXPECT_EQ(grid.cellText(2, 1), "");
    EXPECT_EQ(grid.cellText(3, 1), "");
}

TEST_F(GlassTypes, NineRowsWithEmptyKindsAndTemperedTexts) {
    loadGlassTypes(grid, path, category, system);
    // Worked through the loop: row 1 gets 是 and is stored tempered, while rows 2 and 3 get 否 and
    // empty text and are stored untempered. The pattern repeats, so only rows 1, 4 and 7 come back
    // true, matching row % 3 == 1.
    const char8_t* tempered[] = {u8"是", u8"否", u8"", u8"是", u8"否", u8"", u8"是", u8"否", u8""};
    for (int row = 1; row <= 9; ++row) {
        grid.setCellText(row, 1, gbk(u8"玻璃") + std::to_string(row));
        // Row 5's kind is left empty to show that an empty kind is stored as empty text and the
        // row is not skipped.
        grid.setCellText(row, 2, row == 5 ? "" : gbk(u8"固定玻璃"));
        grid.setCellText(row, 3, gbk(tempered[row - 1]));
    }
    ASSERT_TRUE(saveGlassTypes(grid, path, category, system));
    std::vector<StoredGlass> mine;
    for (const StoredGlass& g : storedGlass(path))
        if (g.category == category && g.system == system) mine.push_back(g);
    ASSERT_EQ(mine.size(), 9u);
    for (int row = 1; row <= 9; ++row) {
        const StoredGlass& g = mine[static_cast<size_t>(row - 1)];
        EXPECT_EQ(g.name, gbk(u8"玻璃") + std::to_string(row));
        EXPECT_EQ(g.kind, row == 5 ? "" : gbk(u8"固定玻璃"));
        EXPECT_EQ(g.tempered, row % 3 == 1) << row;
    }
}

// Saving replaces the system's records rather than adding to them. After two saves the count is
// unchanged, the other records keep their order, and the system's records follow them at the end
// in their old order.
TEST_F(GlassTypes, SavingTwiceLeavesTheSameRecordsAtTheEndOfTheFile) {
    std::vector<StoredGlass> before = storedGlass(path);
    loadGlassTypes(grid, path, category, system);
    ASSERT_TRUE(saveGlassTypes(grid, path, category, system));
    ASSERT_TRUE(saveGlassTypes(grid, path, category, system));
    std::vector<StoredGlass> after = storedGlass(path);
    ASSERT_EQ(after.size(), before.size());
    std::vector<StoredGlass> others, mine;
    // The expected list splits the records read before on the system name alone, then appends this
    // system's records after all the others.
    for (const StoredGlass& g : before) (g.system == system ? mine : others).push_back(g);
    others.insert(others.end(), mine.begin(), mine.end());
    EXPECT_EQ(after, others);
}

TEST_F(GlassTypes, RefusedSavesSayWhyAndGiveFalse) {
    loadGlassTypes(grid, path, category, system);
    // With no system given, the save is refused with a single message box.
    EXPECT_FALSE(saveGlassTypes(grid, path, category, std::nullopt));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, gbk(u8"请选择要保存的型材系统!"));
    EXPECT_EQ(dialogs.boxes[0].title, gbk(u8"提示消息："));

    std::string missing = folder + "/MCData/gone.edb";
    // A file that does not exist also gives false, and the message includes its path.
    EXPECT_FALSE(saveGlassTypes(grid, missing, category, system));
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_NE(dialogs.boxes[1].text.find(missing), std::string::npos);
}

TEST_F(GlassTypes, AChangeThatCannotBeStoredIsReportedAndTheFileKeepsItsRecords) {
    std::vector<StoredGlass> before = storedGlass(path);
    loadGlassTypes(grid, path, category, system);
    grid.setCellText(1, 1, gbk(u8"6+12A+6钢化玻璃"));
    // Another program holds the file locked while the grid is saved.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(saveGlassTypes(grid, path, category, system));
    // The lock is released and the connection closed before storedGlass reads the file, which it
    // could not do while the lock was held.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find(path), std::string::npos);
    // The refused save left the file's records exactly as they were before the grid was changed.
    EXPECT_EQ(storedGlass(path), before);
}

}  // namespace
}  // namespace pelmor
