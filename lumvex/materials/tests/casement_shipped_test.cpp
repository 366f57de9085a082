// End-to-end test of the casement calculation on the shipped material database and settings: a
// window with a mullion, an inward sash and a fixed pane, its cut lines, glass and attached profiles.
#include <cstdlib>

#include "casement_test_support.h"

using namespace lumvex;
using namespace lumvex::testing_support;

namespace {

// Runs on the directory named by LUMVEX_RUN_DIR, or on the current directory when it is unset, so
// the shipped settings and databases feed the calculation instead of the base fixture's temporary
// directory.
class CasementShippedTest : public CasementTest {
  protected:
    void SetUp() override {
        CasementTest::SetUp();
        const char* dir = std::getenv("LUMVEX_RUN_DIR");
        runDirectory = dir ? dir : ".";
        // Overrides the window system the base SetUp stored, so material and glass lookups hit the
        // shipped rows of this system.
        designState.casementWindowSystem = "恒达50平开窗";
        builder.setProfile(kCasementWindowFrame, shippedProfile("窗框", "HD50-01", 50, 21), "2,")
            .setProfile(kBar, shippedProfile("中挺", "HD50-03", 60, 21), "4,")
            .setProfile(kInwardCasementSash, shippedProfile("内开扇", "HD50-07", 58, 8), "8,")
            .setProfile(kCasementFixedPane, shippedProfile("固定压线", "HD50-11", 18, 20));
        // The frame spans 1200 by 1500. The vertical bar at x 700 splits it into two cells, each
        // 600 wide. The sash's point falls in the left cell and the pane's point in the right one.
        builder.addFrame(kCasementWindowFrame, {100, 100}, {1300, 1600});  // 1..4
        builder.addBar(kBar, kVertical, {700, 800});                       // 5
        builder.addSash(kInwardCasementSash, {400, 800});                  // 6..9
        builder.addPane(kCasementFixedPane, {1000, 800});                  // 10..13
    }
    std::string runDirectory;
};

TEST_F(CasementShippedTest, WindowWithSashAndFixedPane) {
    MaterialCalculator calc(runDirectory);
    // The return value is the number of design elements, 13 here. The calculation fills the global
    // profileLines and glassLines that are checked below.
    EXPECT_EQ(calc.calculateMaterials(), 13);

    // Worked lengths. The mullion is 1500 less the frame's 50 at each end plus the groove depth 5
    // at each end, so 1410. The sash upright is 1500 - 50 + 8 - 50 + 8 = 1416, with the overlap 8.
    // The sash cross piece is 600 less 50 at the frame and 30 (half the mullion's 60), plus 8
    // twice, so 536. Each bead is its sash side less 58 at both ends, giving 1300 and 420.
    struct Expected {
        const char* part;
        const char* code;
        double length;
        float angle;
        int32_t quantity;
    } expected[] = {
        {"窗框", "HD50-01", 1500, 45, 1},
        {"窗框", "HD50-01", 1500, 45, 1},
        {"窗框", "HD50-01", 1200, 45, 1},
        {"窗框", "HD50-01", 1200, 45, 1},
        {"中挺", "HD50-03", 1500 - 50 + 5 - 50 + 5.0, 90, 1},
        // Inward sash: ldj 8, sash sides 58, bead HD50-12.
        {"内开扇", "HD50-07", 1500 - 50 + 8 - 50 + 8.0, 45, 1},
        {"扇压线", "HD50-12", 1416 - 58 - 58.0, 45, 1},
        {"内开扇", "HD50-07", 1416, 45, 1},
        {"扇压线", "HD50-12", 1300, 45, 1},
        {"内开扇", "HD50-07", 600 - 50 + 8 - 30 + 8.0, 45, 1},
        {"扇压线", "HD50-12", 536 - 58 - 58.0, 45, 1},
        {"内开扇", "HD50-07", 536, 45, 1},
        {"扇压线", "HD50-12", 420, 45, 1},
        // Fixed pane with the turning frame HD50-13 (A 22): zsj 2, frame B 21, mullion B 21.
        {"固转向框", "HD50-13", 1500 - 52 - 52.0, 45, 1},
        {"固定压线", "HD50-11", 1500 - 43 - 43.0, 45, 1},
        {"固转向框", "HD50-13", 1396, 45, 1},
        {"固定压线", "HD50-11", 1414, 45, 1},
        {"固转向框", "HD50-13", 600 - 32 - 52.0, 45, 1},
        {"固定压线", "HD50-11", 600 - 32.5 - 43, 45, 1},
        {"固转向框", "HD50-13", 516, 45, 1},
        {"固定压线", "HD50-11", 524.5, 45, 1},
        // Attached profiles after every line of the first pass.
        {"", "HD50-02", 1500, 90, 1},
        {"", "HD50-02", 1500, 90, 1},
        {"", "HD50-02", 1200, 90, 1},
        {"", "HD50-02", 1200, 90, 1},
        {"", "HD50-04", 1410, 90, 1},
        {"", "HD50-08", 40, 90, 2},
        {"", "HD50-08", 40, 90, 2},
        {"", "HD50-08", 40, 90, 2},
        {"", "HD50-08", 40, 90, 2},
    };
    // For the fixed pane, the turning frame sits 52 in from the frame and 32 in from the mullion
    // (50 and half of 60, each plus 2), giving 1396 and 516. Its bead sits 43 = 22 + 21 in from
    // the frame and 32.5 = 22 + 21/2 in from the mullion, giving 1414 and 524.5. The ASSERT stops
    // the test before the loop indexes past a shorter list.
    ASSERT_EQ(profileLines.size(), std::size(expected));
    // Each check streams the row index, so a failure names the row that differs.
    for (size_t i = 0; i < std::size(expected); ++i) {
        const MaterialLine& l = profileLines[i];
        const Expected& e = expected[i];
        EXPECT_EQ(l.part, e.part) << i;
        EXPECT_EQ(l.code, e.code) << i;
        EXPECT_DOUBLE_EQ(l.cutLength, e.length) << i;
        EXPECT_EQ(l.endAngles.end1, e.angle) << i;
        EXPECT_EQ(l.endAngles.end2, e.angle) << i;
        EXPECT_EQ(l.quantity, e.quantity) << i;
        EXPECT_EQ(l.surface, "白色粉末喷涂") << i;
        // Rows with a part are calculated lines and carry the window category. Attached profiles
        // have an empty part and an empty category.
        EXPECT_EQ(l.category, *e.part ? kWindow : "") << i;
    }

    // The sash glass is the inner opening of its beads, 420 by 1300, less 12 (twice the rebate 6),
    // so 408 by 1288. The fixed glass is likewise 524.5 - 12 by 1414 - 12.
    ASSERT_EQ(glassLines.size(), 2u);
    EXPECT_EQ(glassLines[0].kind, "扇玻璃");
    EXPECT_DOUBLE_EQ(glassLines[0].width, 536 - 58 - 58 - 12.0);
    EXPECT_DOUBLE_EQ(glassLines[0].height, 1416 - 58 - 58 - 12.0);
    EXPECT_EQ(glassLines[0].name, "5+9A+5中空玻璃");
    EXPECT_EQ(glassLines[1].kind, "固定玻璃");
    EXPECT_DOUBLE_EQ(glassLines[1].width, 524.5 - 12);
    EXPECT_DOUBLE_EQ(glassLines[1].height, 1414 - 12.0);
    EXPECT_EQ(glassLines[1].name, "5+12A+5中空玻璃");
    for (const GlassLine& g : glassLines) {
        EXPECT_EQ(g.count, 1);
        EXPECT_EQ(g.category, kWindow);
        EXPECT_EQ(g.system, "恒达50平开窗");
    }
}

TEST_F(CasementShippedTest, LowSillTempersBothPanes) {
    // With the shipped temper height of 500 and tempering by height switched on, a sill of 400
    // turns both glass lookups to their tempered names.
    designState.header.sillHeight = 400;  // at most 500 mm above the floor (jdgdz)
    MaterialCalculator(runDirectory).calculateMaterials();
    ASSERT_EQ(glassLines.size(), 2u);
    EXPECT_EQ(glassLines[0].name, "5+9A+5钢化中空玻璃");
    EXPECT_EQ(glassLines[1].name, "5+12A+5钢化中空玻璃");
}

// The second run on the same calculator must start from empty lists. If it appended again, the
// sizes checked below would double.
TEST_F(CasementShippedTest, RepeatingTheCalculationGivesTheSameLines) {
    MaterialCalculator calc(runDirectory);
    calc.calculateMaterials();
    // The lists are copied because the second run rewrites these same global vectors.
    const std::vector<MaterialLine> first = profileLines;
    const std::vector<GlassLine> firstGlass = glassLines;
    calc.calculateMaterials();
    ASSERT_EQ(profileLines.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(profileLines[i].code, first[i].code);
        EXPECT_EQ(profileLines[i].cutLength, first[i].cutLength);
    }
    ASSERT_EQ(glassLines.size(), firstGlass.size());
    EXPECT_EQ(glassLines[1].width, firstGlass[1].width);
}

}  // namespace
