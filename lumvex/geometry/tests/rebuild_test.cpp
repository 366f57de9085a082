// Tests of the rebuild after a structural edit: renumbering, bar geometry, refitting and frame links.
#include <gtest/gtest.h>

#include <vector>

#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/geometry/joint_rules.h"
#include "lumvex/geometry/sash_symbol.h"
#include "lumvex/geometry/testing/design_builder.h"

namespace lumvex {
namespace {

// Points are compared within 1e-9 because the rebuild recomputes coordinates through fractions
// such as 50/7.
void expectSamePoint(const CanvasPoint& a, const CanvasPoint& b) {
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
}
void expectSameSegment(const CanvasSegment& a, const CanvasSegment& b) {
    expectSamePoint(a.p1, b.p1);
    expectSamePoint(a.p2, b.p2);
}
// Corners are compared slot by slot, so a quad with the same points in another order fails.
void expectSameQuad(const CanvasQuad& a, const CanvasQuad& b) {
    expectSamePoint(a.corner1, b.corner1);
    expectSamePoint(a.corner2, b.corner2);
    expectSamePoint(a.corner3, b.corner3);
    expectSamePoint(a.corner4, b.corner4);
}
void expectSameSymbol(const SymbolSegments& a, const SymbolSegments& b) {
    expectSameSegment(a.segment1, b.segment1);
    expectSameSegment(a.segment2, b.segment2);
    expectSameSegment(a.segment3, b.segment3);
    expectSameSegment(a.segment4, b.segment4);
    expectSameSegment(a.segment5, b.segment5);
}
// The geometry that the rebuild writes.
void expectSameGeometry(const DesignElement& a, const DesignElement& b) {
    // Numbers, kinds, sides, codes, screen polygons and joint neighbours must match exactly. Only
    // drawn length and points get the 1e-9 tolerance, and of each end joint only the neighbour is
    // compared.
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.unitNumber, b.unitNumber);
    EXPECT_EQ(a.orientation, b.orientation);
    EXPECT_EQ(a.profile.side, b.profile.side);
    EXPECT_EQ(a.profile.code, b.profile.code);
    EXPECT_NEAR(a.profile.drawnLength, b.profile.drawnLength, 1e-9);
    expectSameSegment(a.centreLine, b.centreLine);
    expectSameQuad(a.rect, b.rect);
    expectSameQuad(a.outline, b.outline);
    EXPECT_EQ(a.screenPolygon, b.screenPolygon);
    expectSameSymbol(a.symbol, b.symbol);
    EXPECT_EQ(a.endJoints.end1.neighbour, b.endJoints.end1.neighbour);
    EXPECT_EQ(a.endJoints.end2.neighbour, b.endJoints.end2.neighbour);
    EXPECT_EQ(a.sashEndJoints.end1.neighbour, b.sashEndJoints.end1.neighbour);
    EXPECT_EQ(a.sashEndJoints.end2.neighbour, b.sashEndJoints.end2.neighbour);
}

// Each test builds a design through DesignBuilder into the global designState, so SetUp and
// TearDown reset it. JointRules runs the operations under test, while GeometryHelper and
// SashSymbol compute the expected geometry.
class RebuildTest : public ::testing::Test {
  protected:
    void SetUp() override { resetDesignState(); }
    void TearDown() override { resetDesignState(); }
    // Element numbers are 1-based positions, so at(n) reads index n - 1; vector::at throws if a
    // test asks past the end.
    static DesignElement& at(int n) { return designState.designElements.at(static_cast<size_t>(n - 1)); }
    // Only the code is set; the other ProfilePiece fields stay at their defaults.
    static ProfilePiece piece(const char* code) {
        ProfilePiece p;
        p.code = code;
        return p;
    }
    // Moves the outer frame whose left side is `first` so that its x coordinate `from` becomes `to`.
    static void moveFrameX(int first, double from, double to) {
        // The four elements from `first` are taken as the frame's sides. Only points exactly equal
        // to `from` move, and outlines are left as they are, so the rebuild has to derive them
        // again.
        for (int n = first; n < first + 4; ++n) {
            DesignElement& e = at(n);
            for (CanvasPoint* p : {&e.rect.corner1, &e.rect.corner2, &e.rect.corner3, &e.rect.corner4,
                                   &e.centreLine.p1, &e.centreLine.p2}) {
                if (p->x == from) p->x = to;
            }
        }
    }
    // The rebuild of an unchanged design gives every element the geometry it was placed with.
    static void expectRebuildKeepsTheDesign() {
        // A copy is kept because the rebuild rewrites designState.designElements in place.
        const std::vector<DesignElement> before = designState.designElements;
        JointRules().rebuildGeometry();
        ASSERT_EQ(designState.designElements.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            SCOPED_TRACE(i + 1);
            expectSameGeometry(designState.designElements[i], before[i]);
        }
    }
    // e is 50/7 units and half is 25/7. Drawn lengths below are canvas length times 7, and these
    // two values are the insets of a cell edge from a frame side's centre line and from a bar's
    // centre line.
    DesignBuilder b;
    GeometryHelper g;
    JointRules rules;
    const double e = 50.0 / 7.0;
    const double half = 25.0 / 7.0;
};

// A frame adds elements 1-4 and the bar becomes element 5; renumbering overwrites the planted 99
// with each element's 1-based position.
TEST_F(RebuildTest, RenumberAndRefreshBarGeometry) {
    b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
    b.addBar(kBar, kVertical, {300, 100});
    for (DesignElement& x : designState.designElements) x.number = 99;
    rules.renumberElements();
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(at(n).number, n);

    // The top side as if its right end had been squared and its line reversed.
    at(3).outline.corner3.x = at(3).outline.corner4.x;
    at(3).centreLine = {{100, 20}, {30, 20}};
    at(3).profile.endAngles = {0.0f, 0.0f};
    at(1).centreLine.p2.y = 200;
    rules.refreshBarGeometry();
    // Centre line from x 100 to x 30: (30 - 100) * 7 = -490.
    EXPECT_NEAR(at(3).profile.drawnLength, -490, 1e-9);  // signed, end minus start
    EXPECT_EQ(at(3).profile.endAngles.end1, 45.0f);
    EXPECT_EQ(at(3).profile.endAngles.end2, 90.0f);
    // The left side now runs from y 20 to 200, which is 180 units; the bar spans the frame's
    // 20..370, which is 350 units, and meets it square.
    EXPECT_NEAR(at(1).profile.drawnLength, 180 * 7, 1e-9);
    EXPECT_EQ(at(5).profile.endAngles.end1, 90.0f);
    EXPECT_NEAR(at(5).profile.drawnLength, 350 * 7, 1e-9);
}

// The design holds two frames, bars of two kinds, casement sashes with different opening arguments
// and a fixed pane given an extra angle. A rebuild with nothing moved must reproduce each
// element's placed geometry.
TEST_F(RebuildTest, RebuildKeepsAPlacedCasementDesign) {
    b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
    b.addBar(kBar, kVertical, {300, 100});
    b.addBar(kBar, kHorizontal, {100, 200});
    b.addBar(kCasementDivisionLine, kVertical, {500, 100});
    b.addSash(kInwardCasementSash, {100, 100}, 1, 1, 1);
    b.addSash(kOutwardCasementSash, {400, 100}, 3, 0);
    b.addPane(kCasementFixedPane, {100, 300});
    b.addPane(kCasementFixedPane, {600, 300}, 90.0f);
    b.addFrame(kCasementWindowFrame, {800, 20}, {1000, 370});
    b.addSash(kInwardCasementSash, {900, 100}, 2);
    expectRebuildKeepsTheDesign();
}

TEST_F(RebuildTest, RebuildKeepsASlidingDesignWithItsMaterials) {
    // Four profile codes are registered for sliding sashes, for sides 1 to 4, so the checks below
    // can tell which material each side carries.
    b.setProfile(kSlidingSash, piece("L"), "", 1)
        .setProfile(kSlidingSash, piece("R"), "", 2)
        .setProfile(kSlidingSash, piece("T"), "", 3)
        .setProfile(kSlidingSash, piece("B"), "", 4);
    b.addFrame(kSlidingWindowFrame, {20, 20}, {720, 370});
    b.addBar(kSlidingDivisionLine, kVertical, {370, 100});  // 5
    b.addBar(kSlidingSeam, kVertical, {200, 100});          // 6
    b.addSash(kSlidingSash, {100, 100}, 1);                 // 7-10
    b.addPane(kSlidingFixedPane, {300, 100});               // 11-14
    b.addSash(kSlidingSash, {500, 100}, 2);                 // 15-18, its side materials swapped
    expectRebuildKeepsTheDesign();

    // The right frame side moves out: the right sash follows, keeping its four materials.
    moveFrameX(1, 720, 760);
    rules.rebuildGeometry();
    const CanvasQuad cell = g.rectFromCorners({{370 - half, 20 + e}, {760 - e, 370 - e}});
    expectSameQuad(at(15).rect, g.rectFromCorners({{370, 20}, {760, 370}}));
    expectSamePoint(at(16).outline.corner4, cell.corner4);
    expectSameSymbol(at(15).symbol, SashSymbol().slidingSymbol(cell, 2));
    // The swapped materials survive the refit: side 1 still carries R and side 2 carries L. End2
    // of sides 1 and 2 meets element 4, the bottom frame side, and end2 of sides 3 and 4 meets
    // element 2, the moved right side.
    const char* codes[] = {"R", "L", "T", "B"};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(at(15 + k).profile.code, codes[k]);
        EXPECT_EQ(at(15 + k).profile.side, k + 1);
        EXPECT_EQ(at(15 + k).sashEndJoints.end2.neighbour, k < 2 ? 4 : 2);
    }
    // Side 3 spans the new width, 760 - 370 = 390 units, drawn as 390 * 7.
    EXPECT_NEAR(at(17).profile.drawnLength, 390 * 7, 1e-9);
    // The fixed pane keeps the fixed-pane symbol of its cell.
    expectSameSymbol(at(11).symbol,
                     g.openingSymbol(g.rectFromCorners({{200, 20 + e}, {370 + half, 370 - e}}), 0, 0));
}

// Two bars 10 units apart leave a cell only 10 - 2 * 25/7 ≈ 2.86 units wide, so symbolSize goes
// negative. The rebuild must still keep the design and give the sash the symbol of that cell.
TEST_F(RebuildTest, CellSmallerThanTheSymbolSize) {
    b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
    b.addBar(kBar, kVertical, {300, 100});
    b.addBar(kBar, kVertical, {310, 100});  // a cell of 10 units between the centre lines
    // Four frame sides and two bars come first, so the sash's first side is element 7.
    ASSERT_EQ(b.addSash(kInwardCasementSash, {305, 100}, 1, 1, 1), 7);
    const CanvasQuad cell = g.cellRectAt({305, 100});
    EXPECT_NEAR(cell.corner1.x, 300 + half, 1e-12);
    EXPECT_NEAR(cell.corner3.x, 310 - half, 1e-12);
    EXPECT_LT(g.symbolSize(cell), 0);
    expectRebuildKeepsTheDesign();
    expectSameSymbol(at(7).symbol, g.openingSymbol(cell, 1, 1));
}

// Only what is bounded by the left side follows it: bar 6 and the pane 8-11 are refitted, while
// the through-length bar 7, the mullion 5 and the right sash 12-15 keep their geometry.
TEST_F(RebuildTest, RebuildFollowsAMovedFrameSide) {
    b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
    b.addBar(kBar, kVertical, {300, 100});                // 5
    b.addBar(kBar, kHorizontal, {100, 200});              // 6, from the left side to the mullion
    b.addBar(kBar, kHorizontal, {100, 300});              // 7, made through-length below
    b.addPane(kCasementFixedPane, {100, 100});            // 8-11
    b.addSash(kInwardCasementSash, {500, 100}, 2, 1, 1);  // 12-15
    // Bar 7 is marked through-length after placement, and the copies hold the geometry that it and
    // the right sash must keep.
    at(7).links.throughLength = 1;
    const DesignElement through = at(7);
    const DesignElement rightSash = at(12);

    moveFrameX(1, 20, 60);
    rules.rebuildGeometry();
    // Bar 6 now runs from the moved side at 60 to the mullion at 300, which is 240 units. Its
    // outline is inset e from the frame and half from the mullion, and its end1 joins element 1.
    expectSameSegment(at(6).centreLine, {{60, 200}, {300, 200}});
    expectSameQuad(at(6).outline, g.rectFromCorners({{60 + e, 200 - half}, {300 - half, 200 + half}}));
    EXPECT_NEAR(at(6).profile.drawnLength, 240 * 7, 1e-9);
    EXPECT_EQ(at(6).endJoints.end1.neighbour, 1);
    expectSameGeometry(at(7), through);  // a through-length bar keeps its geometry
    expectSameSegment(at(5).centreLine, {{300, 20}, {300, 370}});

    // The pane's rect follows centre lines from (60, 20) to (300, 200), between the left side, top
    // side, mullion and bar 6; its cell is inset the same way as the bar's outline.
    const CanvasQuad r = g.rectFromCorners({{60, 20}, {300, 200}});
    const CanvasQuad cell = g.rectFromCorners({{60 + e, 20 + e}, {300 - half, 200 - half}});
    for (int n = 8; n <= 11; ++n) {
        SCOPED_TRACE(n);
        expectSameQuad(at(n).rect, r);
        EXPECT_EQ(at(n).number, n);
        EXPECT_EQ(at(n).profile.side, n - 7);
        expectSameSymbol(at(n).symbol, g.openingSymbol(cell, 0, 0));
    }
    expectSamePoint(at(8).outline.corner1, cell.corner1);
    EXPECT_NEAR(at(10).profile.drawnLength, 240 * 7, 1e-9);
    // Side joints name the element each end meets. Side 1 ends at elements 3 and 6, side 3 ends at
    // element 1 and the mullion 5, and side 3's own end1 joins side 1, element 8.
    EXPECT_EQ(at(8).sashEndJoints.end1.neighbour, 3);
    EXPECT_EQ(at(8).sashEndJoints.end2.neighbour, 6);
    EXPECT_EQ(at(10).sashEndJoints.end1.neighbour, 1);
    EXPECT_EQ(at(10).sashEndJoints.end2.neighbour, 5);
    EXPECT_EQ(at(10).endJoints.end1.neighbour, 8);
    expectSameGeometry(at(12), rightSash);
}

// The design loses a sash side and later a frame side; the rebuild must neither drop elements nor
// reshape what no longer closes.
TEST_F(RebuildTest, RebuildLosesNothingOfAnIncompleteDesign) {
    b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
    b.addBar(kBar, kVertical, {300, 100});                                     // 5
    b.addSash(kInwardCasementSash, {100, 100});                                // 6-9
    b.addSash(kInwardCasementSash, {500, 100});                                // 10-13
    // Index 6 is element 7, the first sash's second side. After renumbering there are 12 elements
    // and the other sash starts at 9.
    designState.designElements.erase(designState.designElements.begin() + 6);  // a side of the first sash
    rules.renumberElements();
    moveFrameX(1, 720, 760);
    const std::vector<DesignElement> before = designState.designElements;
    rules.rebuildGeometry();
    ASSERT_EQ(designState.designElements.size(), 12u);
    // The sash left with three sides is not refitted, so each side keeps its rect and outline.
    for (int n = 6; n <= 8; ++n) {  // the three sides left alone
        SCOPED_TRACE(n);
        expectSameQuad(at(n).rect, before[static_cast<size_t>(n - 1)].rect);
        expectSameQuad(at(n).outline, before[static_cast<size_t>(n - 1)].outline);
    }
    // The complete sash follows the right side out to 760.
    expectSameQuad(at(9).rect, g.rectFromCorners({{300, 20}, {760, 370}}));  // the whole sash is refitted

    // A bar whose span no longer closes keeps its geometry.
    designState.designElements.erase(designState.designElements.begin() + 3);  // the bottom side
    rules.renumberElements();
    const DesignElement bar = at(4);
    rules.rebuildGeometry();
    expectSameSegment(at(4).centreLine, bar.centreLine);
    expectSameQuad(at(4).outline, bar.outline);
    // The end2 neighbour stays as it was before the rebuild.
    EXPECT_EQ(at(4).endJoints.end2.neighbour, bar.endJoints.end2.neighbour);
}

// relinkFrameNeighbours only touches through-length bars, so a plain bar keeps whatever frame
// links it holds, even the planted 55 and 66.
TEST_F(RebuildTest, RelinkFrameNeighbours) {
    b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
    b.addBar(kBar, kVertical, {300, 100});  // 5
    // The brace order is ending then starting, as the checks read them.
    at(5).links.end1Frames = {55, 66};
    rules.relinkFrameNeighbours();  // no through-length bar: nothing changes
    EXPECT_EQ(at(5).links.end1Frames.ending, 55);
    EXPECT_EQ(at(5).links.end1Frames.starting, 66);

    // The top frame bar cut where the through-length bar's upper end lies.
    ASSERT_EQ(rules.splitBar(3, 5, 1, 0, 1, 1), 6);
    at(5).links.throughLength = 1;
    at(5).links.end2Frames = {77, 88};
    rules.relinkFrameNeighbours();
    // After relinking, end1Frames names the two pieces of the cut top side: 3 ending and 6
    // starting. End2 keeps its planted values until the bottom side is cut too.
    EXPECT_EQ(at(5).links.end1Frames.ending, 3);
    EXPECT_EQ(at(5).links.end1Frames.starting, 6);
    EXPECT_EQ(at(5).links.end2Frames.ending, 77);  // the bottom bar is not cut there
    EXPECT_EQ(at(5).links.end2Frames.starting, 88);
    ASSERT_EQ(rules.splitBar(4, 5, 1, 0, 2, 1), 7);
    rules.relinkFrameNeighbours();
    EXPECT_EQ(at(5).links.end2Frames.ending, 4);
    EXPECT_EQ(at(5).links.end2Frames.starting, 7);
}

// The same relink applies to a horizontal bar: its ends lie on the left side 1 and the right side
// 2, whose splits give 6 and 7.
TEST_F(RebuildTest, RelinkAHorizontalThroughLengthBar) {
    b.addFrame(kCasementWindowFrame, {20, 20}, {720, 370});
    b.addBar(kBar, kHorizontal, {100, 200});  // 5
    ASSERT_EQ(rules.splitBar(1, 5, 2, 0, 1, 1), 6);
    ASSERT_EQ(rules.splitBar(2, 5, 2, 0, 2, 1), 7);
    at(5).links.throughLength = 1;
    rules.relinkFrameNeighbours();
    EXPECT_EQ(at(5).links.end1Frames.ending, 1);
    EXPECT_EQ(at(5).links.end1Frames.starting, 6);
    EXPECT_EQ(at(5).links.end2Frames.ending, 2);
    EXPECT_EQ(at(5).links.end2Frames.starting, 7);
}

}  // namespace
}  // namespace lumvex
