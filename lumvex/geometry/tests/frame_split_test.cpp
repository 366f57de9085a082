// Tests of the frame splitting operations of JointRules: cutting frame bars, regrouping them, shifting.
#include <gtest/gtest.h>

#include <utility>

#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/geometry/joint_rules.h"
#include "lumvex/geometry/testing/design_builder.h"

namespace lumvex {
namespace {

class FrameSplitTest : public ::testing::Test {
  protected:
    void SetUp() override { resetDesignState(); }
    void TearDown() override { resetDesignState(); }
    static DesignElement& at(int n) { return designState.designElements.at(static_cast<size_t>(n - 1)); }
    static size_t count() { return designState.designElements.size(); }
    DesignBuilder b;
    GeometryHelper g;
    JointRules rules;
    // Width of a 50 mm profile in canvas units at 7 mm per unit, about 7.143; the expected outline
    // corners below are built from it.
    const double e = 50.0 / 7.0;
    // Each piece of a cut frame bar stops this far from the cutting bar's centre line, so a cut
    // removes 20 mm of drawn length in all.
    const double w = 10.0 / 7.0;  // a 10 mm joint
};

// Read from the cases below: the second argument picks the side pair (1 gives sides 1 and 2,
// anything else sides 3 and 4) and the third picks within the pair (1 the first, anything else the
// second). Key 42 names no frame and key 0 belongs to bars, so both give 0.
TEST_F(FrameSplitTest, FrameSide) {
    b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
    b.addBar(kBar, kVertical, {300, 100});
    EXPECT_EQ(rules.frameSide(1, 1, 1), 1);
    EXPECT_EQ(rules.frameSide(1, 1, 2), 2);
    EXPECT_EQ(rules.frameSide(1, 1, 7), 2);
    EXPECT_EQ(rules.frameSide(1, 2, 1), 3);
    EXPECT_EQ(rules.frameSide(1, 3, 1), 3);  // any pair but 1 means top and bottom
    EXPECT_EQ(rules.frameSide(1, 2, 2), 4);
    EXPECT_EQ(rules.frameSide(42, 1, 1), 0);
    EXPECT_EQ(rules.frameSide(0, 1, 1), 0);  // the bar's key 0: bars are not frame sides
    // With the top side cut in two, the piece standing first is found.
    ASSERT_EQ(rules.splitBar(3, 5, 1, 10, 1, 1), 6);
    // The original element 3 stands before piece 6 in the list, so it is still the one found.
    EXPECT_EQ(rules.frameSide(1, 2, 1), 3);
    // Once element 3 is no longer a frame kind it is passed over and piece 6, of the same key, is
    // found instead.
    designState.designElements[2].kind = kSlidingSash;  // a sash side of the same key does not count
    EXPECT_EQ(rules.frameSide(1, 2, 1), 6);
}

// The top and bottom outlines order their corners differently, so the outer and inner corner at
// the joint swap places. Top, left piece: corner3 (outer) at 300 − w ≈ 298.571 and corner4 (inner)
// at 300 − w − e ≈ 291.429, giving a 45° end whose inner edge stops e short.
TEST_F(FrameSplitTest, CuttingHorizontalFrameBarsAtMitredCorners) {
    struct Case {
        int frameBar, end;
        double near3, near4, far1, far2;  // new x of the outline corners at the joint
    } cases[] = {
        {3, 1, 300 - w, 300 - w - e, 300 + w, 300 + w + e},  // top frame bar
        {4, 2, 300 - w - e, 300 - w, 300 + w + e, 300 + w},  // bottom frame bar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameBar);
        resetDesignState();
        DesignBuilder builder;
        builder.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
        builder.addBar(kBar, kVertical, {300, 100});
        const DesignElement before = at(c.frameBar);
        // Arguments are frame bar, cutting bar, 1 for a vertical cutting bar, joint in mm, the cut
        // bar's end at the joint and frame key; the new right piece is appended as element 6.
        ASSERT_EQ(rules.splitBar(c.frameBar, 5, 1, 10, c.end, 1), 6);
        ASSERT_EQ(count(), 6u);
        const DesignElement& left = at(c.frameBar);
        const DesignElement& right = at(6);
        EXPECT_EQ(left.number, c.frameBar);
        EXPECT_EQ(right.number, 6);
        // The right piece copies key, side, rectangle and far-end neighbour from the bar before
        // the cut.
        EXPECT_EQ(right.frameKey, 1);
        EXPECT_EQ(right.profile.side, before.profile.side);
        EXPECT_TRUE(g.rectsEqual(right.rect, before.rect));
        EXPECT_EQ(right.endJoints.end2.neighbour, before.endJoints.end2.neighbour);

        EXPECT_NEAR(left.centreLine.p2.x, 300 - w, 1e-12);
        EXPECT_EQ(left.centreLine.p1.x, 20);
        EXPECT_NEAR(left.outline.corner3.x, c.near3, 1e-12);
        EXPECT_NEAR(left.outline.corner4.x, c.near4, 1e-12);
        EXPECT_EQ(left.outline.corner1.x, before.outline.corner1.x);
        EXPECT_NEAR(right.centreLine.p1.x, 300 + w, 1e-12);
        EXPECT_EQ(right.centreLine.p2.x, 720);
        EXPECT_NEAR(right.outline.corner1.x, c.far1, 1e-12);
        EXPECT_NEAR(right.outline.corner2.x, c.far2, 1e-12);
        EXPECT_EQ(right.outline.corner4.x, before.outline.corner4.x);
        for (const DesignElement* piece : {&left, &right}) {
            EXPECT_EQ(piece->profile.endAngles.end1, 45.0f);
            EXPECT_EQ(piece->profile.endAngles.end2, 45.0f);
        }
        // Taking 10 mm from each side of the joint means the two pieces together lose 20 mm of
        // drawn length.
        EXPECT_NEAR(left.profile.drawnLength + right.profile.drawnLength, before.profile.drawnLength - 20,
                    1e-9);
        // The screen polygons are rebuilt from the moved outline corners, truncated to whole
        // units.
        EXPECT_EQ(left.screenPolygon[6], truncateToInt32(c.near3));
        EXPECT_EQ(right.screenPolygon[0], truncateToInt32(c.far1));
    }
}

// A frame drawn with 90° corners gives square ends at the joint too, so both near corners of each
// piece share one x.
TEST_F(FrameSplitTest, CuttingAtButtCorners) {
    b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370}, 90.0f);
    b.addBar(kBar, kVertical, {300, 100});    // 5
    b.addBar(kBar, kHorizontal, {100, 200});  // 6, left of the mullion

    ASSERT_EQ(rules.splitBar(3, 5, 1, 10, 1, 1), 7);
    EXPECT_NEAR(at(3).outline.corner3.x, 300 - w - e, 1e-12);
    EXPECT_NEAR(at(3).outline.corner4.x, 300 - w - e, 1e-12);
    EXPECT_NEAR(at(7).outline.corner1.x, 300 + w + e, 1e-12);
    EXPECT_NEAR(at(7).outline.corner2.x, 300 + w + e, 1e-12);
    EXPECT_EQ(at(3).profile.endAngles.end2, 90.0f);
    EXPECT_EQ(at(7).profile.endAngles.end1, 90.0f);

    // The left frame bar cut at the transom: the upper piece stops, the lower starts, at the outer line.
    ASSERT_EQ(rules.splitBar(1, 6, 2, 10, 1, 1), 8);
    EXPECT_NEAR(at(1).centreLine.p2.y, 200 - w, 1e-12);
    EXPECT_NEAR(at(1).outline.corner2.y, 200 - w, 1e-12);
    EXPECT_NEAR(at(1).outline.corner4.y, 200 - w, 1e-12);
    EXPECT_NEAR(at(8).centreLine.p1.y, 200 + w, 1e-12);
    EXPECT_NEAR(at(8).outline.corner1.y, 200 + w, 1e-12);
    EXPECT_NEAR(at(8).outline.corner3.y, 200 + w, 1e-12);
    EXPECT_NEAR(at(1).profile.drawnLength, 180 * 7 - 10, 1e-9);
    EXPECT_NEAR(at(8).profile.drawnLength, 170 * 7 - 10, 1e-9);
    for (int n : {1, 8}) {
        EXPECT_EQ(at(n).profile.endAngles.end1, 90.0f);
        EXPECT_EQ(at(n).profile.endAngles.end2, 90.0f);
    }
}

// Left side cut as end 1 and right side as end 2 of the transom. On each piece the inner corner is
// e further from the joint than the outer one, keeping 45° ends.
TEST_F(FrameSplitTest, CuttingAVerticalFrameBarAtMitredCorners) {
    b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
    b.addBar(kBar, kHorizontal, {100, 200});          // 5, across the whole frame
    ASSERT_EQ(rules.splitBar(1, 5, 2, 10, 1, 1), 6);  // left frame bar: end 1 of the bar
    EXPECT_NEAR(at(1).outline.corner2.y, 200 - w, 1e-12);
    EXPECT_NEAR(at(1).outline.corner4.y, 200 - w - e, 1e-12);
    EXPECT_NEAR(at(6).outline.corner1.y, 200 + w, 1e-12);
    EXPECT_NEAR(at(6).outline.corner3.y, 200 + w + e, 1e-12);
    ASSERT_EQ(rules.splitBar(2, 5, 2, 10, 2, 1), 7);  // right frame bar: end 2
    EXPECT_NEAR(at(2).outline.corner2.y, 200 - w - e, 1e-12);
    EXPECT_NEAR(at(2).outline.corner4.y, 200 - w, 1e-12);
    EXPECT_NEAR(at(7).outline.corner1.y, 200 + w + e, 1e-12);
    EXPECT_NEAR(at(7).outline.corner3.y, 200 + w, 1e-12);
    for (int n : {1, 2, 6, 7}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(at(n).profile.endAngles.end1, 45.0f);
        EXPECT_EQ(at(n).profile.endAngles.end2, 45.0f);
    }
}

// Frame bar 0, 99 or −1 and bar 0 or 6 name no element among the five, so each call returns 0 and
// the design is left untouched.
TEST_F(FrameSplitTest, SplitBarRefusesNumbersThatNameNoElement) {
    b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
    b.addBar(kBar, kVertical, {300, 100});
    for (auto [frameBar, bar] : {std::pair{0, 5}, {99, 5}, {3, 0}, {3, 6}, {-1, -1}}) {
        EXPECT_EQ(rules.splitBar(frameBar, bar, 1, 10, 1, 1), 0);
    }
    EXPECT_EQ(count(), 5u);
    EXPECT_EQ(at(3).centreLine.p2.x, 720);
    // A frame key without sides gives square ends at the joint.
    ASSERT_EQ(rules.splitBar(3, 5, 1, 10, 1, 42), 6);
    EXPECT_NEAR(at(3).outline.corner3.x, 300 - w - e, 1e-12);
    EXPECT_NEAR(at(6).outline.corner2.x, 300 + w + e, 1e-12);
}

// Splits the top and bottom at the mullion, then regroups the left half as a new frame bounded by
// the side element 1 and a new right side not yet in the design.
TEST_F(FrameSplitTest, BarsBetweenGroupsTheFrameBarsOfANewFrame) {
    b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
    b.addBar(kBar, kVertical, {300, 100});  // 5
    ASSERT_EQ(rules.splitBar(3, 5, 1, 10, 1, 1), 6);
    ASSERT_EQ(rules.splitBar(4, 5, 1, 10, 2, 1), 7);
    DesignElement newRight;  // the new right side of the left frame, not yet in the design
    newRight.centreLine = {{300 - w, 20}, {300 - w, 370}};
    const CanvasQuad r = g.rectFromCorners({{20, 20}, {300 - w, 370}});

    // The counter is read and written by barsBetween: it is the last frame key handed out.
    int32_t counter = 5;
    // With a final argument of 0, the bars found only take the rectangle r; keys and the counter
    // stay as they were.
    rules.barsBetween(at(1), newRight, 1, counter, 0, r);  // no new key: only rectangles
    EXPECT_EQ(counter, 5);
    EXPECT_EQ(at(1).frameKey, 1);
    EXPECT_EQ(newRight.frameKey, 0);
    EXPECT_EQ(at(3).frameKey, 1);
    for (const DesignElement* x : {&at(1), &newRight, &at(3), &at(4)}) EXPECT_TRUE(g.rectsEqual(x->rect, r));

    // With 1 the counter is raised to 6, and every bar found is moved to key 6.
    rules.barsBetween(at(1), newRight, 1, counter, 1, r);
    EXPECT_EQ(counter, 6);  // raised once, whatever the number of bars found
    for (const DesignElement* x : {&at(1), &newRight, &at(3), &at(4)}) EXPECT_EQ(x->frameKey, 6);
    // The pieces right of the joint and the frame's right side stay with the old frame.
    for (int n : {2, 6, 7}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(at(n).frameKey, 1);
        EXPECT_TRUE(g.rectsEqual(at(n).rect, g.rectFromCorners({{20, 20}, {720, 370}})));
    }
    // The mullion keeps key 0: as a bar it belongs to no frame.
    EXPECT_EQ(at(5).frameKey, 0);
}

// The same regrouping across a transom: from the top side down to a new bottom line at the joint.
// This gives the top side and the upper pieces of the left and right sides key 2, while the bottom
// and the lower pieces stay with key 1.
TEST_F(FrameSplitTest, BarsBetweenAcrossHorizontalSides) {
    b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
    b.addBar(kBar, kHorizontal, {100, 200});  // 5
    ASSERT_EQ(rules.splitBar(1, 5, 2, 10, 1, 1), 6);
    ASSERT_EQ(rules.splitBar(2, 5, 2, 10, 2, 1), 7);
    DesignElement newBottom;
    newBottom.centreLine = {{20, 200 - w}, {720, 200 - w}};
    const CanvasQuad r = g.rectFromCorners({{20, 20}, {720, 200 - w}});
    int32_t counter = 1;
    rules.barsBetween(at(3), newBottom, 2, counter, 1, r);
    EXPECT_EQ(counter, 2);
    for (int n : {1, 2, 3}) EXPECT_EQ(at(n).frameKey, 2);
    for (int n : {4, 6, 7}) EXPECT_EQ(at(n).frameKey, 1);
}

// Axis 1 moves x and axis 2 moves y; direction 1 subtracts the amount and 2 adds it.
// rectFromCorners puts corner1 at top-left, corner2 bottom-left, corner3 top-right and corner4
// bottom-right, so after −5 in x corner1 is (5, 20) and corner4 (25, 40).
TEST_F(FrameSplitTest, ShiftSegmentAndOutline) {
    CanvasSegment s{{0, 0}, {0, 100}};
    rules.shiftSegment(s, 2, 2, 10);
    EXPECT_EQ(s.p1.y, 10);
    EXPECT_EQ(s.p2.y, 110);
    EXPECT_EQ(s.p1.x, 0);
    rules.shiftSegment(s, 1, 1, 4);
    EXPECT_EQ(s.p1.x, -4);
    EXPECT_EQ(s.p2.x, -4);
    EXPECT_EQ(s.p2.y, 110);

    CanvasQuad q = g.rectFromCorners({{10, 20}, {30, 40}});
    rules.shiftOutline(q, 1, 1, 5);
    EXPECT_EQ(q.corner1.x, 5);
    EXPECT_EQ(q.corner4.x, 25);
    EXPECT_EQ(q.corner4.y, 40);
    rules.shiftOutline(q, 7, 0, 5);  // any other axis is y, any other direction adds
    EXPECT_EQ(q.corner1.y, 25);
    EXPECT_EQ(q.corner2.y, 45);
    EXPECT_EQ(q.corner3.x, 25);
}

}  // namespace
}  // namespace lumvex
