// Tests of merging equal material lines, the design quantity and the grouping by name.
#include "lumvex/materials/merge_rows.h"

#include <gtest/gtest.h>

#include "lumvex/model/design_state.h"

using namespace lumvex;

namespace {

// Builds a line with the fields that merging compares (name, code, cut length and end angles),
// plus a quantity.
MaterialLine line(const std::string& name, double length, int32_t quantity = 1, AnglePair angles = {45, 45},
                  const std::string& code = "C") {
    MaterialLine l;
    l.name = name;
    l.code = code;
    l.cutLength = length;
    l.endAngles = angles;
    l.quantity = quantity;
    return l;
}

// Glass lines share one name unless a test changes it, so only width and height tell them apart.
GlassLine glass(double width, double height, const std::string& kind, int32_t count = 1) {
    GlassLine g;
    g.name = "5mm白玻";
    g.width = width;
    g.height = height;
    g.kind = kind;
    g.count = count;
    return g;
}

class MergeRowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetDesignState();
        profileLines.clear();
        glassLines.clear();
    }
    // Resets again so the global lists do not leak into the next test.
    void TearDown() override { SetUp(); }
};

TEST_F(MergeRowsTest, EqualLinesMergeIntoTheFirstAndKeepItsOtherFields) {
    MaterialLine a = line("上方", 1000, 1);
    a.surface = "白色";
    a.part = "推拉扇";
    a.system = "S1";
    a.category = "推拉窗系列";
    // This length is within 1e-7 of the first line's, so b folds into a: quantities 1 + 2 = 3, and
    // a's surface, part, system and category survive. The reset design quantity leaves counts as
    // they are.
    MaterialLine b = line("上方", 1000.00000005, 2);  // within 1e-7
    b.surface = "银色";
    b.part = "其它";
    b.system = "S2";
    b.category = "平开窗系列";
    // 1000.001 is 0.001 away, so it stays a line of its own.
    profileLines = {a, b, line("上方", 1000.001, 4)};
    mergeMaterialRows();
    ASSERT_EQ(profileLines.size(), 2u);
    EXPECT_EQ(profileLines[0].quantity, 3);
    EXPECT_EQ(profileLines[0].cutLength, 1000.0);
    EXPECT_EQ(profileLines[0].surface, "白色");
    EXPECT_EQ(profileLines[0].part, "推拉扇");
    EXPECT_EQ(profileLines[0].system, "S1");
    EXPECT_EQ(profileLines[0].category, "推拉窗系列");
    EXPECT_EQ(profileLines[1].cutLength, 1000.001);
    EXPECT_EQ(profileLines[1].quantity, 4);
}

// Lines that differ only in angle order, code or name stay apart. Angle pairs compare in order and
// exactly.
TEST_F(MergeRowsTest, EveryComparedFieldKeepsLinesApart) {
    profileLines = {line("A", 1000, 1, {45, 90}), line("A", 1000, 1, {90, 45}),  // never crosswise
                    line("A", 1000, 1, {45, 90}, "D"), line("B", 1000, 1, {45, 90})};
    mergeMaterialRows();
    ASSERT_EQ(profileLines.size(), 4u);
    for (const MaterialLine& l : profileLines) EXPECT_EQ(l.quantity, 1);

    EXPECT_TRUE(sameAnglePair({45.0f, 90.0f}, {45.0f, 90.0f}));
    EXPECT_FALSE(sameAnglePair({45.0f, 90.0f}, {90.0f, 45.0f}));
    EXPECT_FALSE(sameAnglePair({45.0f, 90.0f}, {45.0f, std::nextafter(90.0f, 91.0f)}));  // no tolerance
}

TEST_F(MergeRowsTest, ALineAbsorbsOnlyLinesEqualToItself) {
    // 1000 and 1000.00000006 merge; 1000.00000012 is more than 1e-7 from the first line and stays,
    // although it is within 1e-7 of the absorbed second.
    profileLines = {line("A", 1000), line("A", 1000.00000006, 2), line("A", 1000.00000012, 4)};
    mergeMaterialRows();
    ASSERT_EQ(profileLines.size(), 2u);
    EXPECT_EQ(profileLines[0].cutLength, 1000.0);
    EXPECT_EQ(profileLines[0].quantity, 3);
    EXPECT_EQ(profileLines[1].cutLength, 1000.00000012);
    EXPECT_EQ(profileLines[1].quantity, 4);
}

// Glass merges on width, height within 1e-7 and name, ignoring kind. The first line's kind is kept
// and the counts add to 1 + 2 = 3.
TEST_F(MergeRowsTest, GlassMergesBySizeAndNameWhateverItsKind) {
    glassLines = {glass(600, 800, "扇玻璃", 1), glass(600, 800.00000005, "固定玻璃", 2),
                  glass(600, 801, "扇玻璃", 1)};
    GlassLine other = glass(600, 800, "扇玻璃");
    other.name = "6mm白玻";
    glassLines.push_back(other);
    mergeMaterialRows();
    ASSERT_EQ(glassLines.size(), 3u);
    EXPECT_EQ(glassLines[0].kind, "扇玻璃");
    EXPECT_EQ(glassLines[0].count, 3);
    EXPECT_EQ(glassLines[1].height, 801.0);
    EXPECT_EQ(glassLines[2].name, "6mm白玻");
}

// No lengths are equal, so nothing merges. Lines regroup by name, in the order each name first
// appears, and keep their relative order within a group.
TEST_F(MergeRowsTest, GroupingKeepsFirstAppearanceAndOrderWithinAGroup) {
    profileLines = {line("A", 1), line("B", 2), line("A", 3), line("C", 4), line("A", 5), line("B", 6)};
    mergeMaterialRows();
    std::vector<std::pair<std::string, double>> got;
    for (const MaterialLine& l : profileLines) got.emplace_back(l.name, l.cutLength);
    std::vector<std::pair<std::string, double>> want = {{"A", 1}, {"A", 3}, {"A", 5},
                                                        {"B", 2}, {"B", 6}, {"C", 4}};
    EXPECT_EQ(got, want);
}

// Each run multiplies every quantity and count by the design quantity: 2 × 3 = 6, then 6 × 3 = 18.
// A design quantity of 0 zeroes them all.
TEST_F(MergeRowsTest, DesignQuantityMultipliesEveryCountAndAgainOnASecondRun) {
    designState.header.quantity = 3;
    profileLines = {line("A", 1000, 2)};
    glassLines = {glass(600, 800, "扇玻璃", 1)};
    mergeMaterialRows();
    EXPECT_EQ(profileLines[0].quantity, 6);
    EXPECT_EQ(glassLines[0].count, 3);
    mergeMaterialRows();  // callers merge only fresh lists
    EXPECT_EQ(profileLines[0].quantity, 18);

    designState.header.quantity = 0;
    mergeMaterialRows();
    EXPECT_EQ(profileLines[0].quantity, 0);
    EXPECT_EQ(glassLines[0].count, 0);
}

// 100000 × 100000 = 10^10 exceeds the int32 range, so the quantity is clamped to 2147483647.
TEST_F(MergeRowsTest, HugeCountsStopAtTheLargestWholeNumber) {
    designState.header.quantity = 100000;
    profileLines = {line("A", 1000, 100000)};
    mergeMaterialRows();
    EXPECT_EQ(profileLines[0].quantity, std::numeric_limits<int32_t>::max());
}

// With no lines, merging leaves both lists empty, even though the design quantity is still
// applied.
TEST_F(MergeRowsTest, EmptyListsStayEmpty) {
    mergeMaterialRows();
    EXPECT_TRUE(profileLines.empty());
    EXPECT_TRUE(glassLines.empty());
}

}  // namespace
