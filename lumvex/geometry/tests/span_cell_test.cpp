// Tests of spans, cells and the placement tests of GeometryHelper on designs laid out by DesignBuilder.
#include <gtest/gtest.h>

#include <cmath>

#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/geometry/testing/design_builder.h"

namespace lumvex {
namespace {

// Each test starts and ends with a reset of the shared designState, so elements laid out by one
// test never reach another. Element numbers count from 1 in order of addition: a frame adds four
// sides (1 and 2 end the horizontal spans, 3 and 4 the vertical ones), so the first bar after one
// frame is 5.
class SpanCellTest : public ::testing::Test {
  protected:
    void SetUp() override { resetDesignState(); }
    void TearDown() override { resetDesignState(); }
    // Maps a 1-based element number to index n - 1; vector::at throws std::out_of_range on a
    // number past the end, which fails the test instead of reading past the list.
    static const DesignElement& at(int n) {
        return designState.designElements.at(static_cast<size_t>(n - 1));
    }
    // Fills only position and neighbour kind, enough to drive crossingEdge and the span helpers
    // without a laid-out design; every other field keeps its default.
    static EndJoint joint(double position, ElementKind kind) {
        EndJoint j;
        j.position = position;
        j.neighbourKind = kind;
        return j;
    }
    // b writes elements into the global designState and g reads it back, so the two share state
    // through it rather than through each other.
    DesignBuilder b;
    GeometryHelper g;
    // Expected offsets of a crossing's edge from its position at zoom 1, as crossingEdge returns
    // them: full for frame-like kinds, half for bars. For example, the cell edge beside a frame
    // side at 20 lies at 20 + 50/7 ≈ 27.14.
    const double full = 50.0 / 7.0;
    const double half = 25.0 / 7.0;
};

TEST_F(SpanCellTest, SpanOfAnUndividedFrame) {
    // With no elements there is no crossing on either side, which spanIsOpen reports as open.
    EXPECT_TRUE(g.spanIsOpen(g.findSpan({300, 100}, 1)));  // empty design

    // A frame touching the canvas axis finds both sides, but an end at position 0 counts as open.
    b.addFrame(kCasementWindowFrame, {0, 0}, {700, 350});
    // Orientation 1 looks along x for the left and right crossings, orientation 2 along y for the
    // top and bottom ones.
    Span s = g.findSpan({300, 100}, 1);
    EXPECT_EQ(s.end1.neighbour, 1);
    EXPECT_EQ(s.end1.position, 0);
    EXPECT_EQ(s.end2.neighbour, 2);
    EXPECT_EQ(s.end2.position, 700);
    // Both ends have a neighbour, yet the span is open, so spanIsOpen tests more than neighbour 0.
    EXPECT_TRUE(g.spanIsOpen(s));

    // After the reset the new frame's sides are numbered from 1 again, as the expectations below
    // show.
    resetDesignState();
    DesignBuilder other;
    other.addFrame(kCasementWindowFrame, {20, 20}, {700, 350});
    s = g.findSpan({300, 100}, 1);
    EXPECT_FALSE(g.spanIsOpen(s));
    EXPECT_EQ(s.end1.neighbour, 1);
    EXPECT_EQ(s.end1.position, 20);
    EXPECT_EQ(s.end1.neighbourKind, kCasementWindowFrame);
    EXPECT_EQ(s.end1.neighbourUnit, 1);
    EXPECT_EQ(s.end1.spare, 0);
    EXPECT_EQ(s.end2.position, 700);
    // Vertically the same point is bounded by the top side (3) at y = 20 and the bottom side (4)
    // at y = 350.
    s = g.findSpan({300, 100}, 2);
    EXPECT_EQ(s.end1.neighbour, 3);
    EXPECT_EQ(s.end1.position, 20);
    EXPECT_EQ(s.end2.neighbour, 4);
    EXPECT_EQ(s.end2.position, 350);
}

// Every case must give neighbour 0 at both ends. A point lying on a crossing, or within 5e-8 of
// one, has no crossing strictly on either side; NaN and infinite coordinates find none at all.
TEST_F(SpanCellTest, OpenSpans) {
    b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
    b.addBar(kBar, kVertical, {300, 100});
    struct Case {
        CanvasPoint p;
        int orientation;
        const char* why;
    } cases[] = {
        {{900, 100}, 1, "outside every frame"},
        {{900, 100}, 2, "outside every frame"},
        {{20, 100}, 1, "on the first crossing"},
        {{720, 100}, 1, "on the last crossing"},
        {{300, 100}, 1, "on the bar's centre line"},
        {{300 + 5e-8, 100}, 1, "on the bar's centre line within the tolerance"},
        {{100, 370}, 2, "on the bottom side's line"},
        {{std::nan(""), 100}, 1, "a coordinate that is not a number"},
        {{100, HUGE_VAL}, 2, "an infinite coordinate"},
    };
    // SCOPED_TRACE adds the case's text to any failure inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Span s = g.findSpan(c.p, c.orientation);
        EXPECT_EQ(s.end1.neighbour, 0);
        EXPECT_EQ(s.end2.neighbour, 0);
        EXPECT_TRUE(g.spanIsOpen(s));
    }
    // Across the bar's line the span is closed: the bar does not cross a line along itself.
    const Span along = g.findSpan({300, 100}, 2);
    EXPECT_EQ(along.end1.neighbour, 3);
    EXPECT_EQ(along.end2.neighbour, 4);
}

// Two frames take elements 1 to 8, so the bars are 9 and 10; each bar takes the unit number of the
// frame around it.
TEST_F(SpanCellTest, TwoWindowsSideBySideStayApart) {
    b.addFrame(kCasementWindowFrame, {20, 20}, {400, 370});
    b.addFrame(kCasementWindowFrame, {440, 20}, {820, 370});
    b.addBar(kBar, kVertical, {200, 100});  // 9, unit 1
    b.addBar(kBar, kVertical, {600, 100});  // 10, unit 2
    // ASSERT stops the test at once, since the neighbourUnit checks below depend on these unit
    // numbers.
    ASSERT_EQ(at(9).unitNumber, 1);
    ASSERT_EQ(at(10).unitNumber, 2);
    // Between the windows the nearest crossings are the two bars, of different units.
    EXPECT_TRUE(g.spanIsOpen(g.findSpan({420, 100}, 1)));
    // Inside the second window the first window's bar lies beyond its left side.
    const Span s = g.findSpan({500, 100}, 1);
    // The nearest crossing to the left is the second frame's left side (5), not bar 9 further out
    // at x = 200.
    EXPECT_EQ(s.end1.neighbour, 5);
    EXPECT_EQ(s.end2.neighbour, 10);
    EXPECT_EQ(s.end2.neighbourUnit, 2);
}

// crossingEdge gives the edge of a crossing's profile facing side 1 (position plus offset) or side
// 2 (position minus offset). Frames and frame bars offset by full, bars by half, casement division
// lines and sliding seams by nothing, and sliding division lines by half with the signs reversed.
TEST_F(SpanCellTest, CrossingEdgeByKind) {
    struct Case {
        ElementKind kind;
        double position;
        double before;  // side 1
        double after;   // side 2
    } cases[] = {
        {kCasementWindowFrame, 20, 20 + full, 20 - full},
        {kFixedSideFrameBar, 20, 20 + full, 20 - full},
        {kBar, 300, 300 + half, 300 - half},
        {kBarWithFixedUpperRail, 300, 300 + half, 300 - half},
        {kBarWithFixedLowerRail, 300, 300 + half, 300 - half},
        {kCasementDivisionLine, 300, 300, 300},
        {kSlidingSeam, 300, 300, 300},
        {kSlidingDivisionLine, 300, 300 - half, 300 + half},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The 1e-12 tolerance absorbs rounding, since 50/7 and 25/7 are not exact in binary.
        EXPECT_NEAR(g.crossingEdge(joint(c.position, c.kind), 1), c.before, 1e-12);
        EXPECT_NEAR(g.crossingEdge(joint(c.position, c.kind), 2), c.after, 1e-12);
    }
    // At zoom 2 the frame offset doubles from 50/7 to 100/7; TearDown resets the zoom afterwards.
    designState.designZoom = 2.0;  // the profile width follows the zoom
    EXPECT_NEAR(g.crossingEdge(joint(20, kCasementWindowFrame), 1), 20 + 100.0 / 7.0, 1e-12);
}

// The span is built by hand: a sliding frame side at 20 and a sliding division line at 370.
// spanLine joins the two crossing positions through the point, newBarCentreLine trims it to the
// crossing edges, and newBarCorners widens that into a bar rectangle half on each side of the
// line.
TEST_F(SpanCellTest, NewBarLinesAndCorners) {
    const Span span{joint(20, kSlidingWindowFrame), joint(370, kSlidingDivisionLine)};
    CanvasSegment s = g.spanLine(span, {100, 200}, 1);
    EXPECT_EQ(s.p1.x, 20);
    EXPECT_EQ(s.p2.x, 370);
    EXPECT_EQ(s.p1.y, 200);
    EXPECT_EQ(s.p2.y, 200);
    s = g.newBarCentreLine(span, {100, 200}, 1);
    EXPECT_NEAR(s.p1.x, 20 + full, 1e-12);
    // The end at the sliding division line moves to 370 + half, past its position, following that
    // kind's reversed sign.
    EXPECT_NEAR(s.p2.x, 370 + half, 1e-12);
    EXPECT_EQ(s.p1.y, 200);
    s = g.newBarCorners(span, {100, 200}, 1);
    EXPECT_NEAR(s.p1.x, 20 + full, 1e-12);
    EXPECT_NEAR(s.p1.y, 200 - half, 1e-12);
    EXPECT_NEAR(s.p2.x, 370 + half, 1e-12);
    EXPECT_NEAR(s.p2.y, 200 + half, 1e-12);

    // Orientation 2 runs vertically through x = 100, from y = 20 to y = 370.
    s = g.spanLine(span, {100, 200}, 2);
    EXPECT_EQ(s.p1.x, 100);
    EXPECT_EQ(s.p1.y, 20);
    EXPECT_EQ(s.p2.y, 370);
    s = g.newBarCentreLine(span, {100, 200}, 2);
    EXPECT_EQ(s.p2.x, 100);
    EXPECT_NEAR(s.p1.y, 20 + full, 1e-12);
    s = g.newBarCorners(span, {100, 200}, 2);
    EXPECT_NEAR(s.p1.x, 100 - half, 1e-12);
    EXPECT_NEAR(s.p2.x, 100 + half, 1e-12);
    EXPECT_NEAR(s.p2.y, 370 + half, 1e-12);
}

// The mullion (5) stands at x = 300. The transom (6) is added at a point left of it, so it bounds
// only the left cells; the right cell at (500, 100) reaches from the top side to the bottom side.
TEST_F(SpanCellTest, CellsOfAFrameWithAMullionAndATransom) {
    b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
    b.addBar(kBar, kVertical, {300, 100});    // 5
    b.addBar(kBar, kHorizontal, {100, 200});  // 6, left of the mullion

    CanvasQuad rect;
    CellCrossings crossings;
    // The return value is the clear opening between crossing edges; rect receives the rectangle of
    // the crossing positions, and crossings the horizontal and vertical spans.
    CanvasQuad cell = g.cellRectAt({500, 100}, &rect, &crossings);
    EXPECT_NEAR(cell.corner1.x, 300 + half, 1e-12);
    EXPECT_NEAR(cell.corner1.y, 20 + full, 1e-12);
    EXPECT_NEAR(cell.corner4.x, 720 - full, 1e-12);
    EXPECT_NEAR(cell.corner4.y, 370 - full, 1e-12);
    // The corners run corner1 = left top, corner2 = left bottom, corner3 = right top, corner4 =
    // right bottom.
    EXPECT_EQ(cell.corner2.x, cell.corner1.x);
    EXPECT_EQ(cell.corner2.y, cell.corner4.y);
    EXPECT_EQ(cell.corner3.x, cell.corner4.x);
    EXPECT_EQ(cell.corner3.y, cell.corner1.y);
    EXPECT_TRUE(g.rectsEqual(rect, g.rectFromCorners({{300, 20}, {720, 370}})));
    EXPECT_EQ(crossings.horizontal.end1.neighbour, 5);
    EXPECT_EQ(crossings.horizontal.end2.neighbour, 2);
    EXPECT_EQ(crossings.vertical.end1.neighbour, 3);
    EXPECT_EQ(crossings.vertical.end2.neighbour, 4);

    // Left of the mullion and below the transom.
    cell = g.cellRectAt({100, 300}, &rect);
    EXPECT_NEAR(cell.corner1.x, 20 + full, 1e-12);
    EXPECT_NEAR(cell.corner1.y, 200 + half, 1e-12);
    EXPECT_NEAR(cell.corner4.x, 300 - half, 1e-12);
    EXPECT_TRUE(g.rectsEqual(rect, g.rectFromCorners({{20, 200}, {300, 370}})));
    EXPECT_FALSE(g.isRectUnset(g.cellRectAt({100, 100})));  // no outputs wanted
}

// The frame's left side at x = 0 makes the horizontal span open. The cell comes back unset with
// zeros, rect keeps whatever it held, and crossings is still filled.
TEST_F(SpanCellTest, OpenCellLeavesTheRectangleAloneButGivesTheCrossings) {
    b.addFrame(kCasementWindowFrame, {0, 20}, {700, 350});  // its left side lies on x = 0
    // Any write to rect would change it away from these arbitrary corners.
    const CanvasQuad sentinel = g.rectFromCorners({{1, 2}, {3, 4}});
    CanvasQuad rect = sentinel;
    CellCrossings crossings;
    const CanvasQuad cell = g.cellRectAt({300, 100}, &rect, &crossings);
    EXPECT_TRUE(g.isRectUnset(cell));
    EXPECT_EQ(cell.corner4.x, 0);
    EXPECT_TRUE(g.rectsEqual(rect, sentinel));
    EXPECT_TRUE(g.spanIsOpen(crossings.horizontal));
    EXPECT_EQ(crossings.horizontal.end2.neighbour, 2);
    EXPECT_EQ(crossings.vertical.end1.neighbour, 3);
    EXPECT_EQ(crossings.vertical.end2.neighbour, 4);
}

// Along y = 100 the seam (200) and the division line (370) split the frame into three cells. The
// seam has no width; the division line reaches past its position into both neighbouring cells, so
// the middle and right cells overlap by 2 × half.
TEST_F(SpanCellTest, SlidingFrameWithDivisionLineAndSeam) {
    b.addFrame(kSlidingWindowFrame, {20, 20}, {720, 370});
    b.addBar(kSlidingDivisionLine, kVertical, {370, 100});  // 5
    b.addBar(kSlidingSeam, kVertical, {200, 100});          // 6, left of the division line
    struct Case {
        CanvasPoint p;
        double left, right;
        int leftNeighbour, rightNeighbour;
    } cases[] = {
        {{100, 100}, 20 + full, 200, 1, 6},
        {{300, 100}, 200, 370 + half, 6, 5},  // the sashes overlap across a sliding division line
        {{500, 100}, 370 - half, 720 - full, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p.x);
        CellCrossings crossings;
        const CanvasQuad cell = g.cellRectAt(c.p, nullptr, &crossings);
        EXPECT_NEAR(cell.corner1.x, c.left, 1e-12);
        EXPECT_NEAR(cell.corner4.x, c.right, 1e-12);
        EXPECT_EQ(crossings.horizontal.end1.neighbour, c.leftNeighbour);
        EXPECT_EQ(crossings.horizontal.end2.neighbour, c.rightNeighbour);
        // cellBoundedBy is true when any end of either span has one of the given kinds; each cell
        // here touches the seam or the division line.
        EXPECT_TRUE(g.cellBoundedBy(crossings, kSlidingDivisionLine, kSlidingSeam));
        EXPECT_FALSE(g.cellBoundedBy(crossings, kCasementDivisionLine));
        EXPECT_TRUE(g.frameKindIsOneOf(c.p, kSlidingWindowFrame, kSlidingDoorFrame));
    }
    CellCrossings crossings;
    g.cellRectAt({100, 100}, nullptr, &crossings);
    // The left cell is bounded by frame sides and the seam only, so the division line alone does
    // not match.
    EXPECT_FALSE(g.cellBoundedBy(crossings, kSlidingDivisionLine));
    EXPECT_TRUE(g.cellBoundedBy(crossings, kSlidingDivisionLine, kSlidingSeam));
    EXPECT_TRUE(g.cellBoundedBy(crossings, kSlidingWindowFrame));
    // The crossings of an open cell carry kind 0, which a test with one kind (b = 0) matches.
    g.cellRectAt({900, 100}, nullptr, &crossings);
    EXPECT_TRUE(g.cellBoundedBy(crossings, kCasementDivisionLine));
    EXPECT_FALSE(g.cellBoundedBy(crossings, kCasementDivisionLine, kSlidingSeam));
}

// frameKindIsOneOf takes the first frame whose interior strictly holds the point. A point on a
// frame's edge, outside every frame or in an empty design gives false.
TEST_F(SpanCellTest, FrameKindIsOneOf) {
    EXPECT_FALSE(g.frameKindIsOneOf({100, 100}, kCasementWindowFrame));  // empty design
    b.addFrame(kCasementWindowFrame, {20, 20}, {420, 370});
    b.addFrame(kSlidingDoorFrame, {420, 20}, {820, 370});
    EXPECT_TRUE(g.frameKindIsOneOf({100, 100}, kCasementWindowFrame));
    EXPECT_FALSE(g.frameKindIsOneOf({100, 100}, kSlidingWindowFrame, kSlidingDoorFrame));
    EXPECT_TRUE(g.frameKindIsOneOf({600, 100}, kSlidingWindowFrame, kSlidingDoorFrame));
    EXPECT_FALSE(g.frameKindIsOneOf({20, 100}, kCasementWindowFrame));  // on the edge
    EXPECT_FALSE(g.frameKindIsOneOf({100, 370}, kCasementWindowFrame));
    EXPECT_FALSE(g.frameKindIsOneOf({900, 100}, kCasementWindowFrame));
    // The first frame holding the point decides, whatever the kind of later ones.
    b.addFrame(kSlidingWindowFrame, {10, 10}, {830, 380});
    // The enclosing sliding frame is added later, so the casement frame still decides and the
    // answer stays false.
    EXPECT_FALSE(g.frameKindIsOneOf({100, 100}, kSlidingWindowFrame));
}

// sashAlreadyThere matches a pane's rectangle exactly, not the frame's or a free cell's.
// barAlreadyThere is true for a segment on an existing bar (within 5e-8, not 1e-6) or lying wholly
// inside a pane's rectangle, bounds included.
TEST_F(SpanCellTest, SashAndBarAlreadyThere) {
    EXPECT_FALSE(g.barAlreadyThere({{300, 20}, {300, 370}}));  // empty design
    b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
    b.addBar(kBar, kVertical, {300, 100});
    b.addPane(kCasementFixedPane, {500, 100});
    const CanvasQuad paneRect = g.rectFromCorners({{300, 20}, {720, 370}});
    EXPECT_TRUE(g.sashAlreadyThere(paneRect));
    EXPECT_FALSE(g.sashAlreadyThere(g.rectFromCorners({{20, 20}, {300, 370}})));
    EXPECT_FALSE(g.sashAlreadyThere(g.rectFromCorners({{20, 20}, {720, 370}})));  // the frame's own

    EXPECT_TRUE(g.barAlreadyThere({{300, 20}, {300, 370}}));
    EXPECT_TRUE(g.barAlreadyThere({{300 + 5e-8, 20}, {300, 370 - 5e-8}}));
    EXPECT_FALSE(g.barAlreadyThere({{300 - 1e-6, 20}, {300, 370}}));
    EXPECT_TRUE(g.barAlreadyThere({{500, 20}, {500, 370}}));  // inside the pane, bounds included
    EXPECT_TRUE(g.barAlreadyThere({{300, 200}, {720, 200}}));
    EXPECT_FALSE(g.barAlreadyThere({{100, 20}, {100, 370}}));   // the free cell
    EXPECT_FALSE(g.barAlreadyThere({{200, 200}, {720, 200}}));  // reaches out of the pane

    // Element 6 is the pane, after the four frame sides and bar 5. A segment matches it only while
    // both ends stay inside its rectangle; y = 10 lies above it.
    const DesignElement& pane = at(6);
    EXPECT_TRUE(g.segmentMatchesElement({{400, 100}, {400, 200}}, pane));
    EXPECT_FALSE(g.segmentMatchesElement({{400, 10}, {400, 200}}, pane));
    EXPECT_FALSE(g.segmentMatchesElement({{500, 20}, {500, 370}}, at(5)));  // a bar has no rectangle test
}

}  // namespace
}  // namespace lumvex
