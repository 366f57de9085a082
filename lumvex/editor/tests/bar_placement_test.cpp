// Tests of placing bars and division lines: refusals, the selected bar's line, reinforcement and the
// bars with a fixed rail.
#include <functional>

#include "lumvex/model/undo_history.h"
#include "placement_test_support.h"

namespace lumvex {
namespace {

using namespace testing_support;

class BarPlacementTest : public PlacementTest {};

// Each case starts from a fresh state with one frame from (100, 100) to (1300, 1600), prepares
// more of the design, clicks once, and must leave the design snapshot and the frame key counter as
// they were, with the expected message or none.
TEST_F(BarPlacementTest, RefusedBarsChangeNothing) {
    struct Case {
        const char* name;
        ElementKind frame;
        std::function<void(DesignBuilder&)> prepare;  // more of the design, settings or systems
        ElementKind kind;
        int32_t orientation;
        CanvasPoint at;
        const char* message;  // nullptr: refused without a message
    };
    // clang-format off
    const Case cases[] = {
        {"outside every frame", kCasementWindowFrame, nullptr, kBar, kVertical, {1500, 800}, nullptr},
        {"no record of the part", kSlidingWindowFrame,
         [](DesignBuilder&) { designState.slidingWindowSystem = "无此系统"; }, kBar, kVertical, {700, 800},
         placement::kNoMaterial},
        {"casement division line in a sliding frame", kSlidingWindowFrame, nullptr, kCasementDivisionLine,
         kVertical, {700, 800}, placement::kNoMaterial},
        {"rail without a fixed side frame record", kSlidingWindowFrame,
         [](DesignBuilder&) { designState.slidingWindowSystem = "TW2"; }, kBarWithFixedUpperRail, kHorizontal,
         {700, 300}, placement::kNoMaterial},
        {"bar already there", kCasementWindowFrame,
         [](DesignBuilder& b) { b.addBar(kBar, kVertical, {700, 400}); }, kBar, kVertical, {700, 1200},
         placement::kBarAlreadyThere},
        {"bar inside a sash", kCasementWindowFrame,
         [](DesignBuilder& b) { b.addSash(kInwardCasementSash, {700, 800}); }, kBar, kHorizontal, {700, 800},
         placement::kBarAlreadyThere},
        {"rail bar where a bar already lies", kSlidingWindowFrame,
         [](DesignBuilder& b) { b.addBar(kBar, kHorizontal, {400, 300}); }, kBarWithFixedLowerRail, kHorizontal,
         {900, 300}, placement::kBarAlreadyThere},
        {"rail bar needing a reinforced mullion record", kSlidingWindowFrame,
         [this](DesignBuilder&) {
             // These settings together with an unknown casement-window system lead to the
             // reinforced-mullion refusal for the rail bar.
             setting("jq", "yes");
             setting("jqcd", "1000");
             designState.casementWindowSystem = "无此系统";
         },
         kBarWithFixedUpperRail, kHorizontal, {700, 300}, placement::kNoReinforcedMullion},
        {"reinforced without a reinforced mullion record", kSlidingWindowFrame,
         [this](DesignBuilder&) {
             setting("jq", "yes");
             designState.casementWindowSystem = "TW";  // the test asks the casement-window series
         },
         kBar, kVertical, {700, 800}, placement::kNoReinforcedMullion},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop runs inside one test, so the state is reset and the fixture's SetUp is called
        // again by hand for every case.
        resetDesignState();
        SetUp();
        DesignBuilder b;
        b.addFrame(c.frame, {100, 100}, {1300, 1600});
        if (c.prepare) c.prepare(b);
        // The editor's counter is set to the builder's, so the check below shows whether the click
        // advanced it.
        editor.frameKeyCounter = b.frameKeyCounter();
        putOnRedoSide();
        // The snapshot and the cleared boxes are taken after all the preparation, so only the
        // click itself is compared.
        const DesignSnapshot before;
        dialogs.boxes.clear();

        clickBar(c.kind, c.orientation, c.at);

        EXPECT_TRUE(DesignSnapshot() == before);
        EXPECT_EQ(editor.frameKeyCounter, b.frameKeyCounter());
        expectMessage(c.message);
    }
}

// A vertical bar from the frame's top side to its bottom side is numbered 5 after the four frame
// sides, has side 0 and frameKey 0, square ends, and a drawn length equal to the frame's span from
// y 100 to 1600.
TEST_F(BarPlacementTest, SecondClickInTheSameCellIsRefused) {
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1300, 1600});
    clickBar(kBar, kVertical, {700, 400});
    ASSERT_EQ(designState.designElements.size(), 5u);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(at(5).number, 5);
    EXPECT_EQ(at(5).profile.code, "Z1");
    EXPECT_EQ(at(5).attachedIds, "8,");
    EXPECT_EQ(at(5).unitNumber, 1);
    EXPECT_EQ(at(5).profile.side, 0);
    EXPECT_EQ(at(5).frameKey, 0);
    EXPECT_EQ(at(5).profile.endAngles, (AnglePair{90.0f, 90.0f}));
    EXPECT_DOUBLE_EQ(at(5).profile.drawnLength, 1500.0);
    EXPECT_EQ(at(5).profile.cutLength, at(5).profile.drawnLength);
    // Two undo steps, the frame's and the bar's; the second appended one element.
    ASSERT_EQ(designState.undoSteps.size(), 2u);
    EXPECT_EQ(designState.undoSteps[1].appendedCount, 1);
    EXPECT_EQ(designState.undoSteps[1].changeKind, 0);

    // A second click lower in the same cell meets the bar that already spans it and is refused
    // with no element added.
    clickBar(kBar, kVertical, {700, 1300});
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, placement::kBarAlreadyThere);
    EXPECT_EQ(designState.designElements.size(), 5u);
}

TEST_F(BarPlacementTest, SelectedBarOfTheSameOrientationGivesItsLine) {
    builder.addFrame(kCasementWindowFrame, {100, 100}, {1300, 1600});
    builder.addBar(kBar, kVertical, {700, 800});      // 5
    builder.addBar(kBar, kHorizontal, {400, 600.5});  // 6, left cell
    builder.addBar(kBar, kVertical, {400, 1000});     // 7, below the transom

    // A horizontal bar selected: the new horizontal bar in the right cell takes its y.
    editor.setDrawingTool(kBar, kHorizontal);
    // Element 6 lies in the left cell; the new bar in the right cell takes its y of 600.5 and
    // spans from bar 5 at x 700 to the frame's right side at 1300.
    editor.selectedElement = 6;
    editor.mousePoint = {1000, 1100};
    editor.placeFrameOrBar(kBar, kHorizontal, 50);
    ASSERT_EQ(designState.designElements.size(), 8u);
    EXPECT_EQ(at(8).centreLine.p1.y, 600.5);
    EXPECT_EQ(at(8).centreLine.p1.x, 700.0);
    EXPECT_EQ(at(8).centreLine.p2.x, 1300.0);

    // A vertical bar selected, or a number that names no element: the click's own y.
    for (int32_t selected : {7, 99, -3}) {
        SCOPED_TRACE(selected);
        // Cutting back to seven elements removes the bar the previous pass appended.
        designState.designElements.resize(7);
        editor.selectedElement = selected;
        editor.mousePoint = {1000, 1100};
        editor.placeFrameOrBar(kBar, kHorizontal, 50);
        ASSERT_EQ(designState.designElements.size(), 8u);
        EXPECT_EQ(at(8).centreLine.p1.y, 1100.0);
    }
}

TEST_F(BarPlacementTest, ReinforcementFromTheDrawnLengthInWholeMillimetres) {
    struct Case {
        const char* jq;
        double zoom;
        double height;  // mm
        int32_t reinforced;
    } cases[] = {
        {"yes", 7.0, 1500.0, 1},       {"yes", 7.0, 1499.0, 0}, {"yes", 7.0, 1499.9, 0},
        {"yes", 1.0 / 1.2, 1500.0, 1},  // one wheel step out leaves 1499.9999999999998 mm
        {"no", 7.0, 2400.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.jq << " " << c.zoom << " " << c.height);
        resetDesignState();
        SetUp();
        setting("jq", c.jq);
        designState.designZoom = c.zoom;
        // Frame size and click position are given in millimetres and turned into canvas units with
        // toCanvas after the zoom is set.
        const GeometryHelper g;
        builder = DesignBuilder();
        const double bottom = 100 + g.toCanvas(c.height);
        builder.addFrame(kCasementWindowFrame, {100, 100}, {100 + g.toCanvas(1000), bottom});
        if (c.zoom != 7.0) {
            // Guards the case itself: at this zoom the frame must really convert back to less than
            // 1500 mm, or the case would not test the boundary.
            ASSERT_LT(g.toMillimetres(bottom - 100), 1500.0);
        }
        clickBar(kBar, kVertical, {100 + g.toCanvas(500), 100 + g.toCanvas(600)});
        ASSERT_EQ(designState.designElements.size(), 5u);
        EXPECT_EQ(at(5).profile.reinforced, c.reinforced);
        EXPECT_TRUE(dialogs.boxes.empty());
    }
    // With jq off the reinforced-mullion record is never asked for.
    resetDesignState();
    SetUp();
    // An unknown casement-window system would refuse the bar if the reinforced-mullion record were
    // looked up; here the bar is placed without a message.
    designState.casementWindowSystem = "无此系统";
    builder = DesignBuilder();
    builder.addFrame(kSlidingWindowFrame, {100, 100}, {1300, 2600});
    clickBar(kBar, kVertical, {700, 800});
    EXPECT_EQ(designState.designElements.size(), 5u);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Both rail kinds turn the frame side they lie against into a fixed side frame bar: side 3, the
// top, for the upper rail and side 4, the bottom, for the lower one.
TEST_F(BarPlacementTest, RailBarTurnsItsFrameSideAndUndoRestoresIt) {
    for (ElementKind kind : {kBarWithFixedUpperRail, kBarWithFixedLowerRail}) {
        const bool upper = kind == kBarWithFixedUpperRail;
        SCOPED_TRACE(upper ? "upper" : "lower");
        resetDesignState();
        SetUp();
        builder = DesignBuilder();
        // The fractional width 1360.9 shows the side's drawn length of 1260.9 carried over
        // unchanged into the turned bar.
        builder.addFrame(kSlidingWindowFrame, {100, 100}, {1360.9, 1600});
        const int side = upper ? 3 : 4;
        const DesignElement frameSide = at(side);
        const std::vector<DesignElement> drawn = designState.designElements;

        clickBar(kind, kHorizontal, {700, upper ? 300.0 : 1400.0});
        ASSERT_EQ(designState.designElements.size(), 5u);
        EXPECT_TRUE(dialogs.boxes.empty());
        EXPECT_EQ(at(5).profile.code, upper ? "TS" : "TX");
        const DesignElement& changed = at(side);
        EXPECT_EQ(changed.kind, kFixedSideFrameBar);
        EXPECT_EQ(changed.profile.code, "TB");
        EXPECT_EQ(changed.attachedIds, "5,");
        EXPECT_EQ(changed.profile.side, side);
        EXPECT_EQ(changed.profile.endAngles, (AnglePair{90.0f, 90.0f}));
        EXPECT_DOUBLE_EQ(changed.profile.drawnLength, 1260.9);
        EXPECT_EQ(changed.profile.drawnLength, frameSide.profile.drawnLength);
        EXPECT_EQ(changed.profile.cutLength, frameSide.profile.drawnLength);
        EXPECT_EQ(changed.outline, frameSide.outline);
        EXPECT_EQ(changed.endJoints, frameSide.endJoints);
        EXPECT_EQ(at(upper ? 4 : 3).profile, drawn[upper ? 3u : 2u].profile);

        // One step: the bar appended, the frame side first among the elements it changed.
        ASSERT_EQ(designState.undoSteps.size(), 2u);
        // The step appended one element and records the frame side's number and its old copy first
        // among the changed elements.
        const UndoStep& step = designState.undoSteps.back();
        EXPECT_EQ(step.appendedCount, 1);
        EXPECT_EQ(step.changeKind, 1);
        ASSERT_FALSE(step.oldNumbers.empty());
        EXPECT_EQ(step.oldNumbers[0], side);
        EXPECT_EQ(step.oldElements[0], frameSide);

        const std::vector<DesignElement> placed = designState.designElements;
        // Undo returns the elements to the frame as drawn, and redo returns them to the state
        // after the click.
        EXPECT_TRUE(undoLastStep());
        EXPECT_EQ(designState.designElements, drawn);
        redoLastStep();
        EXPECT_EQ(designState.designElements, placed);
    }
}

TEST_F(BarPlacementTest, RailWithoutAFrameSideAroundTheClickChangesNothing) {
    // A frame that has lost its top side (as a design file may hold it): the rail has no side to turn.
    builder.addFrame(kSlidingWindowFrame, {100, 100}, {1300, 1600});
    // Erasing index 2 removes side 3, and the three sides left are renumbered 1 to 3 so their
    // numbers match their positions again.
    designState.designElements.erase(designState.designElements.begin() + 2);  // the top side
    for (int n = 1; n <= 3; ++n) at(n).number = n;
    const DesignSnapshot before;
    // With no top side around the click, the rail bar is dropped without a message and the design
    // stays as it was.
    clickBar(kBarWithFixedUpperRail, kHorizontal, {700, 300});
    EXPECT_TRUE(DesignSnapshot() == before);
    EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
}  // namespace lumvex
