// A sliding window of the shipped data through the whole road: calculation, merging and accessories.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/dialog_stub.h"
#include "lumvex/geometry/testing/design_builder.h"
#include "lumvex/materials/accessory_scripts.h"
#include "lumvex/materials/material_calculator.h"
#include "lumvex/materials/merge_rows.h"

using namespace lumvex;

namespace {

// The shipped data is read from the folder named by LUMVEX_RUN_DIR, or from the current folder
// when that variable is not set.
std::string shippedRunDir() {
    const char* d = std::getenv("LUMVEX_RUN_DIR");
    return d ? d : ".";
}

// Only the name, code, two section sizes and one fixed surface text are set; every other profile
// field keeps its zero default.
ProfilePiece piece(const std::string& name, const std::string& code, double a, double b) {
    ProfilePiece p;
    p.name = name;
    p.code = code;
    p.sectionA = a;
    p.sectionB = b;
    p.surface = "阳极氧化银白";
    return p;
}

// The lines of the shipped script of the system: the one whose second line is its crescent lock,
// followed by the rest of its eight lines.
std::vector<AccessoryLine> scriptLines() {
    for (size_t i = 1; i + 6 < accessoryLines.size(); ++i)
        if (accessoryLines[i].standard == "HD-YY88")
            return std::vector<AccessoryLine>(accessoryLines.begin() + static_cast<std::ptrdiff_t>(i - 1),
                                              accessoryLines.begin() + static_cast<std::ptrdiff_t>(i + 7));
    // With no match the list is empty, and the size assertion in the test reports it.
    return {};
}

TEST(SlidingEndToEndTest, TwoSashWindowOfTheShippedSystem) {
    common::DialogStub dialogs;
    // The design state is global, so it is reset first; otherwise elements or header values left
    // by another test would add to the counts.
    resetDesignState();
    designState.slidingWindowSystem = "恒达88推拉窗";
    designState.header.quantity = 2;
    designState.designWidth = 1400;
    designState.designHeight = 1400;
    DesignBuilder b;
    b.setProfile(kSlidingWindowFrame, piece("边封", "HD88-01", 40, 22), "", 1);
    b.setProfile(kSlidingWindowFrame, piece("边封", "HD88-02", 40, 22), "", 2);
    b.setProfile(kSlidingWindowFrame, piece("上滑", "HD88-03", 50, 22), "", 3);
    b.setProfile(kSlidingWindowFrame, piece("下滑", "HD88-04", 50, 22), "", 4);
    b.setProfile(kSlidingSash, piece("光企", "HD88-13", 45, 18), "", 1);
    b.setProfile(kSlidingSash, piece("勾企", "HD88-14", 45, 18), "", 2);
    b.setProfile(kSlidingSash, piece("上方", "HD88-16", 42, 18), "", 3);
    b.setProfile(kSlidingSash, piece("下方", "HD88-17", 60, 18), "", 4);
    // The frame spans canvas 20 to 220 for 1400 mm. The division line at x 120 splits it into two
    // halves, and the sashes sit at the half centres 70 and 170.
    b.addFrame(kSlidingWindowFrame, {20, 20}, {220, 220});
    // A zero return stops the test at once, since every later count rests on both sashes and the
    // division line being there.
    ASSERT_NE(b.addBar(kSlidingDivisionLine, kVertical, {120, 100}), 0);
    ASSERT_NE(b.addSash(kSlidingSash, {70, 100}, 1), 0);
    ASSERT_NE(b.addSash(kSlidingSash, {170, 100}, 2), 0);

    MaterialCalculator calc(shippedRunDir());
    EXPECT_EQ(calc.calculateMaterials(), 13);
    int32_t sashLines = 0, frameLines = 0, seals = 0;
    for (const MaterialLine& l : profileLines) {
        EXPECT_EQ(l.category, "推拉窗系列");
        EXPECT_EQ(l.system, "恒达88推拉窗");
        sashLines += l.part == "推拉扇";
        frameLines += l.part == "推拉窗框";
        seals += l.part == "扇封边";
    }
    EXPECT_EQ(frameLines, 4);
    EXPECT_EQ(sashLines, 8);
    EXPECT_EQ(seals, 2);  // each sash's bottom meets the division line once
    ASSERT_EQ(glassLines.size(), 2u);
    EXPECT_EQ(glassLines[0].kind, "扇玻璃");
    EXPECT_FALSE(glassLines[0].name.empty());

    mergeMaterialRows();
    ASSERT_EQ(glassLines.size(), 1u);  // two equal sashes
    // The header quantity of 2 multiplies the two equal panes, giving 4.
    EXPECT_EQ(glassLines[0].count, 4);
    // The merged glass row is copied here so the seal check can still use its width and height
    // after the accessory calculation runs.
    const GlassLine g = glassLines[0];

    // The accessory results go to the global accessoryLines, which scriptLines then slices.
    calculateAccessories(ExpressionEvaluator(), shippedRunDir());
    const std::vector<AccessoryLine> lines = scriptLines();
    ASSERT_EQ(lines.size(), 8u);
    // These are positions within the eight-line slice: 0 wheels, 1 locks, 4 seal, 6 screws, 7
    // bolts.
    const AccessoryLine *wheels = &lines[0], *locks = &lines[1], *seal = &lines[4], *screws = &lines[6],
                        *bolts = &lines[7];
    EXPECT_EQ(wheels->name, "滑轮");
    EXPECT_EQ(bolts->name, "膨胀螺栓");
    EXPECT_DOUBLE_EQ(wheels->quantity, 8);   // 16 sash pieces / 2
    EXPECT_DOUBLE_EQ(locks->quantity, 4);    // 16 / 4
    EXPECT_DOUBLE_EQ(screws->quantity, 32);  // 8 frame pieces * 4
    // The frame perimeter is (1400 + 1400) * 2 = 5600 mm, or 5.6 m, and the two further factors of
    // 2 give 22.4.
    EXPECT_NEAR(bolts->quantity, (1400.0 + 1400.0) * 2 / 1000 * 2 * 2, 1e-9);
    // The pane perimeter in metres is multiplied by 4, the merged glass count.
    EXPECT_NEAR(seal->quantity, (g.width + g.height) * 2 / 1000 * 4, 1e-9);
    EXPECT_EQ(locks->unit, "把");
    // No message box may be raised anywhere along the run.
    EXPECT_TRUE(dialogs.boxes.empty());
    // The state is reset again so the next test starts empty.
    resetDesignState();
}

}  // namespace
