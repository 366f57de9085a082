// Tests of the commands on the selected bar and on the whole drawing: end angles, corner posts and
// splice strips, through-length bars, clearing the drawing and the CAD copy of an empty drawing.
#include <gtest/gtest.h>

#include "lumvex/editor/tests/editor_test_support.h"
#include "lumvex/geometry/corner_angles.h"

namespace lumvex::testing_support {
namespace {

class DrawingCommandsTest : public EditorTest {
  protected:
    // The fixture systems plus a splice strip of the door system and a corner post of a window
    // system other than the chosen one.
    void SetUp() override {
        EditorTest::SetUp();
        std::vector<MaterialRow> rows = fixtureRows();
        rows.push_back(row(kCasementDoor, "PD", "拼接条", "PJ"));
        rows.push_back(row(kCasementWindow, "PW", "拼接条", "WJ"));
        rows.push_back(row(kCasementWindow, "PW-OTHER", "转角", "ZJ"));
        ASSERT_TRUE(fixture.writeMaterials(rows));
    }
    // A frame of the kind with one vertical bar in the middle, selected.
    int32_t frameWithSelectedBar(ElementKind frameKind) {
        builder.addFrame(frameKind, {100, 100}, {1600.9, 1300});
        const int32_t bar = builder.addBar(kBar, kVertical, {850, 700});
        followBuilder();
        editor.selectedElement = bar;
        return bar;
    }
};

TEST_F(DrawingCommandsTest, CornerPostWithoutItsMaterialIsToldAndChangesNothing) {
    frameWithSelectedBar(kCasementWindowFrame);
    const DesignSnapshot before;
    editor.setSelectedBarJoint(20);
    expectMessage("数据库中未找到<转角>型材,请添加后再设置.");
    EXPECT_EQ(DesignSnapshot(), before);
}

TEST_F(DrawingCommandsTest, SpliceStripInADoorFrameUsesTheDoorSystem) {
    const int32_t bar = frameWithSelectedBar(kCasementDoorFrame);
    const int32_t frames = editor.frameKeyCounter;
    const double drawnLength = at(bar).profile.drawnLength;
    const size_t steps = designState.undoSteps.size();
    designState.jointFrameKind = 0.0f;
    editor.setSelectedBarJoint(21);
    expectMessage(nullptr);
    EXPECT_FLOAT_EQ(designState.jointFrameKind, 1.2f);
    EXPECT_TRUE(kindIs(at(bar).kind, kSpliceStrip));
    EXPECT_EQ(at(bar).profile.code, "PJ");
    EXPECT_DOUBLE_EQ(at(bar).profile.drawnLength, drawnLength);
    EXPECT_EQ(editor.frameKeyCounter, frames + 1);
    EXPECT_EQ(editor.selectedElement, 0);
    EXPECT_EQ(designState.undoSteps.size(), steps + 1);
}

TEST_F(DrawingCommandsTest, RefusedJointAndSlidingFrameKeepTheBarAsItWas) {
    // Mixed corners: setJoint refuses, and the bar keeps its own profile.
    const int32_t bar = frameWithSelectedBar(kCasementWindowFrame);
    CornerAngles().setCornerAngle(1, 1, 90.0f);
    const DesignSnapshot before;
    editor.setSelectedBarJoint(21);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "当前矩形边框左上角与右上角的角度不同.");
    EXPECT_EQ(DesignSnapshot().undoSteps, before.undoSteps);
    EXPECT_TRUE(kindIs(at(bar).kind, kBar));
    EXPECT_NE(at(bar).profile.code, "WJ");

    // In a sliding frame nothing is made and nothing is told.
    resetDesignState();
    designState.designZoom = 7.0;
    builder = DesignBuilder();
    dialogs.boxes.clear();
    frameWithSelectedBar(kSlidingWindowFrame);
    const DesignSnapshot sliding;
    editor.setSelectedBarJoint(20);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(DesignSnapshot(), sliding);
}

TEST_F(DrawingCommandsTest, ThroughLengthClearsTheSelection) {
    const int32_t bar = frameWithSelectedBar(kCasementWindowFrame);
    const size_t steps = designState.undoSteps.size();
    editor.setSelectedBarThrough();
    EXPECT_EQ(editor.selectedElement, 0);
    EXPECT_EQ(at(bar).links.throughLength, 1);
    EXPECT_EQ(designState.undoSteps.size(), steps + 1);
}

TEST_F(DrawingCommandsTest, EndAngleIsOneStepThatUndoAndRedoTakeExactly) {
    // An earlier placement on the history, then the corner change of the frame's top side.
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1600.9, 1300});
    followBuilder();
    const size_t steps = designState.undoSteps.size();
    clickBar(kBar, kVertical, {850, 700});
    ASSERT_EQ(designState.undoSteps.size(), steps + 1);
    const std::vector<DesignElement> placed = designState.designElements;
    putOnRedoSide();

    editor.selectedElement = 3;  // the top side
    editor.setSelectedEndAngle(1, 90.0f);
    const std::vector<DesignElement> edited = designState.designElements;
    ASSERT_NE(edited, placed);
    EXPECT_EQ(designState.undoSteps.size(), steps + 2);
    EXPECT_TRUE(designState.redoSteps.empty());
    EXPECT_TRUE(designState.undoneElements.empty());

    // Undo takes exactly the new corner back and redo repeats it; then the bar goes with the step before.
    editor.undo();
    EXPECT_EQ(designState.designElements, placed);
    EXPECT_TRUE(designState.undoneElements.empty());
    editor.redo();
    EXPECT_EQ(designState.designElements, edited);
    editor.undo();
    editor.undo();
    ASSERT_EQ(designState.designElements.size(), 4u);
    EXPECT_TRUE(kindIs(designState.designElements[3].kind, kCasementWindowFrame));

    // Nothing selected: nothing changes and nothing is recorded.
    const size_t allSteps = designState.undoSteps.size();
    editor.selectedElement = 0;
    editor.setSelectedEndAngle(2, 90.0f);
    EXPECT_EQ(designState.undoSteps.size(), allSteps);
}

TEST_F(DrawingCommandsTest, ClearDrawingThenUndoHasNothingToTakeBack) {
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1600.9, 1300});
    followBuilder();
    clickBar(kBar, kVertical, {850, 700});
    editor.undo();
    editor.setDrawingTool(kBar, kVertical);
    editor.clearDrawing();
    EXPECT_TRUE(designState.designElements.empty());
    EXPECT_TRUE(designState.undoSteps.empty());
    EXPECT_TRUE(designState.redoSteps.empty());
    EXPECT_TRUE(designState.undoneElements.empty());
    EXPECT_DOUBLE_EQ(designState.designZoom, 1.0);
    EXPECT_FLOAT_EQ(editor.toolKind, 0.0f);
    EXPECT_TRUE(editor.horizontalChain.empty());

    EXPECT_FALSE(editor.undo());
    EXPECT_EQ(view.status[kStatusMessagePart], "当前已撤销到最原始!");
    clickFrame(kCasementWindowFrame, {100, 100}, {700, 900});
    ASSERT_FALSE(designState.designElements.empty());
    EXPECT_EQ(designState.designElements.front().frameKey, 1);
}

TEST_F(DrawingCommandsTest, EmptyDrawingNeverReachesTheCadCopy) {
    int copies = 0;
    editor.cadExport = [&copies] { ++copies; };
    editor.exportDrawingToCad();
    expectMessage("当前没有绘制任何图形,请绘制后再转到CAD!");
    EXPECT_EQ(copies, 0);
    builder.addFrame(kCasementWindowFrame, {100, 100}, {700, 900});
    editor.exportDrawingToCad();
    EXPECT_EQ(copies, 1);
}

}  // namespace
}  // namespace lumvex::testing_support
