// Tests of the casement frame and bar calculators: frame bars, mullions, reinforced and through-length
// mullions, division lines, corner posts and splice strips.
#include "casement_test_support.h"

using namespace lumvex;
using namespace lumvex::testing_support;

namespace {

// Checks how the casement frame and bar calculators give each frame bar, mullion, transom,
// division line, corner post and splice strip its cut length, end angles and material, using its
// neighbours and the materials database. SetUp stores cs at 8 and ktjd at 90, writes database
// records for the mullion, reinforced mullion, corner and splice parts, and places the profiles.
// Tests either run calculateMaterials over the whole design or call calcCasementFrame on a single
// element. calcCasementFrame resets an element's cut length to its drawn length. Elements are
// handled in list order, so a section the database gives one bar reaches bars calculated earlier
// only on the next run.
class CasementFramesTest : public CasementTest {
  protected:
    void SetUp() override {
        CasementTest::SetUp();
        // With cs at 8, the expectations add 8 at each end that meets a frame bar or mullion, as
        // in 1200 - 60 + 8 - 60 + 8.
        setting("cs", "8");
        setting("ktjd", "90");
        // The database mullion M1 has the same 70 by 30 section as the placed bar B, so only its
        // code and name show that it replaced B; the reinforced R1 is 80 by 32.
        fixture.writeMaterials(
            {material(kWindow, "中挺", "M1", 70, 30), material(kWindow, "加强中挺", "R1", 80, 32),
             material(kDoor, "转角", "C2", 110, 70), material(kDoor, "拼接条", "S2", 30, 70)});
        builder.setProfile(kCasementWindowFrame, piece("F", 60, 40))
            .setProfile(kCasementDoorFrame, piece("D", 60, 40))
            .setProfile(kSlidingWindowFrame, piece("T", 60, 40))
            .setProfile(kBar, piece("B", 70, 30))
            .setProfile(kCasementDivisionLine, piece("X", 40));
    }
};

TEST_F(CasementFramesTest, FrameBarsMitredAndSquare) {
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1300, 1600});        // 1..4 mitred
    // Passing 90 makes the door frame's joints square, while the window frame keeps the mitre.
    builder.addFrame(kCasementDoorFrame, {2000, 100}, {3200, 2200}, 90.0f);  // 5..8 square
    calculator().calculateMaterials();

    ASSERT_EQ(profileLines.size(), 8u);
    // Square horizontals fit between the verticals: 1200 - 60 + 8 - 60 + 8 = 1096, while the
    // verticals keep 2100.
    const double expected[] = {1500, 1500, 1200,
                               1200,  // mitred: drawn lengths
                               2100, 2100, 1200 - 60 + 8 - 60 + 8.0,
                               1096};  // square: horizontals cut between
    for (size_t i = 0; i < 8; ++i) {
        const MaterialLine& l = profileLines[i];
        EXPECT_DOUBLE_EQ(l.cutLength, expected[i]) << i;
        // Elements are numbered from 1 while lines are indexed from 0, so line i belongs to
        // element i + 1.
        EXPECT_DOUBLE_EQ(element(static_cast<int32_t>(i) + 1).profile.cutLength, expected[i]) << i;
        EXPECT_EQ(l.quantity, 1);
        EXPECT_EQ(l.endAngles.end1, i < 4 ? 45.0f : 90.0f);
        EXPECT_EQ(l.part, i < 4 ? "窗框" : "门框");
        EXPECT_EQ(l.category, i < 4 ? kWindow : kDoor);
        EXPECT_EQ(l.system, i < 4 ? kWindowSystem : kDoorSystem);
        EXPECT_EQ(l.code, i < 4 ? "F" : "D");
        EXPECT_EQ(l.surface, "白色");
    }
}

TEST_F(CasementFramesTest, FrameBarAgainstACornerPostLosesHalfItsSection) {
    // With square joints the top bar loses half the post's 40 at end 1 and the frame's 60 at end
    // 2: 1200 - 20 + 8 - 60 + 8 = 1136.
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1300, 1600}, 90.0f);
    element(1).kind = kCornerPost;  // the left side stands for a corner post of section 40
    element(1).profile.sectionA = 40;
    const MaterialCalculator calc = calculator();
    // This calls the frame calculator alone on the top bar, without calculateMaterials.
    calc.calcCasementFrame(element(3));
    EXPECT_DOUBLE_EQ(element(3).profile.cutLength, 1200 - 20 + 8 - 60 + 8.0);
}

TEST_F(CasementFramesTest, EveryElementStartsFromItsDrawnLength) {
    builder.addFrame(kSlidingWindowFrame, {100, 100}, {1300, 1600}, 90.0f);
    // Putting 17 in first shows that the calculator overwrites the cut length instead of building
    // on the old value.
    element(3).profile.cutLength = 17;
    calculator().calcCasementFrame(element(3));
    EXPECT_DOUBLE_EQ(element(3).profile.cutLength, 1200);  // reset, though not a casement frame
    EXPECT_TRUE(profileLines.empty());
}

TEST_F(CasementFramesTest, MullionsDivisionLinesAndTheirEnds) {
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1300, 1600});  // 1..4
    builder.addBar(kBar, kVertical, {700, 800});                       // 5: frame to frame
    builder.addBar(kBar, kHorizontal, {400, 800});                     // 6: frame to mullion
    builder.addBar(kCasementDivisionLine, kHorizontal, {1000, 800});   // 7: mullion to frame
    builder.addBar(kBar, kVertical, {1000, 1200});                     // 8: division line to frame
    calculator().calculateMaterials();

    ASSERT_EQ(profileLines.size(), 8u);
    const MaterialLine& mullion = profileLines[4];
    EXPECT_EQ(mullion.part, "中挺");
    EXPECT_EQ(mullion.code, "M1");  // the database's material replaces the placed one
    EXPECT_EQ(mullion.name, "库M1");
    // The mullion runs between the frame's horizontal bars: 1500 - 60 + 8 - 60 + 8 = 1396.
    EXPECT_DOUBLE_EQ(mullion.cutLength, 1500 - 60 + 8 - 60 + 8.0);
    EXPECT_EQ(element(5).profile.sectionA, 70.0);
    EXPECT_EQ(element(5).profile.sectionB, 30.0);
    EXPECT_DOUBLE_EQ(element(5).profile.cutLength, 1396);

    EXPECT_DOUBLE_EQ(profileLines[5].cutLength, 600 - 60 + 8 - 35 + 8.0);  // half the mullion at end 2

    const MaterialLine& division = profileLines[6];
    EXPECT_EQ(division.part, "形式中挺");
    EXPECT_EQ(division.code, "X");  // as placed
    // A division line loses 2 beyond each neighbour's section instead of gaining 8: 600 - 37 - 62
    // = 501.
    EXPECT_DOUBLE_EQ(division.cutLength, 600 - 35 - 2 - 60 - 2.0);
    EXPECT_DOUBLE_EQ(element(7).profile.cutLength, 600);  // the piece keeps its drawn length

    // Bar 8 runs from the division line at 800 down to the frame bar: 800 - 60 + 8 = 748.
    EXPECT_DOUBLE_EQ(profileLines[7].cutLength, 800 - 60 + 8.0);  // nothing off at the division line
    for (const MaterialLine& l : profileLines) {
        EXPECT_EQ(l.category, kWindow);
        EXPECT_EQ(l.system, kWindowSystem);
    }
}

// A bar that is either reinforced or through-length takes the 加强中挺 record and keeps its drawn
// length, with nothing off at its ends.
TEST_F(CasementFramesTest, ReinforcedAndThroughLengthMullionsRunAtTheirDrawnLength) {
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1300, 1600});
    builder.addBar(kBar, kVertical, {700, 800});    // 5
    builder.addBar(kBar, kHorizontal, {400, 800});  // 6
    element(5).profile.reinforced = 1;
    element(6).links.throughLength = 1;
    calculator().calculateMaterials();

    const std::vector<MaterialLine> strong = linesOf("加强中挺");
    ASSERT_EQ(strong.size(), 2u);
    EXPECT_DOUBLE_EQ(strong[0].cutLength, 1500);
    EXPECT_DOUBLE_EQ(strong[1].cutLength, 600);
    EXPECT_EQ(strong[0].code, "R1");
    EXPECT_EQ(element(5).profile.sectionA, 80.0);
    EXPECT_EQ(element(5).profile.sectionB, 32.0);
    EXPECT_TRUE(linesOf("中挺").empty());

    // A database without the part: the mullion keeps its placed material.
    fixture.writeMaterials({});
    // The piece is restored because the previous run wrote R1's code and sections into element 5.
    element(5).profile = piece("B", 70, 30);
    element(5).profile.drawnLength = 1500;
    element(5).profile.reinforced = 1;
    calculator().calculateMaterials();
    // Without the record the line still takes the 加强中挺 part name but keeps the placed code B and
    // section 70.
    EXPECT_EQ(linesOf("加强中挺")[0].code, "B");
    EXPECT_EQ(element(5).profile.sectionA, 70.0);
}

// Bars inside a sliding frame get none of the casement mullion or division line handling.
TEST_F(CasementFramesTest, BarsOfSlidingFramesAreLeftAlone) {
    builder.addFrame(kSlidingWindowFrame, {100, 100}, {1300, 1600});
    builder.addBar(kBar, kVertical, {700, 800});
    builder.addBar(kCasementDivisionLine, kHorizontal, {400, 800});
    calculator().calculateMaterials();
    for (const MaterialLine& l : profileLines) EXPECT_EQ(l.category, "推拉窗系列");  // sliding lines only
    EXPECT_EQ(element(5).profile.code, "B");
}

TEST_F(CasementFramesTest, CornerPostsAndSpliceStripsFollowTheFrameAtTheirFirstEnd) {
    builder.addFrame(kCasementDoorFrame, {100, 100}, {1300, 2200});    // 1..4
    builder.addFrame(kSlidingWindowFrame, {2000, 100}, {3200, 1600});  // 5..8
    DesignElement post;
    post.kind = kCornerPost;
    post.orientation = kVertical;
    post.profile = piece("P", 50, 50);
    post.profile.drawnLength = 2100;
    post.profile.endAngles = {45.0f, 45.0f};
    // End 1 points at the door frame's top bar, so the post follows that frame's door category and
    // series.
    post.endJoints.end1.neighbour = 3;  // the door frame's top bar
    post.number = 9;
    designState.designElements.push_back(post);
    DesignElement strip = post;
    strip.kind = kSpliceStrip;
    // This end 1 points at a sliding frame bar, so the strip gets no database record and no
    // series.
    strip.endJoints.end1.neighbour = 7;  // a sliding frame bar
    strip.number = 10;
    designState.designElements.push_back(strip);

    // The second run starts from the first run's replaced section, and the drawn length and every
    // result stay the same.
    for (int run = 0; run < 2; ++run) {  // repeating the calculation changes nothing
        calculator().calculateMaterials();
        const std::vector<MaterialLine> corner = linesOf("转角");
        ASSERT_EQ(corner.size(), 1u);
        EXPECT_EQ(corner[0].category, kDoor);
        EXPECT_EQ(corner[0].system, kDoorSystem);
        EXPECT_EQ(corner[0].code, "C2");
        EXPECT_EQ(corner[0].name, "库C2");
        // The corner line takes the database's surface, while fixed-pane turning frame lines keep
        // the side's.
        EXPECT_EQ(corner[0].surface, "库色");
        EXPECT_DOUBLE_EQ(corner[0].cutLength, 2100);
        EXPECT_EQ(corner[0].endAngles.end1, 90.0f);  // the bead joint mode
        EXPECT_EQ(corner[0].endAngles.end2, 90.0f);
        // The section comes from the database's C2 record, replacing the placed 50.
        EXPECT_EQ(element(9).profile.sectionA, 110.0);
        EXPECT_DOUBLE_EQ(element(9).profile.drawnLength, 2100);

        // The strip is the last element added, so its line comes last.
        const MaterialLine& other = profileLines.back();
        EXPECT_EQ(other.code, "P");  // unchanged piece, line without part and series
        EXPECT_EQ(other.part, "");
        EXPECT_EQ(other.category, "");
        EXPECT_EQ(other.system, "");
        EXPECT_DOUBLE_EQ(other.cutLength, 2100);
        EXPECT_EQ(other.endAngles.end1, 45.0f);
    }
}

// The transom, now calculated first, sees the mullion's placed 50 on the first run and the
// database's 70 only on the second.
TEST_F(CasementFramesTest, ANewMullionSectionReachesEarlierBarsAtTheNextCalculation) {
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1300, 1600});
    builder.addBar(kBar, kVertical, {700, 800});                              // 5
    builder.addBar(kBar, kHorizontal, {400, 800});                            // 6
    // After the swap the transom sits at index 4, so both elements are renumbered and the
    // transom's end 2 is pointed at the mullion's new number 6.
    std::swap(designState.designElements[4], designState.designElements[5]);  // the transom first
    element(5).number = 5;
    element(6).number = 6;
    element(5).endJoints.end2.neighbour = 6;
    element(6).profile.sectionA = 50;  // placed section; the database says 70

    calculator().calculateMaterials();
    // 600 - 60 + 8 - 25 + 8 = 531, using half the placed 50.
    EXPECT_DOUBLE_EQ(element(5).profile.cutLength, 600 - 60 + 8 - 25 + 8.0);
    calculator().calculateMaterials();
    // 600 - 60 + 8 - 35 + 8 = 521, using half the database's 70.
    EXPECT_DOUBLE_EQ(element(5).profile.cutLength, 600 - 60 + 8 - 35 + 8.0);
}

}  // namespace
