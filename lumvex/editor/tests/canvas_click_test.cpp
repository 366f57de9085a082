// Tests of the canvas events: the left click (selection, dimension edit, placement and the two
// clicks of a frame), the keys, the pan events of the input device and the right-click menus.
#include <gtest/gtest.h>

#include "common/texts.h"
#include "lumvex/editor/tests/editor_test_support.h"

namespace lumvex::testing_support {
namespace {

// Where a click opens the dimension box: the middle of its text.
CanvasPoint overText(const DimensionBox& box) {
    return {(box.textBox.corner1.x + box.textBox.corner4.x) / 2,
            (box.textBox.corner1.y + box.textBox.corner4.y) / 2};
}

using CanvasClickTest = EditorTest;

TEST_F(CanvasClickTest, ClicksSelectClearOrKeepTheSelection) {
    builder.addFrame(kCasementWindowFrame, {100, 100}, {700, 900});
    followBuilder();
    moveAndClick({120, 500});  // on the left side
    EXPECT_EQ(editor.selectedElement, 1);
    EXPECT_GT(grid.rowCount(), 1);  // the profile is shown
    moveAndClick({400, 500});       // inside the empty cell: kept
    EXPECT_EQ(editor.selectedElement, 1);
    moveAndClick({50, 50});  // outside every cell: cleared
    EXPECT_EQ(editor.selectedElement, 0);
    EXPECT_EQ(grid.rowCount(), 1);

    // With a tool active, a click on an element only selects it.
    editor.setDrawingTool(kBar, kVertical);
    const DesignSnapshot before;
    moveAndClick({400, 120});  // on the top side
    EXPECT_EQ(editor.selectedElement, 3);
    EXPECT_EQ(DesignSnapshot(), before);
}

TEST_F(CanvasClickTest, FrameByTwoClicksEndsTheTool) {
    editor.setDrawingTool(kCasementWindowFrame, std::nullopt, 1, 1);
    moveAndClick({100, 100});
    EXPECT_EQ(editor.cornerPending, 1);
    EXPECT_TRUE(designState.designElements.empty());
    moveAndClick({700.0, 900});
    EXPECT_EQ(editor.cornerPending, 0);
    EXPECT_EQ(designState.designElements.size(), 4u);
    EXPECT_FLOAT_EQ(editor.toolKind, 0.0f);
    EXPECT_EQ(editor.frameReady, 0);
    EXPECT_FALSE(editor.horizontalChain.empty());
    moveAndClick({1000, 1000});  // no tool: nothing placed
    EXPECT_EQ(designState.designElements.size(), 4u);
}

TEST_F(CanvasClickTest, SecondCornerNotRightOfAndBelowTheFirstMakesNoFrame) {
    const struct {
        const char* name;
        CanvasPoint second;
        int32_t keyState;
    } cases[] = {
        {"left", {300, 600}, 0},
        {"above", {600, 300}, 0},
        {"same point", {400, 400}, 0},
        {"same x", {400, 600}, 0},
        // Key state 1 keeps the y of the previous second corner, which is 0 before any frame; the
        // mouse itself lies below and right of the first corner.
        {"key state 1 before any frame", {600, 600}, 1},
        {"key state 2 before any frame", {600, 600}, 2},
    };
    for (const auto& c : cases) {
        editor.frameCorner2 = {0, 0};
        editor.setDrawingTool(kCasementWindowFrame, std::nullopt, 1, 1);
        moveAndClick({400, 400});
        moveAndClick(c.second, c.keyState);
        EXPECT_TRUE(designState.designElements.empty()) << c.name;
        EXPECT_EQ(editor.cornerPending, 0) << c.name;
        EXPECT_FLOAT_EQ(editor.toolKind, kCasementWindowFrame) << c.name;  // the tool stays for a new try
    }
    // The next click is a first corner again.
    moveAndClick({100, 100});
    EXPECT_EQ(editor.cornerPending, 1);
    EXPECT_EQ(editor.frameCorner1, (CanvasPoint{100, 100}));
}

TEST_F(CanvasClickTest, CornersSnapAndKeyStatesKeepOneCoordinate) {
    builder.addFrame(kCasementWindowFrame, {100, 100}, {700, 900});
    builder.addFrame(kCasementWindowFrame, {1300, 100}, {1900, 900});
    followBuilder();
    editor.setDrawingTool(kCasementWindowFrame, std::nullopt, 1, 1);
    moveAndClick({704, 96});
    EXPECT_EQ(editor.frameCorner1, (CanvasPoint{700, 100}));
    moveAndClick({1293, 908});
    EXPECT_EQ(editor.frameCorner2, (CanvasPoint{1300, 900}));
    EXPECT_EQ(designState.designElements.size(), 12u);

    // Key state 1: x from the click, y of the previous second corner; key state 2 the other way.
    editor.setDrawingTool(kCasementWindowFrame, std::nullopt, 1, 1);
    moveAndClick({100, 1000});
    moveAndClick({620, 1500}, 1);
    EXPECT_EQ(editor.frameCorner2, (CanvasPoint{620, 900}));  // not below: no frame
    EXPECT_EQ(designState.designElements.size(), 12u);
    moveAndClick({100, 1000});
    moveAndClick({800, 1500}, 2);
    EXPECT_EQ(editor.frameCorner2, (CanvasPoint{620, 1500}));
    EXPECT_EQ(designState.designElements.size(), 16u);
}

TEST_F(CanvasClickTest, DimensionEditIsOneStepAndIsFollowedByThePlacement) {
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1600.9, 1300});
    followBuilder();
    editor.dimensions.buildDimensionChains(editor.horizontalChain, editor.verticalChain);
    editor.drawDesign();
    ASSERT_FALSE(editor.dimensionBoxes.empty());
    const DimensionBox box = editor.dimensionBoxes.front();
    const CanvasPoint over = overText(box);
    const std::vector<DesignElement> before = designState.designElements;
    const size_t steps = designState.undoSteps.size();
    putOnRedoSide();

    // Cancelled: nothing changes.
    editor.setDrawingTool(kBar, kVertical);
    dialogs.inputAnswers.push_back(std::nullopt);
    moveAndClick(over);
    ASSERT_EQ(dialogs.inputs.size(), 1u);
    EXPECT_EQ(dialogs.inputs[0].title, "绘图消息:");
    EXPECT_EQ(dialogs.inputs[0].prompt, "");
    EXPECT_EQ(dialogs.inputs[0].initialText, common::doubleToText(box.value));
    EXPECT_TRUE(dialogs.inputs[0].decimal);
    EXPECT_EQ(designState.designElements, before);
    EXPECT_EQ(designState.undoSteps.size(), steps);
    // The bar tool's placement step still ran (refused outside every cell): the redo side is gone.
    EXPECT_TRUE(designState.redoSteps.empty());

    // Confirmed: the design takes the new size as one step; undo gives the design before, redo after.
    dialogs.inputAnswers.push_back(std::string("１２６０.9"));  // full-width digits fold
    moveAndClick(over);
    ASSERT_EQ(designState.undoSteps.size(), steps + 1);
    const std::vector<DesignElement> after = designState.designElements;
    EXPECT_NE(after, before);
    editor.dimensions.buildDimensionChains(editor.horizontalChain, editor.verticalChain);
    EXPECT_NEAR(editor.horizontalChain.back().x - editor.horizontalChain.front().x, 1260.9, 1e-6);
    editor.undo();
    EXPECT_EQ(designState.designElements, before);
    EXPECT_EQ(designState.undoSteps.size(), steps);
    editor.redo();
    EXPECT_EQ(designState.designElements, after);
}

// The length typed into the dimension box is read whole and kept to the sizes a shop makes: anything
// else is refused with the field and its range named, and the design is left as it was.
TEST_F(CanvasClickTest, DimensionEditRefusesWhatIsNoLengthOfTheRange) {
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1600.9, 1300});
    followBuilder();
    editor.dimensions.buildDimensionChains(editor.horizontalChain, editor.verticalChain);
    editor.drawDesign();
    ASSERT_FALSE(editor.dimensionBoxes.empty());
    const DimensionBox box = editor.dimensionBoxes.front();
    const CanvasPoint over = overText(box);
    const std::vector<DesignElement> before = designState.designElements;
    const size_t steps = designState.undoSteps.size();
    for (const char* typed : {"", "abc", "0", "-5", "1e2", "1 2", "99999999", "100000.1", "12..5"}) {
        SCOPED_TRACE(typed);
        dialogs.boxes.clear();
        dialogs.inputAnswers.push_back(std::string(typed));
        moveAndClick(over);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "尺寸必须是大于0且不大于100000的数!");
        EXPECT_EQ(dialogs.boxes[0].title, "绘图消息：");
        EXPECT_EQ(designState.designElements, before);
        EXPECT_EQ(designState.undoSteps.size(), steps);
    }
    // The largest size is taken; the frame then spans it.
    dialogs.boxes.clear();
    dialogs.inputAnswers.push_back(std::string("100000"));
    moveAndClick(over);
    EXPECT_TRUE(dialogs.boxes.empty());
    ASSERT_EQ(designState.undoSteps.size(), steps + 1);
    editor.dimensions.buildDimensionChains(editor.horizontalChain, editor.verticalChain);
    EXPECT_NEAR(editor.horizontalChain.back().x - editor.horizontalChain.front().x, 100000, 1e-6);
}

// A part of the width may take a length in range, yet not one that takes the whole design beyond it.
TEST_F(CanvasClickTest, DimensionEditKeepsTheWholeDesignWithinTheRange) {
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1700.9, 1300});
    builder.addBar(kBar, kVertical, {700, 700});
    followBuilder();
    editor.dimensions.buildDimensionChains(editor.horizontalChain, editor.verticalChain);
    editor.drawDesign();
    ASSERT_GE(editor.horizontalChain.size(), 3u);  // two parts
    const DimensionBox box = editor.dimensionBoxes.front();
    ASSERT_EQ(box.chain, 1);
    const CanvasPoint over = overText(box);
    const std::vector<DesignElement> before = designState.designElements;
    dialogs.inputAnswers.push_back(std::string("99500"));
    moveAndClick(over);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text.rfind("门窗宽度必须是大于0且不大于100000的数,修改后将是", 0), 0u)
        << dialogs.boxes[0].text;
    EXPECT_EQ(designState.designElements, before);
    // 98000 keeps it within.
    dialogs.boxes.clear();
    dialogs.inputAnswers.push_back(std::string("98000"));
    moveAndClick(over);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_NE(designState.designElements, before);
}

TEST_F(CanvasClickTest, PlacementClicksEmptyTheRedoSideEvenWhenRefused) {
    builder.addFrame(kCasementWindowFrame, {100, 100}, {700, 900});
    followBuilder();
    editor.setDrawingTool(kBar, kVertical);
    moveAndClick({400.5, 500});
    ASSERT_EQ(designState.designElements.size(), 5u);
    EXPECT_FLOAT_EQ(editor.toolKind, kBar);  // a bar tool stays
    editor.undo();
    ASSERT_FALSE(designState.redoSteps.empty());
    moveAndClick({1000, 1000});  // outside the frame: refused
    EXPECT_EQ(designState.designElements.size(), 4u);
    EXPECT_TRUE(designState.redoSteps.empty());
    EXPECT_TRUE(designState.undoneElements.empty());
    EXPECT_FALSE(editor.redo());

    // A sash in the cell: placed, the tool stays.
    editor.setDrawingTool(kInwardCasementSash, std::nullopt, 1, 1);
    moveAndClick({400, 500});
    EXPECT_EQ(designState.designElements.size(), 8u);
    EXPECT_FLOAT_EQ(editor.toolKind, kInwardCasementSash);
}

TEST_F(CanvasClickTest, KeysSetTheToolOptions) {
    const struct {
        ElementKind tool;
        int32_t key;
        int32_t orientation, direction, inward;
        ElementKind toolAfter;
    } cases[] = {
        {kBar, 'F', 1, 1, 1, kBar},
        {kBar, 'T', 2, 1, 1, kBar},
        {kInwardCasementSash, 'D', 2, 2, 1, kInwardCasementSash},
        {kInwardCasementSash, 'W', 2, 3, 1, kInwardCasementSash},
        {kInwardCasementSash, 'S', 2, 4, 1, kInwardCasementSash},
        {kSlidingSash, 'W', 2, 1, 1, kSlidingSash},
        {kSlidingSash, 'S', 2, 1, 1, kSlidingSash},
        {kSlidingSash, 'D', 2, 2, 1, kSlidingSash},
        {kInwardCasementSash, '2', 2, 1, 0, kOutwardCasementSash},
        {kOutwardCasementSash, '1', 2, 1, 1, kInwardCasementSash},
        {kBar, '2', 2, 1, 0, kBar},
        {kBar, 'Q', 2, 1, 1, kBar},
    };
    for (const auto& c : cases) {
        editor.initEditorDefaults();
        editor.setDrawingTool(c.tool);
        const int before = view.presentCount;
        editor.onCanvasKeyDown(c.key);
        EXPECT_EQ(editor.barOrientation, c.orientation) << char(c.key);
        EXPECT_EQ(editor.openingDirection, c.direction) << char(c.key);
        EXPECT_EQ(editor.sashInward, c.inward) << char(c.key);
        EXPECT_FLOAT_EQ(editor.toolKind, c.toolAfter) << char(c.key);
        EXPECT_EQ(view.presentCount, before + (c.key == 'Q' ? 0 : 1)) << char(c.key);
    }
    editor.onCanvasKeyDown('V');
    EXPECT_EQ(editor.tiltTurn, 1);
    editor.onCanvasKeyUp('A');
    EXPECT_EQ(editor.tiltTurn, 1);
    editor.onCanvasKeyUp('V');
    EXPECT_EQ(editor.tiltTurn, 0);

    builder.addFrame(kCasementWindowFrame, {100, 100}, {700, 900});
    moveAndClick({120, 500});
    ASSERT_EQ(editor.selectedElement, 1);
    editor.onCanvasKeyDown(27);
    EXPECT_EQ(editor.selectedElement, 0);
    EXPECT_EQ(grid.rowCount(), 1);
}

TEST_F(CanvasClickTest, PanEventsAndRightClickMenus) {
    builder.addFrame(kCasementWindowFrame, {100, 100}, {700, 900});
    builder.addBar(kBar, kVertical, {400, 500});
    followBuilder();
    editor.onCanvasMouseMove(300, 300, 0);
    editor.onInputDeviceEvent(258, 3);
    EXPECT_EQ(editor.panning, 1);
    EXPECT_EQ(view.pointer, platform::kPointerHand);
    const CanvasPoint corner = designState.designElements[0].centreLine.p1;
    editor.onCanvasMouseMove(320, 290, 0);
    EXPECT_EQ(designState.designElements[0].centreLine.p1, (CanvasPoint{corner.x + 20, corner.y - 10}));
    EXPECT_EQ(editor.panAnchor, (CanvasPoint{320, 290}));
    editor.onInputDeviceEvent(258, 4);
    EXPECT_EQ(editor.panning, 0);
    EXPECT_EQ(view.pointer, platform::kPointerCross);
    EXPECT_GT(view.pendingEventRuns, 0);

    // No selection, a plain bar, a horizontal and a vertical frame side.
    EXPECT_EQ(editor.onCanvasRightClick(0, 0, 0), 0);
    const struct { int32_t element, menu; } cases[] = {{5, 1}, {3, 2}, {1, 3}};
    for (const auto& c : cases) {
        editor.selectedElement = c.element;
        EXPECT_EQ(editor.onCanvasRightClick(0, 0, 0), c.menu) << c.element;
    }
}

}  // namespace
}  // namespace lumvex::testing_support
