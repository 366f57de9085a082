// Tests of the casement sash calculators: inward and outward sashes, turning frames, door edge seals,
// glazing beads, and the sash glass of mitred and butted sashes.
#include "casement_test_support.h"

using namespace lumvex;
using namespace lumvex::testing_support;

namespace {

// Checks the inward and outward casement sash calculators: the cut length of each sash side, the
// turning frame, door edge seal and glazing bead lines each side adds after its own line, and the
// sash glass worked out from the sides. SetUp stores the settings and placed profiles.
// windowMaterials supplies the 扇压线 record and, when asked, the 扇转向框 record. Each test builds a
// frame, any bars and the sashes through the builder, runs calculateMaterials, and reads lines by
// part name or by position. A sash's sides are numbered left, right, top and bottom after the
// frame and bars.
class CasementSashesTest : public CasementTest {
  protected:
    void SetUp() override {
        CasementTest::SetUp();
        // ldj and wdj are both 8, the value the expectations add at each sash end on a frame bar
        // or mullion.
        setting("ldj", "8");
        setting("wdj", "8");
        // zsj 3 comes off each turning frame end, and blrcl 5 goes with the 10 taken off each
        // glass size.
        setting("zsj", "3");
        setting("ktjd", "45");
        setting("blrcl", "5");
        // The door frame's second section is 45 here, and the door edge seal loses it at each end.
        builder.setProfile(kCasementWindowFrame, piece("F", 60, 40))
            .setProfile(kCasementDoorFrame, piece("D", 60, 45))
            .setProfile(kSlidingWindowFrame, piece("T", 60, 40))
            .setProfile(kBar, piece("B", 70, 30))
            .setProfile(kCasementDivisionLine, piece("X", 40))
            .setProfile(kInwardCasementSash, piece("S", 50))
            .setProfile(kOutwardCasementSash, piece("W", 50));
    }
    // Window frame 100..1300 x 100..1600 (sides 1-4) with a mullion at x 700 (5).
    void frameWithMullion() {
        builder.addFrame(kCasementWindowFrame, {100, 100}, {1300, 1600});
        builder.addBar(kBar, kVertical, {700, 800});
    }
    static std::vector<MaterialRow> windowMaterials(bool turnFrame) {
        // The bead record Z has first section 20, which butting vertical beads lose at each end;
        // the turning frame Q has 25.
        std::vector<MaterialRow> rows{material(kWindow, "扇压线", "Z", 20, 22)};
        if (turnFrame) rows.push_back(material(kWindow, "扇转向框", "Q", 25, 14));
        return rows;
    }
};

TEST_F(CasementSashesTest, InwardSashWithMitredBeads) {
    fixture.writeMaterials(windowMaterials(false));
    frameWithMullion();
    builder.addSash(kInwardCasementSash, {400, 800});  // 6 left, 7 right, 8 top, 9 bottom
    calculator().calculateMaterials();

    const std::vector<MaterialLine> sash = linesOf("内开扇");
    const std::vector<MaterialLine> bead = linesOf("扇压线");
    ASSERT_EQ(sash.size(), 4u);
    ASSERT_EQ(bead.size(), 4u);
    const double vertical = 1500 - 60 + 8 - 60 + 8.0;   // between the frame's horizontal bars
    const double horizontal = 600 - 60 + 8 - 35 + 8.0;  // frame bar to mullion
    const double sashLength[] = {vertical, vertical, horizontal, horizontal};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(sash[i].cutLength, sashLength[i]) << i;
        EXPECT_DOUBLE_EQ(element(6 + static_cast<int32_t>(i)).profile.cutLength, sashLength[i]);
        // Each bead loses the sash's 50 at both ends: 1396 - 100 = 1296 for the stiles and 521 -
        // 100 = 421 for the rails.
        EXPECT_DOUBLE_EQ(bead[i].cutLength, sashLength[i] - 50 - 50) << i;
        EXPECT_EQ(sash[i].code, "S");
        EXPECT_EQ(sash[i].endAngles.end1, 45.0f);
        EXPECT_EQ(bead[i].code, "Z");
        EXPECT_EQ(bead[i].endAngles.end1, 45.0f);
        EXPECT_EQ(bead[i].endAngles.end2, 45.0f);
        EXPECT_EQ(bead[i].category, kWindow);
        EXPECT_EQ(bead[i].system, kWindowSystem);
        EXPECT_EQ(bead[i].quantity, 1);
    }
    // Each side gives its sash line, then its bead line.
    EXPECT_EQ(profileLines[5].part, "内开扇");
    EXPECT_EQ(profileLines[6].part, "扇压线");

    ASSERT_EQ(glassLines.size(), 1u);
    EXPECT_EQ(glassLines[0].kind, "扇玻璃");
    // 421 - 10 = 411 wide and 1296 - 10 = 1286 high.
    EXPECT_DOUBLE_EQ(glassLines[0].width, horizontal - 50 - 50 - 10);
    EXPECT_DOUBLE_EQ(glassLines[0].height, vertical - 50 - 50 - 10);
}

TEST_F(CasementSashesTest, VerticalBeadsButtInThe90Mode) {
    setting("ktjd", "90");
    fixture.writeMaterials(windowMaterials(false));
    frameWithMullion();
    builder.addSash(kInwardCasementSash, {400, 800});
    calculator().calculateMaterials();
    const std::vector<MaterialLine> bead = linesOf("扇压线");
    ASSERT_EQ(bead.size(), 4u);
    // In 90 mode a vertical bead also loses the bead's 20 at each end: 1396 - 140 = 1256.
    EXPECT_DOUBLE_EQ(bead[0].cutLength, 1396 - 50 - 20 - 50 - 20.0);
    EXPECT_DOUBLE_EQ(bead[2].cutLength, 521 - 50 - 50.0);  // horizontal: no bead section off
    EXPECT_EQ(bead[0].endAngles.end1, 90.0f);
}

TEST_F(CasementSashesTest, ButtedSashSidesAndTheirGlass) {
    setting("yxxz", "1.5");
    fixture.writeMaterials(windowMaterials(false));
    frameWithMullion();
    // Passing 90 butts the sash: the stiles run the full 1396 and the rails are cut between them.
    builder.addSash(kInwardCasementSash, {400, 800}, 1, 1, 0, 90.0f);
    calculator().calculateMaterials();

    const std::vector<MaterialLine> sash = linesOf("内开扇");
    const std::vector<MaterialLine> bead = linesOf("扇压线");
    ASSERT_EQ(sash.size(), 4u);
    const double horizontal = 600 - 60 + 8 - 50 - 35 + 8 - 50.0;  // cut between the stiles
    EXPECT_DOUBLE_EQ(sash[0].cutLength, 1396);
    // The stile bead still loses the sash's 50 at each end and gains the yxxz 1.5: 1297.5.
    EXPECT_DOUBLE_EQ(bead[0].cutLength, 1396 - 100 + 1.5);
    EXPECT_DOUBLE_EQ(sash[2].cutLength, horizontal);
    EXPECT_DOUBLE_EQ(bead[2].cutLength, horizontal + 1.5);  // the bead delta is 0 at butting ends
    EXPECT_EQ(sash[2].endAngles.end1, 90.0f);

    // The bottom side is already cut to the inner width: the glass is as wide as in a mitred sash.
    ASSERT_EQ(glassLines.size(), 1u);
    // 421 - 10 = 411, the same width as the mitred sash of the first test.
    EXPECT_DOUBLE_EQ(glassLines[0].width, horizontal - 10);
    EXPECT_DOUBLE_EQ(glassLines[0].width, 521 - 50 - 50 - 10.0);
    EXPECT_DOUBLE_EQ(glassLines[0].height, 1396 - 50 - 50 - 10.0);
}

TEST_F(CasementSashesTest, MitredAndButtedSashesOfOneOpeningGetEqualGlass) {
    fixture.writeMaterials(windowMaterials(true));
    frameWithMullion();
    // The left sash is mitred and the right sash is butted, in the same kind of opening.
    builder.addSash(kOutwardCasementSash, {400, 800}, 1, 0, 0, 45.0f);
    builder.addSash(kOutwardCasementSash, {1000, 800}, 1, 0, 0, 90.0f);
    calculator().calculateMaterials();
    ASSERT_EQ(glassLines.size(), 2u);
    EXPECT_DOUBLE_EQ(glassLines[0].width, glassLines[1].width);
    EXPECT_DOUBLE_EQ(glassLines[0].height, glassLines[1].height);
    // Mitred bottom side 600 - 40 - 25 + 8 - 15 - 25 + 8 = 511, less both stiles and the rebates.
    EXPECT_DOUBLE_EQ(glassLines[0].width, 511 - 50 - 50 - 10.0);
    // The second sash's sides are 10 to 13, so 13 is its bottom side: 511 less both stiles = 411,
    // giving glass of 411 - 10 = 401.
    EXPECT_DOUBLE_EQ(element(13).profile.cutLength, 511 - 50 - 50.0);  // the butted bottom side
}

TEST_F(CasementSashesTest, OutwardSashWithATurningFrame) {
    fixture.writeMaterials(windowMaterials(true));
    frameWithMullion();
    builder.addSash(kOutwardCasementSash, {400, 800}, 1, 0);  // 6..9
    calculator().calculateMaterials();

    // Left side: sash line, turning frame, bead.
    EXPECT_EQ(profileLines[5].part, "外开扇");
    EXPECT_EQ(profileLines[6].part, "扇转向框");
    EXPECT_EQ(profileLines[7].part, "扇压线");
    // With a turning frame, each sash end loses the frame's second section 40 and the turning
    // frame's 25 and then gains 8: 1500 - 130 + 16 = 1386.
    const double left = 1500 - 40 - 25 + 8 - 40 - 25 + 8.0;
    EXPECT_DOUBLE_EQ(profileLines[5].cutLength, left);
    // The turning frame instead loses the frame's first section 60 and 3 at each end: 1500 - 126 =
    // 1374.
    EXPECT_DOUBLE_EQ(profileLines[6].cutLength, 1500 - 60 - 3 - 60 - 3.0);
    EXPECT_EQ(profileLines[6].code, "Q");
    EXPECT_EQ(profileLines[6].endAngles.end1, 45.0f);
    EXPECT_EQ(profileLines[6].endAngles.end2, 45.0f);
    EXPECT_EQ(profileLines[6].quantity, 1);
    EXPECT_EQ(profileLines[6].category, kWindow);
    // 1386 - 100 = 1286.
    EXPECT_DOUBLE_EQ(profileLines[7].cutLength, left - 50 - 50);

    // Top side: frame bar at end 1, mullion (half sections) at end 2.
    const std::vector<MaterialLine> turn = linesOf("扇转向框");
    ASSERT_EQ(turn.size(), 4u);
    // At the mullion end the sash loses half its second section, 15, plus 25: 511. The turning
    // frame gives 600 - 101 = 499.
    EXPECT_DOUBLE_EQ(linesOf("外开扇")[2].cutLength, 600 - 40 - 25 + 8 - 15 - 25 + 8.0);
    EXPECT_DOUBLE_EQ(turn[2].cutLength, 600 - 60 - 3 - 35 - 3.0);
    EXPECT_TRUE(linesOf("门扇封边").empty());
}

TEST_F(CasementSashesTest, OutwardSashWithoutTurningFrameInTheDatabase) {
    fixture.writeMaterials(windowMaterials(false));
    frameWithMullion();
    builder.addSash(kOutwardCasementSash, {400, 800}, 1, 0);
    calculator().calculateMaterials();
    EXPECT_TRUE(linesOf("扇转向框").empty());
    // Without the record the outward sash ends on the frame's first section 60, like an inward
    // sash: 1396.
    EXPECT_DOUBLE_EQ(linesOf("外开扇")[0].cutLength, 1500 - 60 + 8 - 60 + 8.0);
}

TEST_F(CasementSashesTest, DivisionLineEndsTakeHalfItsSectionAndDropTheTurningFrame) {
    fixture.writeMaterials(windowMaterials(true));
    frameWithMullion();
    builder.addBar(kCasementDivisionLine, kHorizontal, {400, 800});  // 6
    builder.addSash(kInwardCasementSash, {400, 1200});               // 7..10
    builder.addSash(kOutwardCasementSash, {400, 400}, 1, 0);         // 11..14
    calculator().calculateMaterials();

    // Inward, lower cell: the left side runs from the division line (half of 40, no overlap) to the frame.
    EXPECT_DOUBLE_EQ(linesOf("内开扇")[0].cutLength, 800 - 20 - 60 + 8.0);
    // Outward, upper cell: its vertical sides end on the division line and get no turning frame.
    EXPECT_DOUBLE_EQ(linesOf("外开扇")[0].cutLength, 700 - 40 - 25 + 8 - 20.0);
    // The outward sash's vertical sides end on the division line, so only its top and bottom sides
    // get a turning frame; the top one runs frame bar to mullion for 499.
    const std::vector<MaterialLine> turn = linesOf("扇转向框");
    ASSERT_EQ(turn.size(), 2u);  // top and bottom sides only
    EXPECT_DOUBLE_EQ(turn[0].cutLength, 600 - 60 - 3 - 35 - 3.0);
}

TEST_F(CasementSashesTest, OutwardDoorSashHasAnEdgeSealAtTheBottom) {
    fixture.writeMaterials({material(kDoor, "门扇压线", "DZ", 22), material(kDoor, "门扇封边", "E", 30, 12),
                            material(kWindow, "扇压线", "Z", 20)});
    builder.addFrame(kCasementDoorFrame, {100, 100}, {1300, 2200});
    builder.addSash(kOutwardCasementSash, {700, 1000}, 1, 0);  // 5..8
    calculator().calculateMaterials();

    const std::vector<MaterialLine> seal = linesOf("门扇封边");
    ASSERT_EQ(seal.size(), 1u);
    // The seal runs between the door frame's second sections, less 10: 1200 - 90 - 10 = 1100.
    EXPECT_DOUBLE_EQ(seal[0].cutLength, 1200 - 45 - 45 - 10.0);
    EXPECT_EQ(seal[0].endAngles.end1, 90.0f);
    EXPECT_EQ(seal[0].endAngles.end2, 90.0f);
    EXPECT_EQ(seal[0].code, "E");
    EXPECT_EQ(seal[0].category, kDoor);
    EXPECT_EQ(seal[0].system, kDoorSystem);
    // Bottom side: sash, edge seal, bead.
    const size_t n = profileLines.size();
    // The bottom side is the last side added, so the last three lines are its sash, seal and bead.
    EXPECT_EQ(profileLines[n - 3].part, "外开门扇");
    EXPECT_EQ(profileLines[n - 2].part, "门扇封边");
    EXPECT_EQ(profileLines[n - 1].part, "门扇压线");
    // An outward door sash's bead takes the 门扇压线 record DZ, not the window record Z.
    EXPECT_EQ(profileLines[n - 1].code, "DZ");
    // With no turning frame record the door sash ends on the frame's first section 60: 1200 - 120
    // + 16 = 1096.
    EXPECT_DOUBLE_EQ(profileLines[n - 3].cutLength, 1200 - 60 + 8 - 60 + 8.0);
    EXPECT_EQ(linesOf("外开门扇").size(), 4u);
}

TEST_F(CasementSashesTest, InwardDoorSashParts) {
    // An inward door sash takes its bead from the 扇压线 record filed under the door category.
    fixture.writeMaterials({material(kDoor, "扇压线", "DB", 20)});
    builder.addFrame(kCasementDoorFrame, {100, 100}, {1300, 2200});
    builder.addSash(kInwardCasementSash, {700, 1000});
    calculator().calculateMaterials();
    EXPECT_EQ(linesOf("内开门扇").size(), 4u);
    ASSERT_EQ(linesOf("扇压线").size(), 4u);
    EXPECT_EQ(linesOf("扇压线")[0].category, kDoor);
    EXPECT_EQ(linesOf("扇压线")[0].code, "DB");
}

TEST_F(CasementSashesTest, SashOutsideACasementFrameGetsOnlyItsSashLines) {
    fixture.writeMaterials(windowMaterials(true));
    builder.addFrame(kSlidingWindowFrame, {100, 100}, {1300, 1600});
    builder.addSash(kOutwardCasementSash, {700, 800}, 1, 0);
    calculator().calculateMaterials();
    // Selecting the empty part name picks out the four sash lines, whose part, category and series
    // all stay empty inside a sliding frame.
    const std::vector<MaterialLine> sashLines = linesOf("");  // the sliding frame's own lines aside
    ASSERT_EQ(sashLines.size(), 4u);
    // The sash sides keep their placed code W and their drawn lengths.
    const double drawn[] = {1500, 1500, 1200, 1200};  // sliding frame bars take nothing off
    for (size_t i = 0; i < 4; ++i) {
        const MaterialLine& l = sashLines[i];
        EXPECT_EQ(l.code, "W");
        EXPECT_EQ(l.part, "");
        EXPECT_EQ(l.category, "");
        EXPECT_EQ(l.system, "");
        EXPECT_DOUBLE_EQ(l.cutLength, drawn[i]);
    }
}

}  // namespace
