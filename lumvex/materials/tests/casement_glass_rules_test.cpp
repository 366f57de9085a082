// Tests of the glass rules shared by every series: tempering, height above the floor, completing a line.
#include "casement_test_support.h"

using namespace lumvex;
using namespace lumvex::testing_support;

namespace {

class GlassRulesTest : public CasementTest {
  protected:
    // A casement window frame 100..1300 x 100..1600 with a fixed pane filling it; returns the pane's
    // bottom side.
    DesignElement& framedPane() {
        builder.setProfile(kCasementWindowFrame, piece("F", 60, 40))
            .setProfile(kCasementFixedPane, piece("P", 20));
        builder.addFrame(kCasementWindowFrame, {100, 100}, {1300, 1600});
        const int32_t left = builder.addPane(kCasementFixedPane, {700, 800});
        return element(left + 3);
    }
};

TEST_F(GlassRulesTest, TemperingByAreaOrHeight) {
    const MaterialCalculator calc = calculator();
    struct Case {
        double width, height;
        int32_t above;
        bool area, byHeight;
        int32_t threshold;
        bool tempered;
    } cases[] = {
        {1000, 1500, 2000, true, false, 500, true},   // exactly 1.5 m2
        {1000, 1499, 2000, true, false, 500, false},  // just below, high above the floor
        {1000, 1499, 2000, true, true, 500, false},   //
        {1200, 1500, 2000, false, true, 500, true},   // the height setting alone turns the area test on
        {500, 500, 940, true, true, 940, true},       // bottom at the threshold
        {500, 500, 939, true, true, 940, true},       // below it
        {500, 500, 941, false, true, 940, false},     // above it
        {500, 500, 940, true, false, 940, true},      // the area setting alone turns the height test on
        {3000, 3000, 0, false, false, 5000, false},   // both settings off: never
    };
    for (const Case& c : cases)
        EXPECT_EQ(calc.glassNeedsTempering(c.width, c.height, c.above, c.area, c.byHeight, c.threshold),
                  c.tempered)
            << c.width << " x " << c.height << " at " << c.above;
}

TEST_F(GlassRulesTest, HeightAboveFloorFromTheFrameBottomBar) {
    DesignElement& bottom = framedPane();
    designState.header.sillHeight = 900;
    const MaterialCalculator calc = calculator();
    EXPECT_EQ(calc.glassHeightAboveFloor(bottom), 900);  // on the frame bar's centre line

    bottom.centreLine.p1.y = bottom.centreLine.p2.y = 1560;  // 40 mm above the frame bar
    EXPECT_EQ(calc.glassHeightAboveFloor(bottom), 940);

    bottom.centreLine.p1.y = bottom.centreLine.p2.y = 1587.1;  // 12.9 mm counts as 12
    EXPECT_EQ(calc.glassHeightAboveFloor(bottom), 912);

    // The frame bar's centre line 3.7 mm above the bottom side: -3.7 counts as -3.
    bottom.centreLine.p1.y = bottom.centreLine.p2.y = 1600;
    element(4).centreLine.p1.y = 1596.3;
    EXPECT_EQ(calc.glassHeightAboveFloor(bottom), 897);
}

TEST_F(GlassRulesTest, HeightAboveFloorFollowsTheZoomAndFallsBackToTheSill) {
    DesignElement& bottom = framedPane();
    designState.header.sillHeight = 900;
    designState.designZoom = 14.0;                           // two canvas units per millimetre
    bottom.centreLine.p1.y = bottom.centreLine.p2.y = 1520;  // 80 units = 40 mm above the frame bar
    const MaterialCalculator calc = calculator();
    EXPECT_EQ(calc.glassHeightAboveFloor(bottom), 940);

    // No outer frame holds the side's middle: the glass counts as standing on the sill.
    DesignElement loose = bottom;
    loose.centreLine = {{5000, 5000}, {5600, 5000}};
    EXPECT_EQ(calc.glassHeightAboveFloor(loose), 900);
}

TEST_F(GlassRulesTest, CompleteGlassLineNamesTheTemperedOrPlainGlass) {
    fixture.writeGlassTypes({{kWindow, kWindowSystem, "5白玻", "固定玻璃", false},
                             {kWindow, kWindowSystem, "5钢化白玻", "固定玻璃", true},
                             {kWindow, kWindowSystem, "扇白玻", "扇玻璃", false}});
    const DesignElement& bottom = framedPane();
    designState.header.sillHeight = 900;
    const MaterialCalculator calc = calculator();

    GlassLine glass;
    glass.width = 800;
    glass.height = 1000;
    glass.kind = "固定玻璃";
    calc.completeGlassLine(glass, kWindow, kWindowSystem, true, true, 900, bottom);  // at the threshold
    calc.completeGlassLine(glass, kWindow, kWindowSystem, true, true, 899, bottom);  // above it
    glass.kind = "扇玻璃";
    calc.completeGlassLine(glass, kWindow, kWindowSystem, true, true, 900, bottom);  // no tempered sash glass
    ASSERT_EQ(glassLines.size(), 3u);
    EXPECT_EQ(glassLines[0].name, "5钢化白玻");
    EXPECT_EQ(glassLines[1].name, "5白玻");
    EXPECT_EQ(glassLines[2].name, "");
    for (const GlassLine& g : glassLines) {
        EXPECT_EQ(g.count, 1);
        EXPECT_EQ(g.category, kWindow);
        EXPECT_EQ(g.system, kWindowSystem);
        EXPECT_EQ(g.width, 800.0);
        EXPECT_EQ(g.height, 1000.0);
    }
}

}  // namespace
