// Tests of the design picture on a recording canvas: fitting, the dimension chains, what rendering
// leaves unchanged, and the per-element transform and drawing it shares with the editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "lumvex/editor/design_writer.h"
#include "lumvex/editor/element_drawing.h"
#include "lumvex/editor/element_transform.h"
#include "lumvex/geometry/dimension_chains.h"

using namespace lumvex;
using platform::RecordingCanvas;
using Op = RecordingCanvas::Op;

namespace {

// A bar whose outline spans the given corners (top-left, bottom-right).
DesignElement block(CanvasPoint topLeft, CanvasPoint bottomRight, ElementKind kind = kBar) {
    // The outline corners are top-left, bottom-left, top-right and bottom-right, with the centre
    // line along the top edge. screenPolygon is derived from the outline so the drawing code can
    // use it directly.
    DesignElement e;
    e.number = 1;
    e.kind = kind;
    e.orientation = kHorizontal;
    e.outline = {topLeft, {topLeft.x, bottomRight.y}, {bottomRight.x, topLeft.y}, bottomRight};
    e.centreLine = {topLeft, {bottomRight.x, topLeft.y}};
    GeometryHelper().toScreenPolygon(e.outline, e.screenPolygon);
    return e;
}

// The texts come back in the order they were drawn, which the tests use to tell element labels
// from dimension figures.
std::vector<std::string> textsOf(const RecordingCanvas& canvas) {
    std::vector<std::string> out;
    for (const auto& t : canvas.ofKind(Op::Text)) out.push_back(t.text);
    return out;
}

// What was drawn, without the drawing state: enough to tell two pictures apart.
std::vector<std::tuple<Op, std::vector<int>, std::string>> drawing(const RecordingCanvas& canvas) {
    std::vector<std::tuple<Op, std::vector<int>, std::string>> out;
    for (const auto& e : canvas.entries) out.emplace_back(e.op, e.coords, e.text);
    return out;
}

// designState is shared by every test, so it is reset before and after each one; the writer draws
// onto a recording canvas.
class DesignPictureTest : public ::testing::Test {
  protected:
    void SetUp() override { resetDesignState(); }
    void TearDown() override { resetDesignState(); }

    // A design 2000 x 1500 mm at the current zoom, its corner at (70, 50), with two-point chains.
    void workedExample(double zoom = 1.0) {
        designState.designZoom = zoom;
        const double w = 2000.0 / 7 * zoom, h = 1500.0 / 7 * zoom;
        designState.designElements = {block({70, 50}, {70 + w, 50 + h})};
        designState.horizontalChain = {{70, 50 + h + 50}, {70 + w, 50 + h + 50}};
        designState.verticalChain = {{70 + w + 50, 50}, {70 + w + 50, 50 + h}};
    }

    RecordingCanvas canvas;
    DesignWriter writer{canvas, "."};
};

TEST_F(DesignPictureTest, WorkedExampleFitsTheWidthAndCentresTheHeight) {
    workedExample();
    const CanvasSegment bounds = writer.pictureBounds();
    EXPECT_EQ(bounds.p1, (CanvasPoint{70, 50}));
    // A two-point chain widens the bounds by 420 mm: 2000 + 420 = 2420, and 1500 + 420 = 1920,
    // each divided by 7.
    EXPECT_DOUBLE_EQ(bounds.p2.x - bounds.p1.x, 2420.0 / 7);
    EXPECT_DOUBLE_EQ(bounds.p2.y - bounds.p1.y, 1920.0 / 7);

    writer.renderDesignPicture(300, 300);
    EXPECT_EQ(canvas.width(), 300);
    EXPECT_EQ(canvas.height(), 300);
    EXPECT_EQ(canvas.entries.front().op, Op::Clear);
    // 345 x 274 canvas units: the width decides, f = 298 / 345, the height becomes 236 pixels.
    const double f = 298.0 / 345;
    const auto polygons = canvas.ofKind(Op::Polygon);
    ASSERT_EQ(polygons.size(), 1u);
    const std::vector<int>& p = polygons[0].coords;  // corners 1, 2, 4, 3
    // The offsets centre the fitted drawing. x starts at (300 − 298) / 2 = 1, and y at (300 − 236)
    // / 2 = 32.
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], 32);
    // p[4] and p[5] are corner 4, the bottom-right, placed at the scaled design size from the
    // corner at (1, 32).
    EXPECT_EQ(p[4], static_cast<int>(1 + 2000.0 / 7 * f));
    EXPECT_EQ(p[5], static_cast<int>(32 + 1500.0 / 7 * f));
    EXPECT_EQ(polygons[0].state.fillColour, kElementFill);
    EXPECT_EQ(textsOf(canvas), (std::vector<std::string>{"2000", "1500"}));
    const auto texts = canvas.ofKind(Op::Text);
    ASSERT_EQ(texts.size(), 2u);
    // Dimension text is drawn at size 10, with the vertical figure turned 900 tenths of a degree.
    // Afterwards the canvas is back at escapement 0 and size 7.
    EXPECT_EQ(texts[0].state.fontSize, 10);
    EXPECT_EQ(texts[0].state.textColour, kDimensionColour);
    EXPECT_EQ(texts[0].state.fontEscapement, 0);
    EXPECT_EQ(texts[1].state.fontEscapement, 900);
    EXPECT_EQ(canvas.state.fontEscapement, 0);
    EXPECT_EQ(canvas.state.fontSize, 7);
    EXPECT_EQ(writer.pictureZoom, 1.0);

    // The same design drawn at another zoom gives the same picture, up to truncation.
    const auto atZoomOne = drawing(canvas);
    // At zoom 1.44 the chains and outline are 1.44 times larger, so the fit scales them back; each
    // coordinate lands within 1 pixel of the zoom 1 picture.
    workedExample(1.44);
    canvas.entries.clear();
    writer.renderDesignPicture(300, 300);
    EXPECT_EQ(writer.pictureZoom, 1.44);
    EXPECT_EQ(textsOf(canvas), (std::vector<std::string>{"2000", "1500"}));
    ASSERT_EQ(canvas.ofKind(Op::Polygon).size(), 1u);
    const std::vector<int> q = canvas.ofKind(Op::Polygon)[0].coords;
    for (size_t i = 0; i < q.size(); ++i) EXPECT_NEAR(q[i], p[i], 1) << i;
    EXPECT_EQ(drawing(canvas).size(), atZoomOne.size());
}

TEST_F(DesignPictureTest, RenderingLeavesDesignZoomAndChainsAsTheyWere) {
    workedExample(1.2);
    // A corner post adds a label; it is the first text because elements are drawn before the
    // dimension figures.
    designState.designElements.push_back(block({100, 80}, {160, 90}, kCornerPost));
    designState.cornerMarkLabel = "转折线";
    const auto elements = designState.designElements;
    const auto horizontal = designState.horizontalChain;
    const auto vertical = designState.verticalChain;
    writer.renderDesignPicture(300, 300);
    EXPECT_EQ(designState.designElements, elements);
    EXPECT_EQ(designState.designZoom, 1.2);
    EXPECT_EQ(designState.horizontalChain, horizontal);
    EXPECT_EQ(designState.verticalChain, vertical);
    // jointMarkReach stays at the origin after rendering.
    EXPECT_EQ(designState.jointMarkReach, CanvasPoint{});  // a picture's joint mark records nothing
    EXPECT_EQ(textsOf(canvas).front(), "转折线");
}

// Three-point chains widen the bounds by 665 mm instead of the 420 of two points. The vertical
// chain, lying right of the design, widens x, and the horizontal chain, below it, widens y.
TEST_F(DesignPictureTest, ThreePointChainsWidenTheBoundsAndPrintTheSumOfTheShownValues) {
    // 1000.04 mm twice: each shown as 1000, so the overall figure is 2000, not 2000.1.
    designState.designElements = {block({0, 0}, {2000.08 / 7, 1500.5 / 7})};
    designState.horizontalChain = {{0, 300}, {1000.04 / 7, 300}, {2000.08 / 7, 300}};
    designState.verticalChain = {{400, 0}, {400, 600.0 / 7}, {400, 1500.5 / 7}};
    const CanvasSegment bounds = writer.pictureBounds();
    EXPECT_DOUBLE_EQ(bounds.p2.x, (2000.08 + 665) / 7);
    EXPECT_DOUBLE_EQ(bounds.p2.y, (1500.5 + 665) / 7);
    designState.verticalChain.pop_back();
    EXPECT_DOUBLE_EQ(writer.pictureBounds().p2.x, (2000.08 + 420) / 7);  // two points: 420 mm
    designState.verticalChain.push_back({400, 1500.5 / 7});

    writer.renderDesignPicture(300, 300);
    // Each segment figure is rounded to at most one decimal, and the overall figure adds the shown
    // values: 1000 + 1000 = 2000, and 600 + 900.5 = 1500.5.
    EXPECT_EQ(textsOf(canvas), (std::vector<std::string>{"1000", "1000", "2000", "600", "900.5", "1500.5"}));
    // The overall widths stand below the chain, the overall heights right of it.
    const auto texts = canvas.ofKind(Op::Text);
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_GT(texts[2].coords[1], texts[0].coords[1]);
    EXPECT_GT(texts[5].coords[0], texts[3].coords[0]);

    // Two points each: no overall figure.
    designState.horizontalChain.erase(designState.horizontalChain.begin() + 1);
    designState.verticalChain.erase(designState.verticalChain.begin() + 1);
    canvas.entries.clear();
    writer.renderDesignPicture(300, 300);
    // A single segment prints its own value, so 2000.08 mm shows as 2000.1.
    EXPECT_EQ(textsOf(canvas), (std::vector<std::string>{"2000.1", "1500.5"}));
}

// A reach set in jointMarkReach moves the bounds' top-left corner to it, and taking the bounds
// clears it. So only the next picture is drawn differently; the one after matches the plain
// picture again.
TEST_F(DesignPictureTest, JointLabelExtentIsTakenByTheFirstPictureOnly) {
    workedExample();
    writer.renderDesignPicture(300, 300);
    const auto plain = drawing(canvas);

    designState.jointMarkReach = {30, 20};  // left of and above the chains, as the editor records it
    EXPECT_EQ(writer.pictureBounds().p1, (CanvasPoint{30, 20}));
    EXPECT_EQ(designState.jointMarkReach, CanvasPoint{});

    designState.jointMarkReach = {30, 20};
    canvas.entries.clear();
    writer.renderDesignPicture(300, 300);
    EXPECT_NE(drawing(canvas), plain);
    EXPECT_EQ(designState.jointMarkReach, CanvasPoint{});
    canvas.entries.clear();
    writer.renderDesignPicture(300, 300);
    EXPECT_EQ(drawing(canvas), plain);
}

TEST_F(DesignPictureTest, DesignWithoutChainsGivesTheClearedCanvas) {
    designState.designElements = {block({10, 10}, {50, 20})};
    designState.designZoom = 1.2;
    const auto elements = designState.designElements;
    // The first pass has no chains at all, and the second has only a horizontal chain. Either way
    // the canvas is sized and cleared with nothing drawn, and the state is untouched.
    for (int which = 0; which < 2; ++which) {
        designState.horizontalChain = which == 0 ? DimensionChain{} : DimensionChain{{10, 40}, {50, 40}};
        canvas.entries.clear();
        writer.renderDesignPicture(300, 200);
        EXPECT_EQ(canvas.width(), 300);
        EXPECT_EQ(canvas.height(), 200);
        ASSERT_EQ(canvas.entries.size(), 1u);
        EXPECT_EQ(canvas.entries[0].op, Op::Clear);
        EXPECT_EQ(designState.designElements, elements);
        EXPECT_EQ(designState.designZoom, 1.2);
    }
}

TEST_F(DesignPictureTest, UnitsMidpointsAndTextWidths) {
    designState.designZoom = 0.5;
    writer.pictureZoom = 2.0;
    // With designZoom 0.5 and pictureZoom 2.0, 700 and 100 convert into each other in both
    // directions.
    EXPECT_DOUBLE_EQ(writer.toPictureUnits(700), 100);
    EXPECT_DOUBLE_EQ(writer.fromPictureUnits(100), 700);
    double v = -1;
    // A horizontal segment of 20 units gives a value of 140, and a vertical one of 40 gives 280,
    // each returned through v with the midpoint.
    EXPECT_EQ(writer.pictureMidpoint({10, 5}, {30, 5}, v), (CanvasPoint{20, 5}));
    EXPECT_DOUBLE_EQ(v, 140);
    EXPECT_EQ(writer.pictureMidpoint({10, 5}, {10, 45}, v), (CanvasPoint{10, 25}));
    EXPECT_DOUBLE_EQ(v, 280);
    EXPECT_EQ(writer.pictureMidpoint({10, 5}, {20, 45}, v), CanvasPoint{});
    EXPECT_DOUBLE_EQ(v, 280);  // a slanted segment leaves the value alone
    // 37.3 px at this zoom is 261.1 mm: five characters of 10 / 72 * 48 / 2 pixels each.
    EXPECT_DOUBLE_EQ(writer.pictureTextHalfWidth(37.3 * 7, 10), 10.0 / 72 * 5 * 48 / 2);
    // For direction 2 the box reaches up from the anchor by the full text width, 10 / 72 × 5 × 48,
    // and across by 10 / 72 × 96.
    const CanvasQuad up = writer.pictureTextBox({5, 100}, 37.3 * 7, 10, 2);
    EXPECT_DOUBLE_EQ(up.corner1.y, 100 - 10.0 / 72 * 5 * 48);
    EXPECT_DOUBLE_EQ(up.corner4.x, 5 + 10.0 / 72 * 96);
}

// A point or segment that is all zero counts as unset and is not moved. Positions such as
// end1.position are not points, so they stay as well.
TEST(ElementTransformTest, MovesOnlyThePointsThatAreSet) {
    const GeometryHelper geometry;
    DesignElement bar = block({10, 20}, {110, 30});
    bar.innerLine = {{10, 25}, {110, 25}};
    bar.endJoints.end1.position = 10;
    DesignElement sash = block({0, 40}, {60, 100}, kSlidingSash);
    sash.rect = {{0, 40}, {0, 100}, {60, 40}, {60, 100}};  // on the axis: a coordinate 0 is not "absent"
    sash.symbol.segment1 = {{5, 50}, {25, 50}};
    sash.symbol.segment2 = {{25, 50}, {20, 45}};
    sash.symbol.segment4 = {{5, 60}, {6, 61}};
    DesignElement pane = block({0, 0}, {10, 10}, kCasementFixedPane);
    pane.symbol.segment3 = {{1, 1}, {2, 2}};  // ignored while segment 1 is unset
    std::vector<DesignElement> elements = {bar, sash, pane};

    // Moving by (5, −5) shifts the bar's centre line from y 20 to 15 and rebuilds screenPolygon in
    // corner order 1, 2, 4, 3.
    translateElementPoints(elements, {0, 0}, {5, -5}, geometry);
    const DesignElement& b = elements[0];
    EXPECT_EQ(b.centreLine, (CanvasSegment{{15, 15}, {115, 15}}));
    EXPECT_EQ(b.innerLine, (CanvasSegment{{15, 20}, {115, 20}}));
    EXPECT_EQ(b.rect, CanvasQuad{});  // a bar's all-zero rectangle stays
    EXPECT_EQ(b.endJoints.end1.position, 10);
    EXPECT_EQ(b.screenPolygon, (std::array<int32_t, 8>{15, 15, 15, 25, 115, 25, 115, 15}));
    const DesignElement& s = elements[1];
    EXPECT_EQ(s.rect.corner1, (CanvasPoint{5, 35}));
    EXPECT_EQ(s.symbol.segment2.p2, (CanvasPoint{25, 40}));
    EXPECT_EQ(s.symbol.segment3, CanvasSegment{});  // a sliding symbol's unset third segment stays
    EXPECT_EQ(elements[2].symbol.segment3, (CanvasSegment{{1, 1}, {2, 2}}));

    // Scaling by 2 about (5, −5) maps the point (115, 15) to (5 + 2 × 110, −5 + 2 × 20) = (225,
    // 35). The sash corner (65, 95) likewise becomes (125, 195).
    scaleElementPoints(elements, {5, -5}, 2.0, geometry);
    EXPECT_EQ(elements[0].centreLine.p2, (CanvasPoint{225, 35}));
    EXPECT_EQ(elements[1].outline.corner4, (CanvasPoint{125, 195}));
    EXPECT_EQ(elements[1].screenPolygon[4], 125);
}

TEST(ElementDrawingTest, EachKindIsDrawnItsOwnWay) {
    resetDesignState();
    designState.cornerMarkLabel = "转折线";
    const JointMarks marks;
    // Each case gives the expected number of filled polygons, dashed symbol lines and solid symbol
    // lines for one element kind.
    struct Case {
        const char* what;
        DesignElement element;
        size_t polygons;
        size_t dashedLines;
        size_t solidSymbolLines;
    };
    DesignElement division = block({10, 10}, {100, 12}, kCasementDivisionLine);
    division.innerLine = {{10, 11}, {100, 11}};
    DesignElement inward = block({10, 10}, {100, 100}, kInwardCasementSash);
    inward.inward = 1;
    inward.symbol.segment1 = {{20, 20}, {50, 50}};
    DesignElement outward = inward;
    outward.inward = 0;
    DesignElement pane = block({10, 10}, {100, 100}, kCasementFixedPane);
    pane.symbol.segment1 = {{20, 20}, {50, 50}};
    const Case cases[] = {
        {"bar", block({10, 10}, {100, 20}), 1, 0, 0},
        {"division line", division, 0, 1, 0},
        {"inward sash", inward, 1, 5, 0},
        {"outward sash", outward, 1, 0, 5},
        {"pane: only its symbol", pane, 0, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingCanvas canvas;
        drawElement(c.element, kElementHighlight, canvas, marks, false);
        const auto polygons = canvas.ofKind(Op::Polygon);
        EXPECT_EQ(polygons.size(), c.polygons);
        // Polygons take the fill colour passed in, and every line uses the symbol colour. The pen
        // is left black and solid afterwards.
        for (const auto& p : polygons) EXPECT_EQ(p.state.fillColour, kElementHighlight);
        size_t dashed = 0, solidSymbol = 0;
        for (const auto& l : canvas.ofKind(Op::Line)) {
            EXPECT_EQ(l.state.penColour, kSymbolColour);
            dashed += l.state.penStyle == platform::kPenDashed;
            solidSymbol += l.state.penStyle == platform::kPenSolid;
        }
        EXPECT_EQ(dashed, c.dashedLines);
        EXPECT_EQ(solidSymbol, c.solidSymbolLines);
        EXPECT_EQ(canvas.state.penColour, 0u);
        EXPECT_EQ(canvas.state.penStyle, platform::kPenSolid);
    }

    // A corner post: its polygon and its mark; only the editor's drawing records the label's reach.
    DesignElement post = block({100, 100}, {103, 300}, kCornerPost);
    post.orientation = kVertical;
    post.centreLine = {{101, 100}, {101, 300}};
    RecordingCanvas canvas;
    // With the last argument true, the post is drawn with its one label, but jointMarkReach stays
    // at the origin. With false, as the editor draws, the label's reach is recorded.
    drawElement(post, kElementFill, canvas, marks, true);
    EXPECT_EQ(canvas.ofKind(Op::Text).size(), 1u);
    EXPECT_EQ(designState.jointMarkReach, CanvasPoint{});
    drawElement(post, kElementFill, canvas, marks, false);
    EXPECT_NE(designState.jointMarkReach, CanvasPoint{});
    resetDesignState();
}

}  // namespace
