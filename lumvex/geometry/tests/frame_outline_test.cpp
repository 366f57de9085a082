// Tests of frame outlines, end angles read back from them and the corner-angle changes.
#include <gtest/gtest.h>

#include "lumvex/geometry/corner_angles.h"
#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/geometry/testing/design_builder.h"

namespace lumvex {
namespace {

// Every test starts and ends with a cleared shared design state, so neither zoom changes nor
// elements carry over to the next test.
class FrameOutlineTest : public ::testing::Test {
  protected:
    void SetUp() override { resetDesignState(); }
    void TearDown() override { resetDesignState(); }

    // Corners are compared in corner1..corner4 order to 1e-12, so a quad with the right points in
    // another order fails.
    static void expectQuad(const CanvasQuad& q, std::array<CanvasPoint, 4> corners) {
        const CanvasPoint* got[] = {&q.corner1, &q.corner2, &q.corner3, &q.corner4};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << "corner" << i + 1);
            EXPECT_NEAR(got[i]->x, corners[static_cast<size_t>(i)].x, 1e-12);
            EXPECT_NEAR(got[i]->y, corners[static_cast<size_t>(i)].y, 1e-12);
        }
    }
    // Compares the four sides with GeometryHelper::rectsEqual, naming the side that differs.
    static void expectSameOutlines(const std::array<CanvasQuad, 4>& a, const std::array<CanvasQuad, 4>& b) {
        const GeometryHelper g;
        for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(g.rectsEqual(a[i], b[i])) << "side " << i + 1;
    }
    GeometryHelper g;
};

// With w = 50/7 the outline array runs left, right, top and bottom. At 45° each inner corner sits
// w in on both axes, so neighbouring sides meet on the diagonal, e.g. the left side's corner3 (w,
// w) is the top side's corner2.
TEST_F(FrameOutlineTest, MitredFrame) {
    std::array<CanvasQuad, 4> o;
    g.frameOutline({0, 0}, {700, 350}, 50, 45.0f, o);
    const double w = 50.0 / 7.0;
    expectQuad(o[0], {{{0, 0}, {0, 350}, {w, w}, {w, 350 - w}}});
    expectQuad(o[1], {{{700 - w, w}, {700 - w, 350 - w}, {700, 0}, {700, 350}}});
    expectQuad(o[2], {{{0, 0}, {w, w}, {700, 0}, {700 - w, w}}});
    expectQuad(o[3], {{{w, 350 - w}, {0, 350}, {700 - w, 350 - w}, {700, 350}}});
}

// At 90° the left and right sides run the full 350 units of height and the top and bottom sit
// between them, from x = w to 700 − w.
TEST_F(FrameOutlineTest, ButtJointedFrame) {
    std::array<CanvasQuad, 4> o;
    g.frameOutline({0, 0}, {700, 350}, 50, 90.0f, o);
    const double w = 50.0 / 7.0;
    expectQuad(o[0], {{{0, 0}, {0, 350}, {w, 0}, {w, 350}}});
    expectQuad(o[1], {{{700 - w, 0}, {700 - w, 350}, {700, 0}, {700, 350}}});
    expectQuad(o[2], {{{w, 0}, {w, w}, {700 - w, 0}, {700 - w, w}}});
    expectQuad(o[3], {{{w, 350 - w}, {w, 350}, {700 - w, 350 - w}, {700 - w, 350}}});
}

// 45.00000005f is stored as exactly 45.0f and so mitres, while 44.9 builds the same outlines as
// 90: only 45 gives mitred corners.
TEST_F(FrameOutlineTest, TheAngleIs45WithinTheTolerance) {
    std::array<CanvasQuad, 4> mitred, nearly, square, other;
    g.frameOutline({10, 10}, {110, 60}, 50, 45.0f, mitred);
    g.frameOutline({10, 10}, {110, 60}, 50, 45.00000005f, nearly);  // float32 45.0 exactly
    g.frameOutline({10, 10}, {110, 60}, 50, 90.0f, square);
    g.frameOutline({10, 10}, {110, 60}, 50, 44.9f, other);
    expectSameOutlines(nearly, mitred);
    expectSameOutlines(other, square);
}

// Checks that orientation and end angles read from an outline match how it was drawn, at three
// zoom levels. Left and right read as orientation 2 and top and bottom as 1.
TEST_F(FrameOutlineTest, EndAnglesOfMitredAndSquareFrames) {
    for (float angle : {45.0f, 90.0f}) {
        for (double zoom : {1.0, 1.2, 1.0 / 1.44}) {
            SCOPED_TRACE(testing::Message() << "angle " << angle << " zoom " << zoom);
            designState.designZoom = zoom;
            std::array<CanvasQuad, 4> o;
            g.frameOutline({20, 30}, {720, 380}, 50, angle, o);
            EXPECT_EQ(g.orientationOf(o[0], 50), 2);
            EXPECT_EQ(g.orientationOf(o[1], 50), 2);
            EXPECT_EQ(g.orientationOf(o[2], 50), 1);
            EXPECT_EQ(g.orientationOf(o[3], 50), 1);
            for (const CanvasQuad& q : o) {
                const AnglePair a = g.endAnglesOf(q, 50);
                EXPECT_EQ(a.end1, angle);
                EXPECT_EQ(a.end2, angle);
            }
        }
    }
}

// A 50 mm wide vertical bar rectangle, 25/7 units either side of x = 300, has square ends.
TEST_F(FrameOutlineTest, EndAnglesOfABarRectangleAreSquare) {
    const CanvasQuad bar = g.rectFromCorners({{300 - 25.0 / 7, 10}, {300 + 25.0 / 7, 200}});
    const AnglePair a = g.endAnglesOf(bar, 50);
    EXPECT_EQ(a.end1, 90.0f);
    EXPECT_EQ(a.end2, 90.0f);
}

// After two zoom-out steps the outlines of a frame measure a little less than their width; the
// vertical sides must still read as vertical with mitred ends.
TEST_F(FrameOutlineTest, ZoomedOutFrameKeepsItsOrientationAndAngles) {
    // Each of the two steps divides the zoom by 1.2 and scales every outline corner towards (14,
    // 14) by 1/1.2, for 1/1.44 in all; only the outlines are scaled.
    DesignBuilder().addFrame(kCasementWindowFrame, {748, 100}, {1448, 450});
    const CanvasPoint centre{14, 14};
    for (int step = 0; step < 2; ++step) {
        designState.designZoom /= 1.2;
        for (DesignElement& e : designState.designElements) {
            for (CanvasPoint* p :
                 {&e.outline.corner1, &e.outline.corner2, &e.outline.corner3, &e.outline.corner4}) {
                *p = g.scalePoint(*p, centre, 1 / 1.2);
            }
        }
    }
    const CanvasQuad& left = designState.designElements[0].outline;
    const double extent = g.toMillimetres(left.corner3.x - left.corner1.x);
    // Guards that rounding really left the extent below 50 − 1e-12, so the orientation and angle
    // reads below are run against the tolerance case.
    ASSERT_LT(extent, 50.0 - 1e-12);  // the case that a 1e-12 allowance misreads
    for (const DesignElement& e : designState.designElements) {
        SCOPED_TRACE(e.number);
        EXPECT_EQ(g.orientationOf(e.outline, 50), e.orientation);
        const AnglePair a = g.endAnglesOf(e.outline, 50);
        EXPECT_EQ(a.end1, 45.0f);
        EXPECT_EQ(a.end2, 45.0f);
    }
}

// Builds a mitred frame 700 × 350 units at (20, 20) and keeps each side's outline under its number
// − 1, for comparison after angle changes.
class CornerAnglesTest : public FrameOutlineTest {
  protected:
    void SetUp() override {
        FrameOutlineTest::SetUp();
        DesignBuilder().addFrame(kCasementWindowFrame, {20, 20}, {720, 370}, 45.0f);
        for (const DesignElement& e : designState.designElements)
            original[static_cast<size_t>(e.number - 1)] = e.outline;
    }
    const DesignElement& side(int n) const { return designState.designElements[static_cast<size_t>(n - 1)]; }
    std::array<CanvasQuad, 4> outlines() const {
        return {side(1).outline, side(2).outline, side(3).outline, side(4).outline};
    }
    std::array<CanvasQuad, 4> original;
};

// Butting end 1 of the top side also butts end 1 of its neighbour, the left side; every other end
// stays mitred.
TEST_F(CornerAnglesTest, ButtOnOneCornerOfAMitredFrame) {
    CornerAngles().setCornerAngle(3, 1, 90.0f);  // top bar, left end
    EXPECT_EQ(side(3).profile.endAngles.end1, 90.0f);
    EXPECT_EQ(side(3).profile.endAngles.end2, 45.0f);
    EXPECT_EQ(side(1).profile.endAngles.end1, 90.0f);
    EXPECT_EQ(side(1).profile.endAngles.end2, 45.0f);
    EXPECT_EQ(side(2).profile.endAngles.end1, 45.0f);
    EXPECT_EQ(side(2).profile.endAngles.end2, 45.0f);
    EXPECT_EQ(side(4).profile.endAngles.end1, 45.0f);
    EXPECT_EQ(side(4).profile.endAngles.end2, 45.0f);
    // The left bar runs through to the corner, the top bar stops at its inner edge.
    const double w = 50.0 / 7.0;
    expectQuad(side(3).outline, {{{20 + w, 20}, {20 + w, 20 + w}, {720, 20}, {720 - w, 20 + w}}});
    expectQuad(side(1).outline, {{{20, 20}, {20, 370}, {20 + w, 20}, {20 + w, 370 - w}}});
    // Both screen polygons follow their outlines.
    std::array<int32_t, 8> polygon{};
    g.toScreenPolygon(side(3).outline, polygon);
    EXPECT_EQ(side(3).screenPolygon, polygon);
    g.toScreenPolygon(side(1).outline, polygon);
    EXPECT_EQ(side(1).screenPolygon, polygon);
}

// No state is reset between iterations, so each butt-then-mitre must restore all four outlines
// exactly, or later iterations fail too.
TEST_F(CornerAnglesTest, ButtThenMitreGivesBackTheMitredFrame) {
    for (int bar = 1; bar <= 4; ++bar) {
        for (int end = 1; end <= 2; ++end) {
            SCOPED_TRACE(testing::Message() << "bar " << bar << " end " << end);
            CornerAngles().setCornerAngle(bar, end, 90.0f);
            const AnglePair a = side(bar).profile.endAngles;
            EXPECT_EQ(end == 1 ? a.end1 : a.end2, 90.0f);
            CornerAngles().setCornerAngle(bar, end, 45.0f);
            expectSameOutlines(outlines(), original);
        }
    }
}

TEST_F(CornerAnglesTest, MitreOnAMitredEndChangesNothing) {
    CornerAngles().setCornerAngle(1, 2, 45.0f);
    expectSameOutlines(outlines(), original);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(side(n).profile.endAngles.end1, 45.0f);
        EXPECT_EQ(side(n).profile.endAngles.end2, 45.0f);
    }
}

// Butting both ends of the top and bottom sides reaches the left and right sides through their
// neighbours, giving the outline of a frame drawn at 90°.
TEST_F(CornerAnglesTest, ButtJointsEverywhereMatchTheSquareFrame) {
    for (int bar : {3, 4}) {
        CornerAngles().setCornerAngle(bar, 1, 90.0f);
        CornerAngles().setCornerAngle(bar, 2, 90.0f);
    }
    std::array<CanvasQuad, 4> square;
    g.frameOutline({20, 20}, {720, 370}, 50, 90.0f, square);
    expectSameOutlines(outlines(), square);
}

// Numbers 0 and 9 name no side and change nothing. With its neighbour cleared, the top side's own
// angle still changes but the left side's outline stays as drawn.
TEST_F(CornerAnglesTest, MissingElementsOrNeighboursAreLeftAlone) {
    CornerAngles().setCornerAngle(0, 1, 90.0f);
    CornerAngles().setCornerAngle(9, 1, 90.0f);
    expectSameOutlines(outlines(), original);
    designState.designElements[2].endJoints.end1.neighbour = 0;  // top bar without a left neighbour
    CornerAngles().setCornerAngle(3, 1, 90.0f);
    EXPECT_EQ(side(3).profile.endAngles.end1, 90.0f);
    EXPECT_TRUE(g.rectsEqual(side(1).outline, original[0]));
}

}  // namespace
}  // namespace lumvex
