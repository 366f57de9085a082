// Tests of the test-side DesignBuilder: the designs it lays out are those the editor would place.
#include "lumvex/geometry/testing/design_builder.h"

#include <gtest/gtest.h>

#include "lumvex/geometry/geometry_helper.h"

namespace lumvex {
namespace {

// Each test starts and ends with an empty global design; at(n) fetches element n by position,
// which works because the builder numbers elements 1, 2, 3 in the order it appends them.
class DesignBuilderTest : public ::testing::Test {
  protected:
    void SetUp() override { resetDesignState(); }
    void TearDown() override { resetDesignState(); }
    static const DesignElement& at(int n) {
        return designState.designElements.at(static_cast<size_t>(n - 1));
    }
    static ProfilePiece piece(const char* name, const char* code) {
        ProfilePiece p;
        p.name = name;
        p.code = code;
        p.sectionA = 50;
        return p;
    }
    DesignBuilder b;
    GeometryHelper g;
    // At zoom 1 one canvas unit is 7 mm (700 units give 4900 mm), so a 50 mm profile is w units
    // wide; inner lines are set back by w and outlines by half of it.
    const double w = 50.0 / 7.0;
    const double half = 25.0 / 7.0;
};

TEST_F(DesignBuilderTest, FrameSidesInTheEditorsOrder) {
    // The attached IDs go to all four sides along with the profile.
    b.setProfile(kCasementWindowFrame, piece("边框", "K50"), "3,");
    ASSERT_EQ(b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370}), 1);
    ASSERT_EQ(designState.designElements.size(), 4u);
    // Sides 1 and 2 are left and right: vertical (2), 350 units x 7 = 2450 mm, joined at their
    // ends to top 3 and bottom 4; sides 3 and 4 are horizontal, 700 x 7 = 4900 mm, joined to left
    // 1 and right 2.
    const int32_t orientation[] = {2, 2, 1, 1};
    const double length[] = {2450, 2450, 4900, 4900};
    const int32_t end1[] = {3, 3, 1, 1}, end2[] = {4, 4, 2, 2};
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const DesignElement& e = at(n);
        EXPECT_EQ(e.number, n);
        EXPECT_EQ(e.frameKey, 1);
        EXPECT_EQ(e.unitNumber, 1);
        EXPECT_EQ(e.profile.side, n);
        EXPECT_EQ(e.profile.name, "边框");
        EXPECT_EQ(e.attachedIds, "3,");
        EXPECT_EQ(e.orientation, orientation[n - 1]);
        EXPECT_NEAR(e.profile.drawnLength, length[n - 1], 1e-9);
        EXPECT_EQ(e.profile.cutLength, e.profile.drawnLength);
        EXPECT_EQ(e.profile.endAngles.end1, 45.0f);
        EXPECT_EQ(e.profile.endAngles.end2, 45.0f);
        EXPECT_EQ(e.endJoints.end1.neighbour, end1[n - 1]);
        EXPECT_EQ(e.endJoints.end2.neighbour, end2[n - 1]);
        EXPECT_EQ(e.sashEndJoints.end1.neighbour, 0);
        // Every side stores the frame's whole rectangle, while its centre line is that rectangle's
        // side n.
        EXPECT_TRUE(g.rectsEqual(e.rect, g.rectFromCorners({{20, 20}, {720, 370}})));
        const CanvasSegment side = g.rectSide(e.rect, n);
        EXPECT_EQ(e.centreLine.p1.x, side.p1.x);
        EXPECT_EQ(e.centreLine.p2.y, side.p2.y);
    }
    // All four sides come as one undo step of four appended elements.
    ASSERT_EQ(designState.undoSteps.size(), 1u);
    EXPECT_EQ(designState.undoSteps[0].appendedCount, 4);
    EXPECT_EQ(designState.undoSteps[0].changeKind, 0);
}

TEST_F(DesignBuilderTest, BarBetweenTheFrameSides) {
    b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
    // The frame took numbers 1-4, so the bar is 5; bars get frame key 0 but take the unit of the
    // frame around them.
    ASSERT_EQ(b.addBar(kBar, kVertical, {300, 100}), 5);
    const DesignElement& bar = at(5);
    EXPECT_EQ(bar.frameKey, 0);
    EXPECT_EQ(bar.unitNumber, 1);
    EXPECT_EQ(bar.endJoints.end1.neighbour, 3);
    EXPECT_EQ(bar.endJoints.end2.neighbour, 4);
    EXPECT_EQ(bar.endJoints.end1.neighbourKind, kCasementWindowFrame);
    // End positions are the y of the frame's top and bottom lines; the inner line is shortened by
    // w at each end and the outline spans x plus or minus half.
    EXPECT_EQ(bar.endJoints.end1.position, 20);
    EXPECT_EQ(bar.endJoints.end2.position, 370);
    EXPECT_EQ(bar.centreLine.p1.x, 300);
    EXPECT_EQ(bar.centreLine.p1.y, 20);
    EXPECT_EQ(bar.centreLine.p2.y, 370);
    EXPECT_NEAR(bar.innerLine.p1.y, 20 + w, 1e-12);
    EXPECT_NEAR(bar.innerLine.p2.y, 370 - w, 1e-12);
    EXPECT_NEAR(bar.outline.corner1.x, 300 - half, 1e-12);
    EXPECT_NEAR(bar.outline.corner4.x, 300 + half, 1e-12);
    EXPECT_EQ(bar.orientation, g.orientationOf(bar.outline, 50));
    EXPECT_NEAR(bar.profile.drawnLength, 2450, 1e-9);
    EXPECT_EQ(bar.profile.endAngles.end1, 90.0f);
    EXPECT_EQ(bar.profile.endAngles.end2, 90.0f);

    // A horizontal bar in the left cell runs from the frame side to the bar.
    ASSERT_EQ(b.addBar(kBar, kHorizontal, {100, 200}), 6);
    EXPECT_EQ(at(6).endJoints.end1.neighbour, 1);
    EXPECT_EQ(at(6).endJoints.end2.neighbour, 5);
    EXPECT_NEAR(at(6).innerLine.p2.x, 300 - half, 1e-12);
    // The left cell runs from x 20 to the bar at 300: 280 units x 7 = 1960 mm, with the inner line
    // ending at the bar's outline edge 300 - half.
    EXPECT_NEAR(at(6).profile.drawnLength, 280 * 7, 1e-9);

    EXPECT_EQ(b.addBar(kBar, kVertical, {900, 100}), 0);  // outside every frame
    // A point on the frame line lies in no closed span; failed calls append nothing, so the count
    // stays at 6.
    EXPECT_EQ(b.addBar(kBar, kVertical, {300, 20}), 0);   // on the frame's top line
    EXPECT_EQ(designState.designElements.size(), 6u);
}

TEST_F(DesignBuilderTest, SashFillsTheCell) {
    b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
    b.addBar(kBar, kVertical, {300, 100});
    // The sash sides become 6-9 in frame order (left, right, top, bottom) and take frame key 2,
    // the frame having used 1; the arguments give direction 2, inward 1 and tilt-turn 1.
    ASSERT_EQ(b.addSash(kInwardCasementSash, {100, 100}, 2, 1, 1), 6);
    const DesignElement& left = at(6);
    EXPECT_EQ(left.frameKey, 2);
    EXPECT_EQ(left.unitNumber, 1);
    EXPECT_EQ(left.openingDirection, 2);
    EXPECT_EQ(left.tiltTurn, 1);
    // The cell runs from the frame's left line to the bar's centre line, while the outline stops
    // at the inner edges, 20 + w and 300 - half.
    EXPECT_TRUE(g.rectsEqual(left.rect, g.rectFromCorners({{20, 20}, {300, 370}})));
    EXPECT_NEAR(left.outline.corner1.x, 20 + w, 1e-12);
    EXPECT_NEAR(at(7).outline.corner4.x, 300 - half, 1e-12);
    EXPECT_NEAR(left.profile.drawnLength, 2450, 1e-9);
    EXPECT_NEAR(at(8).profile.drawnLength, 1960, 1e-9);
    // Vertical sides keep the cell's top and bottom neighbours, horizontal sides its left and right ones.
    EXPECT_EQ(left.sashEndJoints.end1.neighbour, 3);
    EXPECT_EQ(left.sashEndJoints.end2.neighbour, 4);
    EXPECT_EQ(at(8).sashEndJoints.end1.neighbour, 1);
    EXPECT_EQ(at(8).sashEndJoints.end2.neighbour, 5);
    // The sash's own end joints link its sides as the frame's do: top 8 to 6 and 7, left 6 to 8
    // and 9.
    EXPECT_EQ(at(8).endJoints.end1.neighbour, 6);
    EXPECT_EQ(at(8).endJoints.end2.neighbour, 7);
    EXPECT_EQ(left.endJoints.end1.neighbour, 8);
    EXPECT_EQ(left.endJoints.end2.neighbour, 9);
    EXPECT_FALSE(g.isPointUnset(left.symbol.segment4.p1));  // tilt-and-turn V
    // The frame's links are untouched by the sash.
    EXPECT_EQ(at(1).endJoints.end1.neighbour, 3);

    // A pane takes the next frame key, 3, and stores opening direction 0.
    ASSERT_EQ(b.addPane(kCasementFixedPane, {500, 100}), 10);
    EXPECT_EQ(at(10).openingDirection, 0);
    EXPECT_EQ(at(10).frameKey, 3);
    EXPECT_EQ(b.frameKeyCounter(), 3);
    EXPECT_EQ(b.addSash(kInwardCasementSash, {900, 100}), 0);  // no cell there
}

// Two frames share the line x 420: the second's sides are 5-8 in unit 2, and a bar inside it links
// only to those sides.
TEST_F(DesignBuilderTest, WindowUnitsFollowTheFrames) {
    b.addFrame(kCasementWindowFrame, {20, 20}, {420, 370});
    b.addFrame(kCasementWindowFrame, {420, 20}, {820, 370});
    ASSERT_EQ(b.addBar(kBar, kHorizontal, {600, 200}), 9);
    EXPECT_EQ(at(1).unitNumber, 1);
    EXPECT_EQ(at(5).unitNumber, 2);
    EXPECT_EQ(at(9).unitNumber, 2);
    EXPECT_EQ(at(9).endJoints.end1.neighbour, 5);
    EXPECT_EQ(at(9).endJoints.end2.neighbour, 6);
    // The frames' links stay inside their own unit.
    EXPECT_EQ(at(2).endJoints.end1.neighbour, 3);
    EXPECT_EQ(at(5).endJoints.end1.neighbour, 7);
}

TEST_F(DesignBuilderTest, SideProfilesAndTheirRules) {
    // Sides 1 and 2 get their own profiles and every other side the general one; setProfile
    // returns the builder so calls chain.
    b.setProfile(kSlidingSash, piece("左边", "L"), "1,", 1)
        .setProfile(kSlidingSash, piece("右边", "R"), "2,", 2);
    b.setProfile(kSlidingSash, piece("扇", "S"));
    b.addFrame(kSlidingWindowFrame, {20, 20}, {720, 370});
    // The division line at x 370 is element 5, so the sash in the left cell takes 6-9, with
    // direction 2 and inward 0.
    b.addBar(kSlidingDivisionLine, kVertical, {370, 100});
    ASSERT_EQ(b.addSash(kSlidingSash, {100, 100}, 2, 0), 6);
    EXPECT_EQ(at(6).profile.code, "R");  // a right-opening sliding sash swaps the side profiles
    EXPECT_EQ(at(6).attachedIds, "1,");  // but not the attachment IDs
    EXPECT_EQ(at(7).profile.code, "L");
    EXPECT_EQ(at(8).profile.code, "S");
    // The profile swap leaves the side number at 1.
    EXPECT_EQ(at(6).profile.side, 1);
    // The sliding arrow with its barb from the left end.
    EXPECT_FALSE(g.isPointUnset(at(6).symbol.segment2.p1));
    EXPECT_EQ(at(6).symbol.segment2.p1.x, at(6).symbol.segment1.p1.x);
}

TEST_F(DesignBuilderTest, FixedRailBarTurnsTheFrameSide) {
    b.setProfile(kFixedSideFrameBar, piece("固定边框", "G"), "9,");
    b.addFrame(kSlidingWindowFrame, {20, 20}, {720, 370});
    // Taken before the bar so the turned side can be checked to keep its length.
    const double topLength = at(3).profile.drawnLength;
    // This bar kind turns the frame's top side 3 into a fixed side bar with that kind's profile
    // and IDs and a square end1, leaving the bottom side 4 unchanged.
    ASSERT_EQ(b.addBar(kBarWithFixedUpperRail, kHorizontal, {300, 100}), 5);
    EXPECT_EQ(at(3).kind, kFixedSideFrameBar);
    EXPECT_EQ(at(3).profile.code, "G");
    EXPECT_EQ(at(3).profile.side, 3);
    EXPECT_EQ(at(3).profile.drawnLength, topLength);
    EXPECT_EQ(at(3).profile.endAngles.end1, 90.0f);
    EXPECT_EQ(at(3).attachedIds, "9,");
    EXPECT_EQ(at(4).kind, kSlidingWindowFrame);
}

TEST_F(DesignBuilderTest, CasementDoorWithAnotherBottomProfileGetsSquareBottomCorners) {
    // All door sides use M except the bottom side 4, which gets its own profile D.
    b.setProfile(kCasementDoorFrame, piece("门框", "M"))
        .setProfile(kCasementDoorFrame, piece("门槛", "D"), "", 4);
    b.addFrame(kCasementDoorFrame, {20, 20}, {420, 370});
    // The bottom gets square ends and so does the left side's end2 at the bottom corner, while the
    // top corners keep 45 degrees.
    EXPECT_EQ(at(4).profile.endAngles.end1, 90.0f);
    EXPECT_EQ(at(4).profile.endAngles.end2, 90.0f);
    EXPECT_EQ(at(1).profile.endAngles.end1, 45.0f);
    EXPECT_EQ(at(1).profile.endAngles.end2, 90.0f);
    EXPECT_EQ(at(3).profile.endAngles.end1, 45.0f);
}

}  // namespace
}  // namespace lumvex
