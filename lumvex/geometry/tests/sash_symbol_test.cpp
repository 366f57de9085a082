// Tests of the symbol size and the casement and sliding opening symbols.
#include "lumvex/geometry/sash_symbol.h"

#include <gtest/gtest.h>

#include "lumvex/geometry/geometry_helper.h"

namespace lumvex {
namespace {

// rect fills corners in the order (x1, y1), (x1, y2), (x2, y1), (x2, y2). isZero detects an unused
// symbol segment, which is left with all-zero coordinates.
class SashSymbolTest : public ::testing::Test {
  protected:
    void SetUp() override { resetDesignState(); }
    void TearDown() override { resetDesignState(); }
    static CanvasQuad rect(double x1, double y1, double x2, double y2) {
        return {{x1, y1}, {x1, y2}, {x2, y1}, {x2, y2}};
    }
    static void expectSegment(const CanvasSegment& s, double x1, double y1, double x2, double y2) {
        EXPECT_NEAR(s.p1.x, x1, 1e-12);
        EXPECT_NEAR(s.p1.y, y1, 1e-12);
        EXPECT_NEAR(s.p2.x, x2, 1e-12);
        EXPECT_NEAR(s.p2.y, y2, 1e-12);
    }
    static bool isZero(const CanvasSegment& s) {
        return s.p1.x == 0 && s.p1.y == 0 && s.p2.x == 0 && s.p2.y == 0;
    }
    GeometryHelper g;
};

// Sizes come back truncated toward zero. A 30/7-unit cell gives (30 - 40) / 7 ≈ -1.43, hence -1,
// and at zoom 1.44 the 10.28 cap truncates to 10.
TEST_F(SashSymbolTest, SymbolSize) {
    EXPECT_EQ(g.symbolSize(rect(10, 10, 110, 60)), 7);             // 700 x 350 mm: 44 capped to 50/7
    EXPECT_EQ(g.symbolSize(rect(10, 10, 16, 60)), 0);              // 42 mm: (6 - 40/7) = 0.28
    EXPECT_EQ(g.symbolSize(rect(10, 10, 10 + 30.0 / 7, 60)), -1);  // 30 mm: (30 - 40) / 7
    designState.designZoom = 1.44;                                 // 50 mm = 10.28 units
    EXPECT_EQ(g.symbolSize(rect(10, 10, 110, 60)), 10);
}

// The apex of the casement V marks the side named by the direction: 1 puts it at the left middle
// (10, 50), 2 at the right middle, 3 at the top middle and 4 at the bottom middle. Segment3 stays
// zero for directions 1, 2 and 5.
TEST_F(SashSymbolTest, CasementSymbols) {
    const CanvasQuad r = rect(10, 20, 110, 80);
    SymbolSegments s = g.openingSymbol(r, 1, 0);
    expectSegment(s.segment1, 110, 20, 10, 50);
    expectSegment(s.segment2, 10, 50, 110, 80);
    EXPECT_TRUE(isZero(s.segment3) && isZero(s.segment4) && isZero(s.segment5));

    // With tilt, the second V goes into segments 4 and 5 with its apex at the bottom middle (60,
    // 80), the same shape that direction 4 draws in segments 1 and 2.
    s = g.openingSymbol(r, 2, 1);  // tilt-and-turn adds the bottom-hinged V
    expectSegment(s.segment1, 10, 20, 110, 50);
    expectSegment(s.segment2, 110, 50, 10, 80);
    EXPECT_TRUE(isZero(s.segment3));
    expectSegment(s.segment4, 10, 20, 60, 80);
    expectSegment(s.segment5, 60, 80, 110, 20);

    s = g.openingSymbol(r, 3, 1);  // the tilt flag counts only with directions 1 and 2
    expectSegment(s.segment1, 10, 80, 60, 20);
    expectSegment(s.segment2, 60, 20, 110, 80);
    EXPECT_TRUE(isZero(s.segment4) && isZero(s.segment5));

    s = g.openingSymbol(r, 4, 0);
    expectSegment(s.segment1, 10, 20, 60, 80);
    expectSegment(s.segment2, 60, 80, 110, 20);

    // Direction 5 draws nothing, even with the tilt flag set.
    s = g.openingSymbol(r, 5, 1);
    EXPECT_TRUE(isZero(s.segment1) && isZero(s.segment2) && isZero(s.segment3) && isZero(s.segment4) &&
                isZero(s.segment5));
}

// Direction 0 draws the fixed-pane mark: a diagonal from (53, 57) to (67, 43), which is the centre
// offset by s = 7 each way, plus two more strokes offset from it by combinations of 10/7 and 50/7.
TEST_F(SashSymbolTest, FixedPaneDiagonals) {
    const CanvasQuad r = rect(10, 20, 110, 80);  // centre (60, 50), s = 7
    const double g10 = 10.0 / 7, g50 = 50.0 / 7;
    const SymbolSegments s = g.openingSymbol(r, 0, 0);
    expectSegment(s.segment1, 53, 57, 67, 43);
    expectSegment(s.segment2, 53 - g10, 57 - g50, 67 - g50, 43 - g10);
    expectSegment(s.segment3, 53 + g50, 57 + g10, 67 + g10, 43 + g50);
    EXPECT_TRUE(isZero(s.segment4) && isZero(s.segment5));

    // slidingSymbol with direction 0 must give exactly the same segments, so exact equality
    // replaces the tolerance here.
    const SymbolSegments same = SashSymbol().slidingSymbol(r, 0);
    for (auto member : {&SymbolSegments::segment1, &SymbolSegments::segment2, &SymbolSegments::segment3,
                        &SymbolSegments::segment4, &SymbolSegments::segment5}) {
        const CanvasSegment& a = s.*member;
        const CanvasSegment& b = same.*member;
        EXPECT_TRUE(a.p1.x == b.p1.x && a.p1.y == b.p1.y && a.p2.x == b.p2.x && a.p2.y == b.p2.y);
    }
}

// Sliding arrows share one horizontal shaft through the centre at y 50, extended 60/7 beyond s at
// each end. Direction 1 hangs its barb from the right end and direction 2 from the left end.
TEST_F(SashSymbolTest, SlidingSymbols) {
    const CanvasQuad r = rect(10, 20, 110, 80);  // centre (60, 50), s = 7
    const double g5 = 5.0 / 7, g50 = 50.0 / 7, g60 = 60.0 / 7;
    const SashSymbol symbols;
    SymbolSegments s = symbols.slidingSymbol(r, 1);
    expectSegment(s.segment1, 53 - g60, 50, 67 + g60, 50);
    expectSegment(s.segment2, 67 + g60, 50, 67 - g50, 43 - g5);
    EXPECT_TRUE(isZero(s.segment3));

    s = symbols.slidingSymbol(r, 2);
    expectSegment(s.segment1, 53 - g60, 50, 67 + g60, 50);
    expectSegment(s.segment2, 53 - g60, 50, 67 - g50, 43 - g5);  // same end as the right-hand barb

    s = symbols.slidingSymbol(r, 3);
    expectSegment(s.segment1, 53 - g60, 50, 67 + g60, 50);
    // Direction 3 adds a vertical shaft through x 60 and leaves segments 3-5 unused.
    expectSegment(s.segment2, 60, 43 - g60, 60, 57 + g60);
    EXPECT_TRUE(isZero(s.segment3) && isZero(s.segment4) && isZero(s.segment5));

    s = symbols.slidingSymbol(r, 4);
    // Direction 4 draws neither shaft.
    EXPECT_TRUE(isZero(s.segment1) && isZero(s.segment2));
}

}  // namespace
}  // namespace lumvex
