// Loading of DataFileLists, grouping of profile lines, merging of accessories and glass, the texts
// of the reports and the progress percentage.
#include <gtest/gtest.h>

#include "tavrin/design_data.h"
#include "tavrin/production_workbooks.h"
#include "tavrin/progress_window.h"

using namespace tavrin;

namespace {

ProfileLine profile(const std::string& name, const std::string& code) {
    ProfileLine p;
    p.name = name;
    p.code = code;
    return p;
}

}  // namespace

TEST(GroupPiecesByName, GathersEachNameBehindItsFirstLineKeepingOrder) {
    LoadedDesign d;
    d.profileLines = {profile("A", "1"), profile("B", "2"), profile("A", "3"), profile("C", "4"), profile("B", "5")};
    groupPiecesByName(d);
    std::vector<std::string> got;
    for (auto& p : d.profileLines) got.push_back(p.name + p.code);
    EXPECT_EQ(got, (std::vector<std::string>{"A1", "A3", "B2", "B5", "C4"}));
}

TEST(WholePercent, FloorsAndNeverDividesByZero) {
    struct Case {
        int position, maximum, percent;
    } cases[] = {{0, 0, 0}, {3, 0, 0}, {1, 3, 33}, {2, 3, 66}, {3, 3, 100}, {5, 3, 100}, {-1, 3, 0}, {999, 1000, 99}};
    for (const Case& c : cases) EXPECT_EQ(wholePercent(c.position, c.maximum), c.percent) << c.position << "/" << c.maximum;
}

TEST(DateTimeText, ShowsTheTimeDownToItsLastPartThatIsNotZero) {
    struct Case {
        common::DateTime t;
        const char* text;
    } cases[] = {
        {{2024, 5, 7, 14, 5, 9}, "2024年5月7日14时5分9秒"},
        {{2024, 5, 7, 0, 0, 9}, "2024年5月7日0时0分9秒"},
        {{2024, 12, 31, 14, 30, 0}, "2024年12月31日14时30分"},
        {{2024, 5, 7, 8, 0, 0}, "2024年5月7日8时"},
        {{2024, 5, 7, 0, 0, 0}, "2024年5月7日"},
    };
    for (const Case& c : cases) EXPECT_EQ(dateAndTimeText(c.t), c.text);
}

TEST(WorkbookTitle, TwoDigitYearAndNoLeadingZeros) {
    EXPECT_EQ(workbookTitle("P-C", "门窗表(NO.", {2024, 5, 7, 9, 0, 0}), "P-C门窗表(NO.24.5.7)");
    EXPECT_EQ(workbookTitle("P-C", "玻璃订单(NO.", {2031, 11, 30, 0, 0, 0}), "P-C玻璃订单(NO.31.11.30)");
}

TEST(MergeAccessoriesAndGlass, EqualNameAndSpecSumInTheFirstsPlace) {
    LoadedDesign a, b;
    a.code = "C1";
    a.accessoryLines = {{"执手", "L", "", 2, "个", ""}, {"滑轮", "", "", 1.5, "个", ""}};
    b.code = "C2";
    b.accessoryLines = {{"执手", "R", "", 1, "个", ""}, {"执手", "L", "", 4.25, "个", "x"}};
    MergedLines m = mergeAccessoriesAndGlass({a, b});
    ASSERT_EQ(m.accessories.size(), 3u);
    EXPECT_EQ(m.accessories[0].spec, "L");
    EXPECT_DOUBLE_EQ(m.accessories[0].quantity, 6.25);
    EXPECT_EQ(m.accessories[0].note, "");
    EXPECT_EQ(m.accessories[1].name, "滑轮");
    EXPECT_EQ(m.accessories[2].spec, "R");
}

TEST(MergeAccessoriesAndGlass, GlassMergesOnlyWithinOneDesignAndSize) {
    LoadedDesign a, b;
    a.code = "C1";
    a.glassLines = {{"5mm白玻", 600.5, 1200, 2, "扇玻璃"},
                    {"5mm白玻", 600.50000001, 1200, 1, "扇玻璃"},
                    {"5mm白玻", 600.5, 1200, 1, "固定玻璃"},
                    {"5mm白玻", 600.6, 1200, 1, "扇玻璃"}};
    b.code = "C2";
    b.glassLines = {{"5mm白玻", 600.5, 1200, 3, "扇玻璃"}};
    MergedLines m = mergeAccessoriesAndGlass({a, b});
    ASSERT_EQ(m.glass.size(), 4u);
    EXPECT_EQ(m.glass[0].count, 3);
    EXPECT_EQ(m.glass[1].kind, "固定玻璃");
    EXPECT_DOUBLE_EQ(m.glass[2].width, 600.6);
    EXPECT_EQ(m.glass[3].designCode, "C2");
    EXPECT_EQ(m.glass[3].count, 3);
}
