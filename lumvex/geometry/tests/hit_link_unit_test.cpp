// Tests of the hit tests, end-joint links and window units of GeometryHelper.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/geometry/testing/design_builder.h"

namespace lumvex {
namespace {

class HitLinkUnitTest : public ::testing::Test {
  protected:
    void SetUp() override { resetDesignState(); }
    void TearDown() override { resetDesignState(); }
    static DesignElement& at(int n) { return designState.designElements.at(static_cast<size_t>(n - 1)); }
    DesignBuilder b;
    GeometryHelper g;
};

TEST_F(HitLinkUnitTest, PointInPolygonEvenOddEdges) {
    const std::array<int32_t, 8> square{0, 0, 0, 10, 10, 10, 10, 0};
    struct Case {
        int32_t x, y;
        bool inside;
    } cases[] = {
        {0, 5, true}, {10, 5, false}, {5, 0, true},   {5, 10, false}, {5, 5, true},
        {0, 0, true}, {-1, 5, false}, {5, -1, false}, {11, 5, false}, {9, 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(g.pointInPolygon(square, c.x, c.y), c.inside);
    }
    // A mitred frame side (a trapezoid) and a degenerate polygon.
    const std::array<int32_t, 8> trapezoid{0, 0, 0, 100, 10, 90, 10, 10};
    EXPECT_TRUE(g.pointInPolygon(trapezoid, 5, 50));
    EXPECT_FALSE(g.pointInPolygon(trapezoid, 8, 5));
    EXPECT_FALSE(g.pointInPolygon(std::array<int32_t, 8>{}, 0, 0));
    EXPECT_FALSE(g.pointInPolygon(std::vector<int32_t>{}, 0, 0));
}

TEST_F(HitLinkUnitTest, PickTopElement) {
    EXPECT_EQ(g.pickTopElement({100, 100}), 0);
    b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
    b.addBar(kBar, kVertical, {300, 100});
    EXPECT_EQ(g.pickTopElement({21.9, 100}), 1);  // truncated to (21, 100), on the left side
    EXPECT_EQ(g.pickTopElement({300, 100}), 5);
    EXPECT_EQ(g.pickTopElement({100, 100}), 0);  // the open cell
    // A pane in the right cell: its left side lies just right of the mullion.
    b.addPane(kCasementFixedPane, {500, 100});
    EXPECT_EQ(g.pickTopElement({305, 100}), 6);
    EXPECT_EQ(g.pickTopElement({299, 100}), 5);
    // Of two overlapping elements the later one is picked.
    at(2).screenPolygon = at(5).screenPolygon;
    EXPECT_EQ(g.pickTopElement({299, 100}), 5);
    at(5).screenPolygon = {};
    EXPECT_EQ(g.pickTopElement({299, 100}), 2);
}

TEST_F(HitLinkUnitTest, FrameCornerAt) {
    EXPECT_TRUE(g.isPointUnset(g.frameCornerAt({20, 20})));
    b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
    EXPECT_TRUE(g.isPointUnset(g.frameCornerAt({35, 23})));  // 15 units off in x
    CanvasPoint c = g.frameCornerAt({34, 23});
    EXPECT_EQ(c.x, 20);
    EXPECT_EQ(c.y, 20);
    c = g.frameCornerAt({710, 380});
    EXPECT_EQ(c.x, 720);
    EXPECT_EQ(c.y, 370);
    designState.designZoom = 3.0;  // the reach does not follow the zoom
    EXPECT_EQ(g.frameCornerAt({34, 23}).x, 20);
    EXPECT_TRUE(g.isPointUnset(g.frameCornerAt({35, 23})));
    b.addBar(kBar, kVertical, {300, 100});  // bars, whose rectangles are all 0, offer no corners
    EXPECT_TRUE(g.isPointUnset(g.frameCornerAt({5, 5})));
}

TEST_F(HitLinkUnitTest, LinkEndJointsOfSashAndFrame) {
    b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
    b.addSash(kInwardCasementSash, {100, 100});  // 5-8
    for (DesignElement& e : designState.designElements) {
        e.endJoints = EndJointPair();
        e.number = 0;  // the links name positions, whatever the numbers say
    }
    g.linkEndJoints();
    const int end1[] = {3, 3, 1, 1, 7, 7, 5, 5};
    const int end2[] = {4, 4, 2, 2, 8, 8, 6, 6};
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(at(n).endJoints.end1.neighbour, end1[n - 1]);
        EXPECT_EQ(at(n).endJoints.end2.neighbour, end2[n - 1]);
    }
}

TEST_F(HitLinkUnitTest, LinkEndJointsMeetsThroughLengthBarsOnly) {
    b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
    b.addBar(kBar, kVertical, {300, 100});  // 5: (300, 20)-(300, 370)
    // The top side as if cut at the bar: it now ends where the bar starts.
    at(3).centreLine.p2.x = 300;
    at(3).endJoints.end2.neighbour = 77;
    g.linkEndJoints();
    EXPECT_EQ(at(3).endJoints.end2.neighbour, 77);  // an ordinary bar is no partner; the end keeps its number
    EXPECT_EQ(at(3).endJoints.end1.neighbour, 1);
    at(5).links.throughLength = 1;
    g.linkEndJoints();
    EXPECT_EQ(at(3).endJoints.end2.neighbour, 5);
    EXPECT_EQ(at(5).endJoints.end1.neighbour, 3);  // the bar's own end joints are not written
    // A through-length bar of another unit is no partner.
    at(3).endJoints.end2.neighbour = 77;
    at(5).unitNumber = 2;
    g.linkEndJoints();
    EXPECT_EQ(at(3).endJoints.end2.neighbour, 77);
}

TEST_F(HitLinkUnitTest, TwoFramesSideBySideGetTwoUnits) {
    b.addFrame(kCasementWindowFrame, {420, 20}, {820, 370});
    b.addFrame(kCasementWindowFrame, {20, 20}, {420, 370});
    b.addBar(kBar, kHorizontal, {200, 200});     // 9, in the second frame drawn
    b.addSash(kInwardCasementSash, {600, 100});  // 10-13, in the first frame drawn
    for (DesignElement& e : designState.designElements) e.unitNumber = 0;
    g.numberWindowUnits();
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(at(n).unitNumber, 1);
    for (int n = 5; n <= 9; ++n) EXPECT_EQ(at(n).unitNumber, 2);
    for (int n = 10; n <= 13; ++n) EXPECT_EQ(at(n).unitNumber, 1);
    // Corner posts and splice strips keep theirs.
    DesignElement post;
    post.kind = kCornerPost;
    post.unitNumber = 9;
    post.centreLine = {{100, 100}, {100, 200}};
    designState.designElements.push_back(post);
    g.numberWindowUnits();
    EXPECT_EQ(at(14).unitNumber, 9);
}

TEST_F(HitLinkUnitTest, FixedSideFrameBarTakesAnotherUnitNumber) {
    b.addFrame(kSlidingWindowFrame, {20, 20}, {720, 370});
    b.addBar(kBarWithFixedUpperRail, kHorizontal, {300, 100});  // turns the top side into 1.8
    b.addFrame(kCasementWindowFrame, {800, 20}, {1100, 370});
    b.addBar(kBar, kVertical, {950, 100});
    ASSERT_EQ(at(3).kind, kFixedSideFrameBar);
    g.numberWindowUnits();
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(at(n).unitNumber, 2);  // the frame consumed two numbers
    for (int n = 6; n <= 10; ++n) EXPECT_EQ(at(n).unitNumber, 3);
    // Its bar still closes between sides of one unit.
    EXPECT_FALSE(g.spanIsOpen(g.findSpan({300, 200}, 2)));
}

TEST_F(HitLinkUnitTest, RemoveDuplicateRects) {
    b.addFrame(kSlidingWindowFrame, {20, 20}, {720, 370});
    b.addBar(kBarWithFixedUpperRail, kHorizontal, {300, 100});
    b.addBar(kSlidingDivisionLine, kVertical, {300, 200});
    b.addBar(kSlidingDivisionLine, kVertical, {500, 200});
    b.addSash(kSlidingSash, {100, 300});
    std::vector<DesignElement> list = designState.designElements;
    g.removeDuplicateRects(list);
    // left side (1.1), top side (1.8), the 2.5 bar, one 2.9 line, one sash side.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].number, 1);
    EXPECT_EQ(list[1].number, 3);
    EXPECT_EQ(list[2].number, 5);
    EXPECT_EQ(list[3].number, 6);
    EXPECT_EQ(list[4].number, 8);
    EXPECT_EQ(designState.designElements.size(), 11u);  // the design itself is not touched
}

}  // namespace
}  // namespace lumvex
