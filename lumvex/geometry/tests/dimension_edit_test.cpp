// Tests of dimension editing: what moves, what is rebuilt afterwards, reinforcement and refused values.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lumvex/geometry/dimension_chains.h"
#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/geometry/testing/design_builder.h"

namespace lumvex {
namespace {

using Elements = std::vector<DesignElement>;

constexpr double kClose = 1e-9;

void expectPointNear(const CanvasPoint& actual, const CanvasPoint& expected, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x, expected.x, kClose);
    EXPECT_NEAR(actual.y, expected.y, kClose);
}

void expectQuadNear(const CanvasQuad& actual, const CanvasQuad& expected, const char* what) {
    SCOPED_TRACE(what);
    expectPointNear(actual.corner1, expected.corner1, "corner1");
    expectPointNear(actual.corner2, expected.corner2, "corner2");
    expectPointNear(actual.corner3, expected.corner3, "corner3");
    expectPointNear(actual.corner4, expected.corner4, "corner4");
}

void expectSymbolNear(const SymbolSegments& actual, const SymbolSegments& expected) {
    const CanvasSegment* a[] = {&actual.segment1, &actual.segment2, &actual.segment3, &actual.segment4,
                                &actual.segment5};
    const CanvasSegment* e[] = {&expected.segment1, &expected.segment2, &expected.segment3,
                                &expected.segment4, &expected.segment5};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("symbol segment " + std::to_string(i + 1));
        expectPointNear(a[i]->p1, e[i]->p1, "p1");
        expectPointNear(a[i]->p2, e[i]->p2, "p2");
    }
}

bool sameSymbol(const SymbolSegments& a, const SymbolSegments& b) {
    const CanvasSegment* x[] = {&a.segment1, &a.segment2, &a.segment3, &a.segment4, &a.segment5};
    const CanvasSegment* y[] = {&b.segment1, &b.segment2, &b.segment3, &b.segment4, &b.segment5};
    for (int i = 0; i < 5; ++i)
        if (x[i]->p1.x != y[i]->p1.x || x[i]->p1.y != y[i]->p1.y || x[i]->p2.x != y[i]->p2.x ||
            x[i]->p2.y != y[i]->p2.y)
            return false;
    return true;
}

// Every position-dependent field of each element matches the design drawn from scratch at the new
// sizes; what the edit must not touch matches the design before it.
void expectLikeFreshDesign(const Elements& edited, const Elements& fresh, const Elements& before) {
    ASSERT_EQ(edited.size(), fresh.size());
    for (size_t i = 0; i < edited.size(); ++i) {
        SCOPED_TRACE("element " + std::to_string(i + 1));
        const DesignElement& e = edited[i];
        const DesignElement& expected = fresh[i];
        expectPointNear(e.centreLine.p1, expected.centreLine.p1, "centreLine.p1");
        expectPointNear(e.centreLine.p2, expected.centreLine.p2, "centreLine.p2");
        if (isBarKind(e.kind)) {
            expectPointNear(e.innerLine.p1, expected.innerLine.p1, "innerLine.p1");
            expectPointNear(e.innerLine.p2, expected.innerLine.p2, "innerLine.p2");
        }
        expectQuadNear(e.outline, expected.outline, "outline");
        expectQuadNear(e.rect, expected.rect, "rect");
        EXPECT_NEAR(e.profile.drawnLength, expected.profile.drawnLength, 1e-6);
        expectSymbolNear(e.symbol, expected.symbol);
        std::array<int32_t, 8> polygon{};
        GeometryHelper().toScreenPolygon(e.outline, polygon);
        EXPECT_EQ(e.screenPolygon, polygon);
        // Numbers, keys, joints and cut lengths are left alone.
        EXPECT_EQ(e.number, before[i].number);
        EXPECT_EQ(e.frameKey, before[i].frameKey);
        EXPECT_EQ(e.endJoints.end1.neighbour, before[i].endJoints.end1.neighbour);
        EXPECT_EQ(e.endJoints.end2.position, before[i].endJoints.end2.position);
        EXPECT_EQ(e.profile.cutLength, before[i].profile.cutLength);
    }
}

class DimensionEditTest : public ::testing::Test {
  protected:
    void SetUp() override { resetDesignState(); }
    void TearDown() override { resetDesignState(); }

    // Millimetres from the design's top-left corner (20, 20) to canvas units at the current zoom.
    static double at(double mm) { return 20 + mm * designState.designZoom / 7; }

    // A casement window frame width x height mm with a vertical mullion `mullion` mm from its left side
    // line, a sliding sash (opening to the right) left of it and a casement sash right of it.
    void drawMullionDesign(double width, double height, double mullion) {
        DesignBuilder builder;
        builder.addFrame(kCasementWindowFrame, {at(0), at(0)}, {at(width), at(height)});
        builder.addBar(kBar, kVertical, {at(mullion), at(height / 2)});
        builder.addSash(kSlidingSash, {at(mullion / 2), at(height / 2)}, 2, 0);
        builder.addSash(kInwardCasementSash, {at((mullion + width) / 2), at(height / 2)}, 1, 1, 1);
    }

    // The frame with a horizontal transom `transom` mm below its top side line.
    void drawTransomDesign(double width, double height, double transom) {
        DesignBuilder builder;
        builder.addFrame(kCasementWindowFrame, {at(0), at(0)}, {at(width), at(height)});
        builder.addBar(kBar, kHorizontal, {at(width / 2), at(transom)});
        builder.addPane(kCasementFixedPane, {at(width / 2), at(transom + (height - transom) / 2)});
    }

    // The boxes of the current design as the editor would draw them.
    std::vector<DimensionBox> boxes() {
        DimensionChain horizontal, vertical;
        std::vector<DimensionBox> out;
        platform::RecordingCanvas canvas;
        chains.buildDimensionChains(horizontal, vertical);
        chains.drawDimensionChains(out, horizontal, vertical, 0, canvas);
        return out;
    }

    // Applies the edit with services that record what they were asked.
    bool edit(double newValue, const DimensionBox& box) {
        return chains.applyDimensionEdit(
            newValue, box,
            [this](int32_t length) {
                askedLengths.push_back(length);
                return length >= reinforceLength;
            },
            [this] { ++recalculations; });
    }

    DimensionChains chains;
    int32_t reinforceLength = 1500;
    std::vector<int32_t> askedLengths;
    int recalculations = 0;
};

// The edited design equals the design drawn from scratch at the new sizes, at either zoom: the mullion,
// the right side, the right corners of the frame rectangle and the right ends of the top and bottom
// sides move; the sash right of the mullion moves whole. The sash left of it has its rectangle through
// the mullion's centre line, so its right side lies on the limit and moves: it widens by 100 mm and
// gets the symbol of its wider cell.
TEST_F(DimensionEditTest, WidthEditMovesEverythingBeyondTheDimensionEnd) {
    for (double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        resetDesignState();
        designState.designZoom = zoom;
        drawMullionDesign(1500, 1200, 600);
        const std::vector<DimensionBox> before = boxes();
        ASSERT_EQ(before.size(), 3u);
        ASSERT_EQ(before[0].value, 600);
        const Elements original = designState.designElements;

        recalculations = 0;
        ASSERT_TRUE(edit(700, before[0]));
        EXPECT_EQ(recalculations, 1);
        const Elements edited = designState.designElements;

        resetDesignState();
        designState.designZoom = zoom;
        drawMullionDesign(1600, 1200, 700);
        expectLikeFreshDesign(edited, designState.designElements, original);

        // The left side stays, the right end of the top side moved by 100 mm in canvas units.
        const double delta = 100 * zoom / 7;
        EXPECT_EQ(edited[0].centreLine.p1.x, original[0].centreLine.p1.x);
        EXPECT_NEAR(edited[2].centreLine.p2.x - original[2].centreLine.p2.x, delta, kClose);
        EXPECT_EQ(edited[2].centreLine.p1.x, original[2].centreLine.p1.x);
        EXPECT_NEAR(edited[2].profile.drawnLength, original[2].profile.drawnLength + 100, 1e-6);
        // The left sash (elements 6-9) widened and its symbol was rebuilt.
        EXPECT_NEAR(edited[6].rect.corner3.x - original[6].rect.corner3.x, delta, kClose);
        EXPECT_EQ(edited[6].rect.corner1.x, original[6].rect.corner1.x);
        EXPECT_FALSE(sameSymbol(edited[5].symbol, original[5].symbol));

        // After the rebuild the widths show 700 and 900 and the overall width 1600.
        designState.designElements = edited;
        const std::vector<DimensionBox> after = boxes();
        ASSERT_EQ(after.size(), 3u);
        EXPECT_EQ(after[0].value, 700);
        EXPECT_EQ(after[1].value, 900);
        EXPECT_EQ(after[2].value, 1200);
        EXPECT_EQ(designState.designWidth, 1600);
    }
}

// A height edit moves y only, of every point at or below the dimension's lower end.
TEST_F(DimensionEditTest, HeightEditMovesYOnly) {
    drawTransomDesign(1500, 1200, 400);
    const std::vector<DimensionBox> before = boxes();
    ASSERT_EQ(before.size(), 3u);  // 1500 wide; 400 and 800 high
    ASSERT_EQ(before[1].chain, 2);
    ASSERT_EQ(before[1].value, 400);
    const Elements original = designState.designElements;

    ASSERT_TRUE(edit(550, before[1]));
    const Elements edited = designState.designElements;
    for (size_t i = 0; i < edited.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(edited[i].centreLine.p1.x, original[i].centreLine.p1.x);
        EXPECT_EQ(edited[i].centreLine.p2.x, original[i].centreLine.p2.x);
        EXPECT_EQ(edited[i].outline.corner4.x, original[i].outline.corner4.x);
        EXPECT_EQ(edited[i].rect.corner3.x, original[i].rect.corner3.x);
    }

    resetDesignState();
    drawTransomDesign(1500, 1350, 550);
    expectLikeFreshDesign(edited, designState.designElements, original);

    designState.designElements = edited;
    const std::vector<DimensionBox> after = boxes();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[1].value, 550);
    EXPECT_EQ(after[2].value, 800);
    EXPECT_EQ(designState.designHeight, 1350);
}

// The shown, rounded value is the one replaced: a dimension of 600.04 mm set to 700 becomes 700.04.
TEST_F(DimensionEditTest, ShownValueIsTheOneReplaced) {
    drawMullionDesign(1500, 1200, 600.04);
    std::vector<DimensionBox> b = boxes();
    ASSERT_EQ(b[0].value, 600);
    ASSERT_TRUE(edit(700, b[0]));
    const GeometryHelper geometry;
    const DesignElement& mullion = designState.designElements[4];
    EXPECT_NEAR(geometry.toMillimetres(mullion.centreLine.p1.x - 20), 700.04, 1e-6);
}

// The limit test allows 1e-7: a point 1e-8 short of the dimension's end moves, one 1e-6 short stays.
// Each end of a centre line and each rectangle corner is tested on its own; the outline corners and
// the inner line follow their centre-line end.
TEST_F(DimensionEditTest, PointsNearTheLimit) {
    drawMullionDesign(1500, 1200, 600);
    const DimensionBox box = boxes()[0];
    const double limit = box.endPoint.x;

    // A corner post (neither sash nor bar: only moved) whose points lie around the limit.
    DesignElement probe;
    probe.number = static_cast<int32_t>(designState.designElements.size()) + 1;
    probe.kind = kCornerPost;
    probe.orientation = kHorizontal;
    probe.centreLine = {{limit - 1e-8, 30}, {limit - 1e-6, 30}};
    probe.innerLine = {{1, 2}, {3, 4}};
    probe.outline = {{5, 6}, {7, 8}, {9, 10}, {11, 12}};
    probe.rect = {{limit - 1e-6, 1}, {limit - 1e-8, 2}, {limit + 1, 3}, {limit - 1, 4}};
    designState.designElements.push_back(probe);

    ASSERT_TRUE(edit(700, box));
    const double d = 100.0 / 7;
    const DesignElement& e = designState.designElements.back();
    EXPECT_NEAR(e.centreLine.p1.x, limit - 1e-8 + d, kClose);
    EXPECT_EQ(e.centreLine.p2.x, limit - 1e-6);
    EXPECT_NEAR(e.innerLine.p1.x, 1 + d, kClose);
    EXPECT_EQ(e.innerLine.p2.x, 3);
    // Horizontal element: end 1 owns corners 1 and 2, end 2 corners 3 and 4.
    EXPECT_NEAR(e.outline.corner1.x, 5 + d, kClose);
    EXPECT_NEAR(e.outline.corner2.x, 7 + d, kClose);
    EXPECT_EQ(e.outline.corner3.x, 9);
    EXPECT_EQ(e.outline.corner4.x, 11);
    EXPECT_EQ(e.rect.corner1.x, limit - 1e-6);
    EXPECT_NEAR(e.rect.corner2.x, limit - 1e-8 + d, kClose);
    EXPECT_NEAR(e.rect.corner3.x, limit + 1 + d, kClose);
    EXPECT_EQ(e.rect.corner4.x, limit - 1);
    // y never moves in a width edit.
    EXPECT_EQ(e.centreLine.p1.y, 30);
    EXPECT_EQ(e.outline.corner1.y, 6);
    EXPECT_EQ(e.rect.corner3.y, 3);
    // The drawn length is taken again from the (horizontal) centre line.
    EXPECT_NEAR(e.profile.drawnLength, (limit - 1e-6 - (limit - 1e-8 + d)) * 7, 1e-6);
}

// A bar whose length crosses the reinforcement length through an edit is flagged, and unflagged when
// it shrinks again; frame and sash sides are never tested and keep their flags.
TEST_F(DimensionEditTest, ReinforcementFollowsTheNewLength) {
    drawMullionDesign(1500, 1400, 600);
    for (DesignElement& e : designState.designElements)
        if (isSashKind(e.kind)) e.profile.reinforced = 1;
    ASSERT_EQ(designState.designElements[4].profile.reinforced, 0);

    std::vector<DimensionBox> b = boxes();
    ASSERT_EQ(b[2].value, 1400);
    ASSERT_TRUE(edit(1500, b[2]));
    // Only the mullion was tested, at 1500 mm even where canvas arithmetic left a hair less.
    EXPECT_EQ(askedLengths, (std::vector<int32_t>{1500}));
    for (const DesignElement& e : designState.designElements) {
        SCOPED_TRACE(e.number);
        EXPECT_EQ(e.profile.reinforced, isFrameKind(e.kind) ? 0 : 1);
    }

    askedLengths.clear();
    b = boxes();
    ASSERT_EQ(b[2].value, 1500);
    ASSERT_TRUE(edit(1499, b[2]));
    EXPECT_EQ(askedLengths, (std::vector<int32_t>{1499}));
    EXPECT_EQ(designState.designElements[4].profile.reinforced, 0);
    EXPECT_EQ(designState.designElements[5].profile.reinforced, 1);
}

// The length given to the reinforcement test is the drawn length rounded down, except that a length
// within 1e-7 of a whole number is that number.
TEST_F(DimensionEditTest, ReinforcementLengthInWholeMillimetres) {
    struct Case {
        double drawn;
        int32_t whole;
    };
    const Case cases[] = {{1500, 1500},   {1499.9999999, 1500}, {1500.0000001, 1500}, {1499.9999, 1499},
                          {1499.5, 1499}, {1499.99999, 1499},   {0.00000001, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawn);
        resetDesignState();
        askedLengths.clear();
        DesignElement bar;
        bar.number = 1;
        bar.kind = kBar;
        bar.orientation = kVertical;
        bar.centreLine = {{10, 0}, {10, c.drawn / 7}};
        designState.designElements.push_back(bar);
        DimensionBox box;  // a width whose end lies beyond everything: nothing moves
        box.chain = 1;
        box.value = 100;
        box.endPoint = {1000, 0};
        ASSERT_TRUE(edit(100, box));
        EXPECT_NEAR(designState.designElements[0].profile.drawnLength, c.drawn, 1e-9);
        EXPECT_EQ(askedLengths, (std::vector<int32_t>{c.whole}));
    }
}

// A new value of 0 or less (or one that is not a finite number) is refused: nothing changes and
// neither the reinforcement test nor the material calculation runs.
TEST_F(DimensionEditTest, NonPositiveValueIsRefused) {
    drawMullionDesign(1500, 1200, 600);
    const std::vector<DimensionBox> b = boxes();
    for (DesignElement& e : designState.designElements) e.profile.drawnLength = 1;  // would be recomputed
    const Elements original = designState.designElements;
    for (double value : {0.0, 1e-8, -100.0, -600.0, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(edit(value, b[0]));
        EXPECT_FALSE(edit(value, b[2]));
    }
    EXPECT_EQ(recalculations, 0);
    EXPECT_TRUE(askedLengths.empty());
    const Elements& now = designState.designElements;
    ASSERT_EQ(now.size(), original.size());
    for (size_t i = 0; i < now.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(now[i].centreLine.p2.x, original[i].centreLine.p2.x);
        EXPECT_EQ(now[i].centreLine.p2.y, original[i].centreLine.p2.y);
        EXPECT_EQ(now[i].rect.corner4.x, original[i].rect.corner4.x);
        EXPECT_EQ(now[i].outline.corner4.y, original[i].outline.corner4.y);
        EXPECT_EQ(now[i].profile.drawnLength, 1);
        EXPECT_TRUE(sameSymbol(now[i].symbol, original[i].symbol));
    }

    // The smallest positive value is taken.
    EXPECT_TRUE(edit(0.1, b[0]));
    EXPECT_EQ(recalculations, 1);
}

// The same value moves nothing but still brings drawn lengths and the material lines up to date.
TEST_F(DimensionEditTest, SameValueOnlyRefreshes) {
    drawMullionDesign(1500, 1200, 600);
    const std::vector<DimensionBox> b = boxes();
    const Elements original = designState.designElements;
    for (DesignElement& e : designState.designElements) e.profile.drawnLength = 1;
    ASSERT_TRUE(edit(600, b[0]));
    EXPECT_EQ(recalculations, 1);
    expectLikeFreshDesign(designState.designElements, original, original);
    // Empty services are skipped.
    EXPECT_TRUE(chains.applyDimensionEdit(600, b[0], {}, {}));
}

}  // namespace
}  // namespace lumvex
