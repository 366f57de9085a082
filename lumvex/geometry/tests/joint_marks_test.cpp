// Tests of the joint marks of corner posts and splice strips on a recording canvas.
#include "lumvex/geometry/joint_marks.h"

#include <gtest/gtest.h>

#include <vector>

#include "lumvex/model/element_kind.h"

namespace lumvex {
namespace {

using platform::RecordingCanvas;
using Op = RecordingCanvas::Op;
using Coords = std::vector<int>;

// Each test starts from a reset global designState with both mark labels set, draws through one
// JointMarks onto a RecordingCanvas, and then reads the recorded ops back by kind.
class JointMarksTest : public ::testing::Test {
  protected:
    // The reset comes before the labels so that they survive it; the text ops in the tests must
    // carry exactly these strings.
    void SetUp() override {
        resetDesignState();
        designState.cornerMarkLabel = "转折线";
        designState.spliceMarkLabel = "拼接线";
    }
    // Resetting again keeps zoom, reach and labels from leaking into later tests that share
    // designState.
    void TearDown() override { resetDesignState(); }

    // Only kind, orientation and centre line are set and every other field keeps its default,
    // which is enough for drawJointMark here.
    static DesignElement joint(ElementKind kind, int32_t orientation, CanvasPoint s, CanvasPoint e) {
        DesignElement element;
        element.kind = kind;
        element.orientation = orientation;
        element.centreLine = {s, e};
        return element;
    }

    JointMarks marks;
    RecordingCanvas canvas;
};

// The expected numbers trace from the start point (400, 100) at zoom one: the leader runs 20 units
// up to y 80, the crossbar spans 20 either side of x 400, and the label sits 21 left and 34 up, at
// (379, 66).
TEST_F(JointMarksTest, VerticalCornerPostAtZoomOne) {
    marks.drawJointMark(joint(kCornerPost, kVertical, {400, 100}, {400, 300}), canvas);
    const auto polygons = canvas.ofKind(Op::Polygon);
    ASSERT_EQ(polygons.size(), 1u);
    // The L-shaped corner symbol lies right of and above the start point, within x 403..416 and y
    // 84..97.
    EXPECT_EQ(polygons[0].coords, (Coords{403, 84, 403, 97, 416, 97, 416, 94, 406, 94, 406, 84}));
    EXPECT_EQ(polygons[0].state.fillColour, kJointSymbolFill);

    const auto lines = canvas.ofKind(Op::Line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].coords, (Coords{400, 100, 400, 80}));
    EXPECT_EQ(lines[1].coords, (Coords{380, 80, 420, 80}));
    EXPECT_EQ(lines[0].state.penColour, kJointMarkerLine);
    EXPECT_EQ(lines[0].state.penWidth, 0);
    // The third line is the centre line itself, redrawn from start to end with pen colour 0, after
    // the two marker lines drawn in kJointMarkerLine.
    EXPECT_EQ(lines[2].coords, (Coords{400, 100, 400, 300}));
    EXPECT_EQ(lines[2].state.penColour, 0u);

    const auto texts = canvas.ofKind(Op::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "转折线");
    EXPECT_EQ(texts[0].coords, (Coords{379, 66}));
    EXPECT_TRUE(texts[0].state.fontBold);
    EXPECT_EQ(texts[0].state.fontSize, 10);
    EXPECT_EQ(texts[0].state.textColour, kJointLabelText);
    EXPECT_EQ(texts[0].state.fontEscapement, 0);

    // Reach y is the start y minus 45 at this zoom, 100 - 45 = 55; x stays at its reset 0 because
    // a vertical mark writes only y.
    EXPECT_EQ(designState.jointMarkReach.y, 55);
    EXPECT_EQ(designState.jointMarkReach.x, 0);
    // Left behind: black pen and text.
    EXPECT_EQ(canvas.state.penColour, 0u);
    EXPECT_EQ(canvas.state.textColour, 0u);
}

TEST_F(JointMarksTest, HorizontalSpliceStripLiesLeftOfItsStart) {
    // In the horizontal case the leader runs 20 units left to x 380 and the crossbar stands
    // upright there, so the marks lie left of the start point rather than along the strip.
    marks.drawJointMark(joint(kSpliceStrip, kHorizontal, {400, 100}, {600, 100}), canvas);
    const auto polygons = canvas.ofKind(Op::Polygon);
    ASSERT_EQ(polygons.size(), 3u);
    // The splice symbol is a 13 by 3 bar with one triangle below it pointing up and one above it
    // pointing down.
    EXPECT_EQ(polygons[0].coords, (Coords{384, 92, 397, 92, 397, 89, 384, 89}));
    EXPECT_EQ(polygons[1].coords, (Coords{390, 93, 388, 97, 392, 97}));
    EXPECT_EQ(polygons[2].coords, (Coords{390, 88, 388, 84, 392, 84}));

    const auto lines = canvas.ofKind(Op::Line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].coords, (Coords{400, 100, 380, 100}));
    EXPECT_EQ(lines[1].coords, (Coords{380, 80, 380, 120}));
    EXPECT_EQ(lines[2].coords, (Coords{400, 100, 600, 100}));

    const auto texts = canvas.ofKind(Op::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "拼接线");
    // The turned label sits 35 left of and 20 below the start point: (400 - 35, 100 + 20).
    EXPECT_EQ(texts[0].coords, (Coords{365, 120}));
    // The label is drawn with escapement 900 and the canvas is put back to 0 afterwards, so the
    // rotation does not carry into later text.
    EXPECT_EQ(texts[0].state.fontEscapement, 900);
    EXPECT_EQ(canvas.state.fontEscapement, 0);
    // Reach x = 400 - 45 = 355 for a horizontal mark, and y is left at 0.
    EXPECT_EQ(designState.jointMarkReach.x, 355);
    EXPECT_EQ(designState.jointMarkReach.y, 0);
}

// drawJointArrows draws only the symbol polygons, with no leader, crossbar or centre line. The
// third argument 2 gives the bar-and-triangles shape seen for splice strips and 1 gives the L seen
// for corner posts, each placed against the segment's start.
TEST_F(JointMarksTest, VerticalSpliceAndHorizontalCornerSymbols) {
    marks.drawJointArrows({{400, 100}, {400, 300}}, kVertical, 2, canvas);
    marks.drawJointArrows({{400, 100}, {600, 100}}, kHorizontal, 1, canvas);
    const auto polygons = canvas.ofKind(Op::Polygon);
    ASSERT_EQ(polygons.size(), 4u);
    // For a vertical segment the splice bar stands upright right of the start, with triangles
    // pointing at it from the left and from the right.
    EXPECT_EQ(polygons[0].coords, (Coords{408, 84, 408, 97, 411, 97, 411, 84}));
    EXPECT_EQ(polygons[1].coords, (Coords{407, 90, 403, 88, 403, 92}));
    EXPECT_EQ(polygons[2].coords, (Coords{412, 90, 416, 88, 416, 92}));
    // The horizontal corner L mirrors the vertical one and now lies left of the start point, at x
    // 384..397.
    EXPECT_EQ(polygons[3].coords, (Coords{384, 84, 384, 97, 397, 97, 397, 94, 387, 94, 387, 84}));
    EXPECT_TRUE(canvas.ofKind(Op::Line).empty());
}

// Label offsets are 21 and 34 times the zoom. Font sizes 23 at 2.35 and 10 at 1.05 show the size
// is not rounded up, while 0.09 still yields 1.
TEST_F(JointMarksTest, FontSizeAndCoordinatesFollowTheZoom) {
    struct Case {
        double zoom;
        int fontSize;
        Coords label;
    };
    // Coordinates are truncated toward zero, also below zero.
    const Case cases[] = {
        {0.09, 1, {8, 16}},      // 10 - 1.89, 20 - 3.06
        {2.35, 23, {-39, -59}},  // 10 - 49.35, 20 - 79.9
        {1.05, 10, {-12, -15}},  // 10 - 22.05, 20 - 35.7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        designState.designZoom = c.zoom;
        // Clearing the entries keeps the previous case's text out of ofKind, so each case sees
        // exactly one text op.
        canvas.entries.clear();
        marks.drawJointMark(joint(kCornerPost, kVertical, {10, 20}, {10, 90}), canvas);
        const auto texts = canvas.ofKind(Op::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].state.fontSize, c.fontSize);
        EXPECT_EQ(texts[0].coords, c.label);
        // The reach keeps its fraction and may go negative: at zoom 2.35 it is 20 - 105.75 =
        // -85.75. It is compared as a double, unlike the truncated label coordinates.
        EXPECT_DOUBLE_EQ(designState.jointMarkReach.y, 20 - 45 * c.zoom);
    }
}

// With the extra true argument both marks still draw their text, but the reach preset to {7, 9} is
// not updated.
TEST_F(JointMarksTest, PictureDrawingLeavesTheReach) {
    designState.jointMarkReach = {7, 9};
    marks.drawJointMark(joint(kCornerPost, kVertical, {400, 100}, {400, 300}), canvas, true);
    marks.drawJointMark(joint(kSpliceStrip, kHorizontal, {400, 100}, {600, 100}), canvas, true);
    EXPECT_EQ(canvas.ofKind(Op::Text).size(), 2u);
    EXPECT_EQ(designState.jointMarkReach.x, 7);
    EXPECT_EQ(designState.jointMarkReach.y, 9);
}

TEST_F(JointMarksTest, OtherKindsGetNoMark) {
    // Frames, bars, sashes, fixed panes and the raw value 20.5f all pass through without a mark.
    for (ElementKind kind : {kCasementWindowFrame, kBar, kInwardCasementSash, kCasementFixedPane, 20.5f}) {
        marks.drawJointMark(joint(kind, kVertical, {400, 100}, {400, 300}), canvas);
    }
    // Not even the centre line is drawn for these kinds, and reach y keeps its reset 0.
    EXPECT_TRUE(canvas.entries.empty());
    EXPECT_EQ(designState.jointMarkReach.y, 0);
}

}  // namespace
}  // namespace lumvex
