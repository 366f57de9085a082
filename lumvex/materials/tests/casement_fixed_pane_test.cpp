// Tests of the casement fixed-pane calculator and the fixed glass: beads, turning frames, the bead
// joint modes and the glass sizes that follow from them.
#include "casement_test_support.h"

using namespace lumvex;
using namespace lumvex::testing_support;

namespace {

// Checks that the casement fixed-pane calculator cuts the four beads of a fixed pane to the room
// its neighbours leave, and that it sizes the fixed glass from those beads, with or without a
// turning frame. SetUp stores the settings and placed profiles that every test shares. Each test
// then adds a frame, bars and a pane through the builder, runs the calculator, and reads the
// profile lines, the glass lines and the elements' own cut lengths. Elements are numbered in the
// order they are added: the frame's sides are 1 to 4 and the pane's sides follow any bars. The
// ktjd setting picks the bead joint: 45 mitres every bead, while 90 or a missing key butts the
// vertical beads.
class CasementFixedPaneTest : public CasementTest {
  protected:
    void SetUp() override {
        CasementTest::SetUp();
        // With blrcl at 5, each expected glass size below is 10 smaller than the bead cut length
        // it comes from, which is twice this value.
        setting("blrcl", "5");
        // With zsj at 3, each turning frame end below loses 3 beyond the frame's first section, as
        // in 1000 - 2 * (60 + 3).
        setting("zsj", "3");
        // The frame pieces have sections 60 and 40 and the mullion has 70 and 30, so a bead ending
        // on the mullion loses 35, half its first section. The pane's 20 is what each butting
        // vertical bead end also loses.
        builder.setProfile(kCasementWindowFrame, piece("F", 60, 40))
            .setProfile(kCasementDoorFrame, piece("D", 60, 40))
            .setProfile(kBar, piece("B", 70, 30))
            .setProfile(kCasementFixedPane, piece("P", 20));
    }
    // Window frame 100..1300 x 100..1600 (1-4), mullion at x 700 (5).
    void frameWithMullion() {
        builder.addFrame(kCasementWindowFrame, {100, 100}, {1300, 1600});
        builder.addBar(kBar, kVertical, {700, 800});
    }
};

TEST_F(CasementFixedPaneTest, MitredBeadsWithoutTurningFrame) {
    setting("ktjd", "45");
    setting("yxxz", "1.5");
    frameWithMullion();
    builder.addPane(kCasementFixedPane, {400, 800});  // 6 left, 7 right, 8 top, 9 bottom
    calculator().calculateMaterials();

    const std::vector<MaterialLine> bead = linesOf("固定压线");
    ASSERT_EQ(bead.size(), 4u);
    EXPECT_EQ(profileLines.size(), 9u);  // frame, mullion and four beads
    // The left bead runs between the frame's top and bottom bars, and only the line gets the yxxz
    // 1.5: 1500 - 120 + 1.5 = 1381.5.
    EXPECT_DOUBLE_EQ(bead[0].cutLength, 1500 - 60 - 60 + 1.5);
    EXPECT_DOUBLE_EQ(bead[2].cutLength, 600 - 60 - 35 + 1.5);  // frame bar, then half the mullion
    EXPECT_DOUBLE_EQ(element(8).profile.cutLength, 505);       // without the correction
    EXPECT_EQ(bead[2].endAngles.end1, 45.0f);
    EXPECT_EQ(bead[2].endAngles.end2, 45.0f);
    EXPECT_EQ(bead[2].code, "P");
    EXPECT_EQ(bead[2].surface, "白色");
    EXPECT_EQ(bead[2].quantity, 1);
    EXPECT_EQ(bead[2].category, kWindow);

    // The glass is sized from the element cut lengths, which lack the 1.5: 505 - 10 = 495 wide and
    // 1380 - 10 = 1370 high.
    ASSERT_EQ(glassLines.size(), 1u);
    EXPECT_EQ(glassLines[0].kind, "固定玻璃");
    EXPECT_DOUBLE_EQ(glassLines[0].width, 505 - 10.0);
    EXPECT_DOUBLE_EQ(glassLines[0].height, 1380 - 10.0);
}

TEST_F(CasementFixedPaneTest, VerticalBeadsButtInThe90Mode) {
    setting("ktjd", "90");
    frameWithMullion();
    // The transom closes the left cell from below, so the pane's vertical beads have 1200 between
    // the frame's top bar and the transom.
    builder.addBar(kBar, kHorizontal, {400, 1300});   // 6: transom at 1300 in the left cell
    builder.addPane(kCasementFixedPane, {400, 700});  // 7 left, 8 right, 9 top, 10 bottom
    calculator().calculateMaterials();

    const std::vector<MaterialLine> bead = linesOf("固定压线");
    ASSERT_EQ(bead.size(), 4u);
    // Each butting end also loses the bead's own 20, on top of 60 for the frame and 35 for half
    // the transom: 1200 - 80 - 55 = 1065.
    EXPECT_DOUBLE_EQ(bead[0].cutLength, 1200 - (60 + 20) - (35 + 20.0));
    EXPECT_EQ(bead[0].endAngles.end1, 90.0f);
    EXPECT_DOUBLE_EQ(bead[2].cutLength, 600 - 60 - 35.0);  // horizontal: no own section
    ASSERT_EQ(glassLines.size(), 1u);
    // The two 20s come back for the glass, giving 1095, the same as 1200 - 60 - 35 - 10 for a
    // mitred bead.
    EXPECT_DOUBLE_EQ(glassLines[0].height, 1065 - 10 + 20 + 20.0);
    EXPECT_DOUBLE_EQ(glassLines[0].width, 505 - 10.0);
}

TEST_F(CasementFixedPaneTest, EndsOnOtherKindsKeepTheirLength) {
    setting("ktjd", "45");
    frameWithMullion();
    builder.addPane(kCasementFixedPane, {400, 800});
    // Only the frame bar at end 1 takes anything off; each of the four kinds at end 2 leaves 600 -
    // 60 = 540.
    const MaterialCalculator calc = calculator();
    for (ElementKind kind : {kBarWithFixedUpperRail, kBarWithFixedLowerRail, kCornerPost, kSpliceStrip}) {
        element(5).kind = kind;
        calc.calcCasementFixedPane(element(8));  // top side: frame bar at end 1, the other kind at end 2
        EXPECT_DOUBLE_EQ(element(8).profile.cutLength, 600 - 60.0) << kind;
    }
}

// A turning frame record puts a turning frame line before each bead line, and the beads then stop
// at the turning frame.
TEST_F(CasementFixedPaneTest, TurningFrameBeforeTheBead) {
    setting("ktjd", "45");
    fixture.writeMaterials({material(kWindow, "固转向框", "G", 25, 14)});
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1100, 1600});
    builder.addPane(kCasementFixedPane, {600, 800});  // 5..8
    calculator().calculateMaterials();

    // Top side: turning frame line, then bead line.
    const MaterialLine& turn = profileLines[8];
    const MaterialLine& bead = profileLines[9];
    EXPECT_EQ(turn.part, "固转向框");
    EXPECT_EQ(turn.code, "G");
    EXPECT_EQ(turn.surface, "白色");  // the side's surface, not the record's
    // 1000 - 126 = 874.
    EXPECT_DOUBLE_EQ(turn.cutLength, 1000 - 2 * (60 + 3.0));
    EXPECT_EQ(turn.endAngles.end1, 45.0f);
    EXPECT_EQ(turn.endAngles.end2, 45.0f);
    EXPECT_EQ(turn.quantity, 1);
    EXPECT_EQ(bead.part, "固定压线");
    // The bead loses the frame's second section 40 plus the turning frame's 25 at each end: 1000 -
    // 130 = 870.
    EXPECT_DOUBLE_EQ(bead.cutLength, 1000 - 2 * (40 + 25.0));
    EXPECT_EQ(linesOf("固转向框").size(), 4u);
}

TEST_F(CasementFixedPaneTest, DoorPanesUseTheDoorSeriesAndItsTurningFramePart) {
    setting("ktjd", "45");
    fixture.writeMaterials({material(kDoor, "固转向框", "GD", 25, 14)});
    builder.addFrame(kCasementDoorFrame, {100, 100}, {1100, 2200});
    builder.addPane(kCasementFixedPane, {600, 800});
    calculator().calculateMaterials();
    // The door record is stored under 固转向框, but its lines are named 转向框 and carry the door
    // category and series.
    const std::vector<MaterialLine> turn = linesOf("转向框");
    ASSERT_EQ(turn.size(), 4u);
    EXPECT_EQ(turn[0].code, "GD");
    EXPECT_EQ(turn[0].category, kDoor);
    EXPECT_EQ(turn[0].system, kDoorSystem);
    EXPECT_EQ(linesOf("固定压线")[0].category, kDoor);
    EXPECT_TRUE(linesOf("固转向框").empty());
}

// A record with an empty code gives no turning frame lines, yet its 25 still comes off each bead
// end.
TEST_F(CasementFixedPaneTest, TurningFrameWithoutCodeStillShortensTheBeads) {
    setting("ktjd", "45");
    fixture.writeMaterials({material(kWindow, "固转向框", "", 25, 14)});
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1100, 1600});
    builder.addPane(kCasementFixedPane, {600, 800});
    calculator().calculateMaterials();
    EXPECT_TRUE(linesOf("固转向框").empty());
    // Index 2 is the top bead: 1000 - 2 * (40 + 25) = 870, the same as with a coded record.
    EXPECT_DOUBLE_EQ(linesOf("固定压线")[2].cutLength, 1000 - 2 * (40 + 25.0));
}

TEST_F(CasementFixedPaneTest, MissingJointModeCountsAsButting) {
    frameWithMullion();  // no ktjd key: the mode is 0
    builder.addPane(kCasementFixedPane, {400, 800});
    calculator().calculateMaterials();
    const std::vector<MaterialLine> bead = linesOf("固定压线");
    // Mode 0 butts the vertical bead at both frame bars: 1500 - 80 - 80 = 1340.
    EXPECT_DOUBLE_EQ(bead[0].cutLength, 1500 - (60 + 20) - (60 + 20.0));
    // The end angles take the mode value itself, so they are 0 and not 90.
    EXPECT_EQ(bead[0].endAngles.end1, 0.0f);
    EXPECT_EQ(bead[0].endAngles.end2, 0.0f);
    ASSERT_EQ(glassLines.size(), 1u);
    // Adding both 20s back gives 1370, the same glass height as the mitred pane in the first test.
    EXPECT_DOUBLE_EQ(glassLines[0].height, 1340 - 10 + 20 + 20.0);
}

}  // namespace
