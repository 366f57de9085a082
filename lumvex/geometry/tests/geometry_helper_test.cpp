// Tests of GeometryHelper's scaling, orientation, angles, points and rectangles.
#include "lumvex/geometry/geometry_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumvex {
namespace {

// Every test starts and ends with a reset of the shared designState, because some tests change the
// global zoom and would otherwise change the scaling seen by later tests.
class GeometryHelperTest : public ::testing::Test {
  protected:
    void SetUp() override { resetDesignState(); }
    void TearDown() override { resetDesignState(); }
    GeometryHelper g;
};

// The corners go left-top, left-bottom, right-top, right-bottom, the order every CanvasQuad in
// these tests uses.
CanvasQuad rect(double x1, double y1, double x2, double y2) {
    return {{x1, y1}, {x1, y2}, {x2, y1}, {x2, y2}};
}

TEST_F(GeometryHelperTest, ScalingFollowsTheZoom) {
    // After the reset, 50 mm maps to 50 / 7 canvas units; after the zoom is set to 1.2, 7 mm maps
    // to 7 × 1.2 / 7 = 1.2.
    EXPECT_NEAR(g.toCanvas(50), 50.0 / 7.0, 1e-12);
    EXPECT_NEAR(g.toMillimetres(50.0 / 7.0), 50.0, 1e-12);
    designState.designZoom = 1.2;
    EXPECT_NEAR(g.toCanvas(7), 1.2, 1e-12);
    // With a second argument of 1 the result is 7 × 1.2 = 8.4, with no division by 7.
    EXPECT_NEAR(g.toCanvas(7, 1), 8.4, 1e-12);
    EXPECT_NEAR(g.toMillimetres(1.2), 7.0, 1e-12);
}

TEST_F(GeometryHelperTest, SideLengthsInMillimetres) {
    const CanvasQuad r = rect(10, 20, 110, 70);
    // The rectangle is 100 × 50 canvas units: sides 1 and 2 are the vertical ones (50 × 7 = 350
    // mm), sides 3 and 4 the horizontal ones (700 mm), and any other index gives 0.
    EXPECT_NEAR(g.sideLength(r, 1), 350.0, 1e-9);
    EXPECT_NEAR(g.sideLength(r, 2), 350.0, 1e-9);
    EXPECT_NEAR(g.sideLength(r, 3), 700.0, 1e-9);
    EXPECT_NEAR(g.sideLength(r, 4), 700.0, 1e-9);
    EXPECT_EQ(g.sideLength(r, 0), 0.0);
    EXPECT_EQ(g.sideLength(r, 5), 0.0);
}

TEST_F(GeometryHelperTest, OrientationCountsAnExtentJustBelowTheWidthAsWhole) {
    // Each outline is one width in millimetres converted to canvas units at the current zoom, with
    // a fixed height of 90 units.
    auto outlineOfWidthMm = [&](double mm) { return rect(10, 10, 10 + g.toCanvas(mm), 100); };
    // The result is 2 only when the width, rounded down, equals the second argument, where a
    // shortfall of up to about 5e-8 mm still counts as 50; 49.9 and 700 give 1.
    EXPECT_EQ(g.orientationOf(outlineOfWidthMm(50), 50), 2);
    EXPECT_EQ(g.orientationOf(outlineOfWidthMm(49.9999999999999), 50), 2);
    EXPECT_EQ(g.orientationOf(outlineOfWidthMm(49.99999999999894), 50), 2);
    EXPECT_EQ(g.orientationOf(outlineOfWidthMm(49.99999995), 50), 2);
    EXPECT_EQ(g.orientationOf(outlineOfWidthMm(50.7), 50), 2);  // rounded down
    EXPECT_EQ(g.orientationOf(outlineOfWidthMm(49.9), 50), 1);
    EXPECT_EQ(g.orientationOf(outlineOfWidthMm(700), 50), 1);
}

TEST_F(GeometryHelperTest, LineAngleDirections) {
    struct Case {
        double x, y, angle;
    };
    // Angles are in degrees from -180 to 180. A point at -x with a tiny positive y gives 180, not
    // -180.
    const Case cases[] = {{5, 0, 0},    {-5, 0, 180}, {0, 5, 90},     {0, -5, -90},   {5, 5, 45},
                          {-5, 5, 135}, {5, -5, -45}, {-5, -5, -135}, {-5, 1e-8, 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_NEAR(g.lineAngle({0, 0}, {c.x, c.y}), c.angle, 1e-7);
    }
}

TEST_F(GeometryHelperTest, LineAngleOfEqualPointsIsZero) {
    EXPECT_EQ(g.lineAngle({3, 4}, {3, 4}), 0.0);
    EXPECT_EQ(g.lineAngle({0, 0}, {0, 0}), 0.0);
    // When the squared distance underflows to zero, the two points count as equal.
    EXPECT_EQ(g.lineAngle({0, 0}, {1e-200, 0}), 0.0);  // the squares vanish
}

TEST_F(GeometryHelperTest, ArcCosAtItsEnds) {
    EXPECT_EQ(g.arcCos(1.0), 0.0);
    EXPECT_NEAR(g.arcCos(-1.0), M_PI, 1e-15);
    EXPECT_NEAR(g.arcCos(0.0), M_PI / 2, 1e-15);
    EXPECT_NEAR(g.arcCos(0.5), std::acos(0.5), 1e-15);
}

TEST_F(GeometryHelperTest, MovingAndScalingPoints) {
    const CanvasPoint scaled = g.scalePoint({10, 10}, {0, 0}, 1.2);
    EXPECT_NEAR(scaled.x, 12, 1e-12);
    EXPECT_NEAR(scaled.y, 12, 1e-12);
    // Scaling about (4, 5) by 0.5 gives (4 + 6 × 0.5, 5 + 15 × 0.5) = (7, 12.5).
    const CanvasPoint about = g.scalePoint({10, 20}, {4, 5}, 0.5);
    EXPECT_DOUBLE_EQ(about.x, 7);
    EXPECT_DOUBLE_EQ(about.y, 12.5);
    // The point moves by the step from the second argument to the third: (1 + 3, 1 + 5).
    const CanvasPoint moved = g.translatePoint({1, 1}, {2, 2}, {5, 7});
    EXPECT_DOUBLE_EQ(moved.x, 4);
    EXPECT_DOUBLE_EQ(moved.y, 6);
    const CanvasPoint d = g.pointDifference({1, 2}, {4, 8});
    EXPECT_DOUBLE_EQ(d.x, 3);
    EXPECT_DOUBLE_EQ(d.y, 6);
}

TEST_F(GeometryHelperTest, RectangleFromCornersAndItsSides) {
    const CanvasQuad r = g.rectFromCorners({{10, 20}, {30, 60}});
    EXPECT_TRUE(g.rectsEqual(r, rect(10, 20, 30, 60)));
    // Side 3 is the top edge at y = 20, and side 2 is the right edge at x = 30, running from top
    // to bottom.
    const CanvasSegment top = g.rectSide(r, 3);
    EXPECT_EQ(top.p1.x, 10);
    EXPECT_EQ(top.p2.x, 30);
    EXPECT_EQ(top.p2.y, 20);
    const CanvasSegment right = g.rectSide(r, 2);
    EXPECT_EQ(right.p1.x, 30);
    EXPECT_EQ(right.p1.y, 20);
    EXPECT_EQ(right.p2.y, 60);
    // An index outside 1 to 4 gives a segment whose two ends are unset points.
    const CanvasSegment none = g.rectSide(r, 7);
    EXPECT_TRUE(g.isPointUnset(none.p1));
    EXPECT_TRUE(g.isPointUnset(none.p2));
    const CanvasPoint c = g.rectCentre(r);
    EXPECT_EQ(c.x, 20);
    EXPECT_EQ(c.y, 40);
}

TEST_F(GeometryHelperTest, PointInRectIncludesItsBoundsWithTheTolerance) {
    const CanvasQuad r = rect(10, 20, 30, 60);
    EXPECT_TRUE(g.pointInRect(r, {20, 40}));
    EXPECT_TRUE(g.pointInRect(r, {10, 40}));
    EXPECT_TRUE(g.pointInRect(r, {30, 60}));
    // The bounds allow a tolerance that lies between 1e-8 and 1e-6.
    EXPECT_TRUE(g.pointInRect(r, {10 - 1e-8, 20 - 1e-8}));
    EXPECT_TRUE(g.pointInRect(r, {30 + 1e-8, 60 + 1e-8}));
    EXPECT_FALSE(g.pointInRect(r, {10 - 1e-6, 40}));
    EXPECT_FALSE(g.pointInRect(r, {20, 60 + 1e-6}));
}

TEST_F(GeometryHelperTest, PointNearIsStrict) {
    // Each axis must differ by strictly less than the reach. Even 15 − 1e-8 fails, so the
    // tolerance shrinks the reach.
    EXPECT_TRUE(g.pointNear({114, 203}, {100, 200}, 15));
    EXPECT_FALSE(g.pointNear({115, 203}, {100, 200}, 15));
    EXPECT_FALSE(g.pointNear({85, 200}, {100, 200}, 15));
    EXPECT_FALSE(g.pointNear({100, 215}, {100, 200}, 15));
    EXPECT_FALSE(g.pointNear({115 - 1e-8, 200}, {100, 200}, 15));
}

TEST_F(GeometryHelperTest, UnsetRectanglesAndPoints) {
    EXPECT_TRUE(g.isRectUnset(CanvasQuad()));
    // A rectangle that touches x = 0 or y = 0, within the same tolerance, counts as unset.
    EXPECT_TRUE(g.isRectUnset(rect(0, 20, 30, 60)));     // touches x = 0
    EXPECT_TRUE(g.isRectUnset(rect(10, 1e-8, 30, 60)));  // touches y = 0
    EXPECT_FALSE(g.isRectUnset(rect(10, 20, 30, 60)));
    EXPECT_TRUE(g.isPointUnset({1e-8, -1e-8}));
    EXPECT_FALSE(g.isPointUnset({0, 1e-6}));
}

TEST_F(GeometryHelperTest, RectsEqualCornerByCorner) {
    const CanvasQuad a = rect(10, 20, 30, 60);
    CanvasQuad b = a;
    b.corner4.x += 1e-8;
    EXPECT_TRUE(g.rectsEqual(a, b));
    b.corner4.y += 1e-6;
    EXPECT_FALSE(g.rectsEqual(a, b));
}

TEST_F(GeometryHelperTest, ScreenPolygonTruncatesTowardZero) {
    const CanvasQuad o{{12.9, -0.5}, {1.5, 99.99}, {-7.9, 3.2}, {4.0, -12.7}};
    std::array<int32_t, 8> polygon{};
    g.toScreenPolygon(o, polygon);
    // The corners come out in the order 1, 2, 4, 3, going around the quad, and each value is
    // truncated toward zero, so -0.5 gives 0 and -12.7 gives -12.
    const std::array<int32_t, 8> expected{12, 0, 1, 99, 4, -12, -7, 3};  // corners 1, 2, 4, 3
    EXPECT_EQ(polygon, expected);
    // Values beyond the int32 range saturate at its limits, and NaN becomes 0.
    const CanvasQuad wild{{1e12, -1e12}, {std::numeric_limits<double>::quiet_NaN(), 0}, {}, {}};
    g.toScreenPolygon(wild, polygon);
    EXPECT_EQ(polygon[0], std::numeric_limits<int32_t>::max());
    EXPECT_EQ(polygon[1], std::numeric_limits<int32_t>::min());
    EXPECT_EQ(polygon[2], 0);
}

}  // namespace
}  // namespace lumvex
