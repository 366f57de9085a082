// Tests of the dimension chains: building, rounding, drawing, text boxes and the text under the mouse.
#include "lumvex/geometry/dimension_chains.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumvex/geometry/testing/design_builder.h"

namespace lumvex {
namespace {

using platform::RecordingCanvas;
using Op = RecordingCanvas::Op;

class DimensionChainsTest : public ::testing::Test {
  protected:
    void SetUp() override { resetDesignState(); }
    void TearDown() override { resetDesignState(); }

    // A frame 1500 mm wide and 1200 mm high with its top-left corner at (20, 20).
    void addFrame() { builder.addFrame(kCasementWindowFrame, {20, 20}, {20 + 1500.0 / 7, 20 + 1200.0 / 7}); }

    void buildAndDraw(int32_t hover = 0) {
        chains.buildDimensionChains(horizontal, vertical);
        chains.drawDimensionChains(boxes, horizontal, vertical, hover, canvas);
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& e : canvas.ofKind(Op::Text)) out.push_back(e.text);
        return out;
    }

    DesignBuilder builder;
    DimensionChains chains;
    DimensionChain horizontal, vertical;
    std::vector<DimensionBox> boxes;
    RecordingCanvas canvas;
};

TEST_F(DimensionChainsTest, OneFrameGivesOneWidthAndOneHeight) {
    addFrame();
    buildAndDraw();
    ASSERT_EQ(horizontal.size(), 2u);
    ASSERT_EQ(vertical.size(), 2u);
    const double bottom = 20 + 1200.0 / 7, right = 20 + 1500.0 / 7;
    // The chains lie 350 mm below and right of the outermost lines.
    EXPECT_NEAR(horizontal[0].x, 20, 1e-9);
    EXPECT_NEAR(horizontal[1].x, right, 1e-9);
    EXPECT_NEAR(horizontal[0].y, bottom + 50, 1e-9);
    EXPECT_NEAR(vertical[1].y, bottom, 1e-9);
    EXPECT_NEAR(vertical[0].x, right + 50, 1e-9);
    // The global copies follow.
    ASSERT_EQ(designState.horizontalChain.size(), 2u);
    EXPECT_EQ(designState.verticalChain[1].y, vertical[1].y);

    EXPECT_EQ(texts(), (std::vector<std::string>{"1500", "1200"}));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].chain, 1);
    EXPECT_EQ(boxes[0].value, 1500);
    EXPECT_EQ(boxes[1].chain, 2);
    EXPECT_EQ(boxes[1].value, 1200);
    EXPECT_EQ(boxes[1].startPoint.y, vertical[0].y);
    EXPECT_EQ(boxes[1].endPoint.y, vertical[1].y);
    EXPECT_EQ(designState.designWidth, 1500);
    EXPECT_EQ(designState.designHeight, 1200);

    // Horizontal dimension: extension line, dimension line, extension line, two ticks; no overall.
    const auto lines = canvas.ofKind(Op::Line);
    ASSERT_EQ(lines.size(), 10u);
    const int y = static_cast<int>(bottom + 50);  // 241
    EXPECT_EQ(lines[0].coords, (std::vector<int>{20, y - 30, 20, y}));
    EXPECT_EQ(lines[1].coords,
              (std::vector<int>{20, static_cast<int>(bottom + 45), 234, static_cast<int>(bottom + 45)}));
    EXPECT_EQ(lines[3].coords, (std::vector<int>{25, static_cast<int>(bottom + 40), 15, y}));
    EXPECT_EQ(lines[0].state.penWidth, 0);
    EXPECT_EQ(lines[3].state.penWidth, 3);
    EXPECT_EQ(lines[4].state.penWidth, 3);
    EXPECT_EQ(lines[0].state.penColour, kDimensionColour);
    // Text at the midpoint less half the estimated width (12 / 72 * 4 * 48 / 2 = 16), 20 units up.
    const auto text = canvas.ofKind(Op::Text);
    EXPECT_EQ(text[0].coords,
              (std::vector<int>{static_cast<int>(20 + 750.0 / 7 - 16), static_cast<int>(bottom + 30)}));
    EXPECT_EQ(text[0].state.fontSize, 12);
    EXPECT_EQ(text[0].state.textColour, kDimensionColour);
    EXPECT_EQ(text[0].state.fontEscapement, 0);
    EXPECT_EQ(text[1].state.fontEscapement, 900);
    EXPECT_EQ(canvas.state.fontEscapement, 0);
    // The canvas is left with font size 7 and a black pen.
    EXPECT_EQ(canvas.state.fontSize, 7);
    EXPECT_EQ(canvas.state.penColour, 0u);
}

TEST_F(DimensionChainsTest, MullionSplitsTheWidthAndAddsTheOverallDimension) {
    addFrame();
    builder.addBar(kBar, kVertical, {20 + 600.0 / 7, 100});
    // Sashes do not take part in the chains.
    builder.addSash(kInwardCasementSash, {30, 100});
    buildAndDraw();
    ASSERT_EQ(horizontal.size(), 3u);
    EXPECT_NEAR(horizontal[1].x, 20 + 600.0 / 7, 1e-9);
    EXPECT_EQ(vertical.size(), 2u);
    EXPECT_EQ(texts(), (std::vector<std::string>{"600", "900", "1500", "1200"}));
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].value, 600);
    EXPECT_EQ(boxes[1].value, 900);
    EXPECT_EQ(boxes[2].value, 1200);
    EXPECT_EQ(boxes[2].chain, 2);
    EXPECT_EQ(designState.designWidth, 1500);
    // The overall text lies d(105) outside the chain line.
    const auto text = canvas.ofKind(Op::Text);
    EXPECT_EQ(text[2].coords[1], static_cast<int>(horizontal[0].y + 15));
}

TEST_F(DimensionChainsTest, HoveredTextIsHighlightedAndFoundUnderThePoint) {
    addFrame();
    builder.addBar(kBar, kVertical, {20 + 600.0 / 7, 100});
    buildAndDraw(2);
    const auto text = canvas.ofKind(Op::Text);
    ASSERT_EQ(text.size(), 4u);
    EXPECT_TRUE(text[1].state.fontBold);
    EXPECT_EQ(text[1].state.textColour, kDimensionHighlight);
    for (int i : {0, 2, 3}) {
        EXPECT_FALSE(text[i].state.fontBold);
        EXPECT_EQ(text[i].state.textColour, kDimensionColour);
    }
    // Points strictly inside a box find it; its edges do not.
    for (size_t i = 0; i < boxes.size(); ++i) {
        const CanvasQuad& t = boxes[i].textBox;
        const CanvasPoint centre{(t.corner1.x + t.corner4.x) / 2, (t.corner1.y + t.corner4.y) / 2};
        EXPECT_EQ(chains.dimensionAt(centre, boxes), static_cast<int32_t>(i + 1));
        EXPECT_EQ(chains.dimensionAt({t.corner1.x, centre.y}, boxes), 0);
        EXPECT_EQ(chains.dimensionAt({centre.x, t.corner4.y}, boxes), 0);
    }
    EXPECT_EQ(chains.dimensionAt({0, 0}, boxes), 0);

    // A hover number beyond the boxes highlights nothing.
    canvas.entries.clear();
    chains.drawDimensionChains(boxes, horizontal, vertical, 9, canvas);
    for (const auto& e : canvas.ofKind(Op::Text)) EXPECT_FALSE(e.state.fontBold);
}

TEST_F(DimensionChainsTest, DedupeKeepsTheFirstOfValuesRoundingAlike) {
    struct Case {
        std::vector<double> in, out;
    };
    const Case cases[] = {
        {{100.02, 100.04}, {100.02}},         {{100.04, 100.02}, {100.04}},
        {{100.04, 100.06}, {100.04, 100.06}}, {{5, 3.01, 3.04, 5.02, 3.06}, {5, 3.01, 3.06}},
        {{-0.04, 0.04, 0.0}, {-0.04}},        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<double> v = c.in;
        chains.dedupeRounded(v);
        EXPECT_EQ(v, c.out);
    }
}

TEST_F(DimensionChainsTest, LinesRoundingToOneTenthMakeOnePoint) {
    addFrame();
    // Two mullion lines whose x rounds to the same tenth: the first in element order is kept.
    DesignElement a = designState.designElements[0];
    a.kind = kBar;
    a.centreLine.p1.x = 100.02;
    DesignElement b = a;
    b.centreLine.p1.x = 100.04;
    designState.designElements.push_back(b);
    designState.designElements.push_back(a);
    chains.buildDimensionChains(horizontal, vertical);
    ASSERT_EQ(horizontal.size(), 3u);
    EXPECT_EQ(horizontal[1].x, 100.04);
}

TEST_F(DimensionChainsTest, OverallShowsTheSumOfRoundedValues) {
    const DimensionChain h = {{10, 300}, {10 + 1000.04 / 7, 300}, {10 + 1000.04 / 7 + 999.97 / 7, 300}};
    chains.drawDimensionChains(boxes, h, {}, 0, canvas);
    EXPECT_EQ(texts(), (std::vector<std::string>{"1000", "1000", "2000"}));
    EXPECT_EQ(designState.designWidth, 2000);
    EXPECT_EQ(boxes[0].value, 1000);
    // An empty vertical chain leaves the height alone.
    designState.designHeight = 777;
    chains.drawDimensionChains(boxes, h, {}, 0, canvas);
    EXPECT_EQ(designState.designHeight, 777);
    // A one-point chain draws nothing and sets the size to 0.
    canvas.entries.clear();
    chains.drawDimensionChains(boxes, {{10, 300}}, {{400, 20}}, 0, canvas);
    EXPECT_TRUE(canvas.ofKind(Op::Line).empty());
    EXPECT_TRUE(canvas.ofKind(Op::Text).empty());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(designState.designWidth, 0);
    EXPECT_EQ(designState.designHeight, 0);
}

TEST_F(DimensionChainsTest, ZeroDimensionHasNoTextAndLaterBoxesMoveUp) {
    designState.designZoom = 50;
    // 0.01 mm apart (rounds to 0.0), then 14 mm.
    const double x1 = 10, x2 = 10 + 0.01 * 50 / 7, x3 = x2 + 14.0 * 50 / 7;
    const DimensionChain h = {{x1, 900}, {x2, 900}, {x3, 900}};
    chains.drawDimensionChains(boxes, h, {}, 1, canvas);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0].value, 14, 1e-12);
    EXPECT_EQ(boxes[0].startPoint.x, x2);
    const auto text = canvas.ofKind(Op::Text);
    ASSERT_EQ(text.size(), 2u);  // the 14 and the overall
    EXPECT_EQ(text[0].text, "14");
    EXPECT_TRUE(text[0].state.fontBold);  // position 1 is the 14 now
    // Both dimensions draw their lines: 3 + 1 tick, then 3 + 2 ticks, then the overall 3 + 2.
    EXPECT_EQ(canvas.ofKind(Op::Line).size(), 14u);
}

TEST_F(DimensionChainsTest, TextEstimatesFollowTheFontSize) {
    // At zoom 1.0: 1200 mm has 4 characters, 1187.5 mm has 6.
    EXPECT_DOUBLE_EQ(chains.dimensionTextHalfWidth(1200.0 / 7, 12), 16);
    EXPECT_DOUBLE_EQ(chains.dimensionTextHalfWidth(1187.5 / 7, 12), 24);
    const DimensionBox h = chains.dimensionTextBox({100, 50}, 1200.0 / 7, 12, 1);
    EXPECT_DOUBLE_EQ(h.textBox.corner1.x, 100);
    EXPECT_DOUBLE_EQ(h.textBox.corner1.y, 50);
    EXPECT_DOUBLE_EQ(h.textBox.corner4.x, 132);
    EXPECT_DOUBLE_EQ(h.textBox.corner4.y, 66);
    EXPECT_EQ(h.textBox.corner2.x, 0);
    EXPECT_EQ(h.value, 0);
    EXPECT_EQ(h.chain, 0);
    const DimensionBox v = chains.dimensionTextBox({100, 50}, 1200.0 / 7, 12, 2);
    EXPECT_DOUBLE_EQ(v.textBox.corner1.x, 100);
    EXPECT_DOUBLE_EQ(v.textBox.corner1.y, 18);
    EXPECT_DOUBLE_EQ(v.textBox.corner4.x, 116);
    EXPECT_DOUBLE_EQ(v.textBox.corner4.y, 50);

    double distance = 0;
    const CanvasPoint m = chains.dimensionMidpoint({10, 40}, {10, 100}, distance);
    EXPECT_EQ(m.x, 10);
    EXPECT_EQ(m.y, 70);
    EXPECT_EQ(distance, 60);
    const CanvasPoint n = chains.dimensionMidpoint({10, 40}, {30, 40}, distance);
    EXPECT_EQ(n.x, 20);
    EXPECT_EQ(distance, 20);

    // At zoom 0.08 d(84) is 0.96: the font size becomes 1, and so does the estimate's.
    designState.designZoom = 0.08;
    const DimensionChain h2 = {{10, 300}, {10 + 1200 * 0.08 / 7, 300}};
    chains.drawDimensionChains(boxes, h2, {}, 0, canvas);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(canvas.ofKind(Op::Text)[0].state.fontSize, 1);
    EXPECT_NEAR(boxes[0].textBox.corner4.x - boxes[0].textBox.corner1.x, 1.0 / 72 * 4 * 48, 1e-12);
}

}  // namespace
}  // namespace lumvex
