// DrawingEditor: the events of the drawing canvas and of the input device, and the attachment of the
// window's controls.
#include <cmath>
#include <string>

#include "common/dialogs.h"
#include "common/texts.h"
#include "lumvex/editor/drawing_editor.h"
#include "lumvex/editor/placement_messages.h"
#include "lumvex/materials/material_calculator.h"
#include "lumvex/model/undo_recorder.h"

namespace lumvex {

namespace {

// A length typed into the dimension box, in mm.
const common::NumberField kDimensionField{"尺寸", 0, 100000, false, true};

// Key codes of the canvas.
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKey1 = 49;
constexpr int32_t kKey2 = 50;
constexpr int32_t kKeyA = 65;
constexpr int32_t kKeyD = 68;
constexpr int32_t kKeyF = 70;
constexpr int32_t kKeyS = 83;
constexpr int32_t kKeyT = 84;
constexpr int32_t kKeyV = 86;
constexpr int32_t kKeyW = 87;

// Both coordinates of a snapped corner are set; (0, 0) or a zero coordinate means none.
bool snapped(const CanvasPoint& p) { return std::fabs(p.x) > 1e-7 && std::fabs(p.y) > 1e-7; }

}  // namespace

// Binds the view to both canvases and the grid first, then keeps the evaluator, so
// initEditorDefaults runs with the view and the evaluator already in place.
void DrawingEditor::attachControls(platform::Canvas& buffer, platform::Canvas& picture,
                                   EditorView& editorView, platform::Grid& grid,
                                   ExpressionEvaluator& evaluator) {
    attachView(buffer, picture, grid, editorView);
    scriptComponent = &evaluator;
    initEditorDefaults();
}

void DrawingEditor::resizeCanvas(int32_t width, int32_t height) {
    // A resize that comes before any canvas is attached does nothing.
    if (canvas != nullptr) canvas->resize(width, height);
}

// Runs after each accepted placement: materials are recalculated and the undone steps and redo
// history are dropped, then the dimension chains are rebuilt from the changed design before it is
// drawn and shown.
void DrawingEditor::afterEdit() {
    MaterialCalculator calculator(runDirectory_);
    calculator.calculateMaterials();
    designState.undoneElements.clear();
    designState.redoSteps.clear();
    dimensions.buildDimensionChains(horizontalChain, verticalChain);
    drawDesign();
    presentCanvas();
}

void DrawingEditor::onCanvasLeftClick(int32_t x, int32_t y, int32_t keyState) {
    MaterialCalculator calculator(runDirectory_);

    // Selection.
    if (propertyElement != 0) {
        // An element under the pointer becomes the selection and its properties are shown; a click
        // where cellRectAt finds no cell clears both; a click inside a cell with nothing under the
        // pointer keeps the current selection.
        if (propertyGrid != nullptr) geometry.showBarProperties(*propertyGrid, propertyElement, 0);
        selectedElement = propertyElement;
    } else if (geometry.isRectUnset(geometry.cellRectAt(mousePoint))) {
        if (propertyGrid != nullptr) geometry.showBarProperties(*propertyGrid, 0, 1);
        selectedElement = 0;
    }

    // Dimension edit: one change step, so undo takes exactly the edit back.
    if (hoverDimension > 0 && static_cast<size_t>(hoverDimension) <= dimensionBoxes.size()) {
        // hoverDimension counts from 1 into dimensionBoxes; 0 or a number past the end means no
        // dimension is under the pointer.
        const DimensionBox box = dimensionBoxes[static_cast<size_t>(hoverDimension) - 1];
        const std::optional<std::string> answer =
            common::dialogs().decimalInputBox("绘图消息:", "", common::doubleToText(box.value));
        // A length is read whole and kept to a size a shop makes, the design's whole size with it.
        const common::TypedNumber typed =
            answer ? common::readTypedNumber(*answer, kDimensionField) : common::TypedNumber{};
        // Chain 1 is the width. For example, with a design width of 2400 and a box of 900 typed as
        // 1200, newSize is 2400 + 1200 - 900 = 2700, which is then checked against the field's
        // maximum of 100000.
        const double designSize = box.chain == 1 ? designState.designWidth : designState.designHeight;
        const double newSize = designSize + typed.value.value_or(0.0) - box.value;
        // A cancelled box leaves answer empty, so none of these branches runs; a text that
        // readTypedNumber refuses shows its refusal and changes nothing.
        if (answer && !typed.value) {
            common::messageBox(typed.refusal, common::kIconWarning, placement::kTitle);
        } else if (answer && newSize > kDimensionField.maximum) {
            common::messageBox(std::string(box.chain == 1 ? "门窗宽度" : "门窗高度") +
                                   common::numberFieldRule(kDimensionField) + ",修改后将是" +
                                   common::doubleToText(newSize) + "!",
                               common::kIconWarning, placement::kTitle);
        } else if (answer) {
            UndoRecorder recorder(1);
            const bool changed = dimensions.applyDimensionEdit(
                *typed.value, box,
                [&calculator](int32_t length) { return calculator.needsReinforcement(length); },
                [&calculator] { calculator.calculateMaterials(); });
            // The recorder commits only when applyDimensionEdit reports a change, so an edit that
            // changes nothing leaves no undo step; the chains are rebuilt and redrawn either way.
            if (changed) recorder.commit(0);
            dimensions.buildDimensionChains(horizontalChain, verticalChain);
            redrawWithPreview();
        }
    }

    // Placement.
    if (kindIs(toolKind, 0.0) || propertyElement != 0) return;
    if (isFrameKind(toolKind)) {
        // A frame takes two clicks: the first keeps its corner, preferring a snapped corner, and
        // waits for the second.
        if (cornerPending == 0) {
            frameCorner1 = snapped(snapPoint) ? snapPoint : CanvasPoint{double(x), double(y)};
            cornerPending = 1;
            return;
        }
        // A snapped corner wins. Otherwise keyState 1 replaces only x and 2 only y, and the other
        // coordinate stays as frameCorner2 already held it.
        if (snapped(snapPoint)) {
            frameCorner2 = snapPoint;
        } else if (keyState == 1) {
            frameCorner2.x = x;
        } else if (keyState == 2) {
            frameCorner2.y = y;
        } else {
            frameCorner2 = {double(x), double(y)};
        }
        cornerPending = 0;
        // A frame needs its second corner strictly right of and below the first.
        if (frameCorner2.x - frameCorner1.x <= 1e-7 || frameCorner2.y - frameCorner1.y <= 1e-7) {
            // A refused frame is only redrawn; afterEdit is skipped, so materials and history stay
            // as they were.
            drawDesign();
            presentCanvas();
            return;
        }
        // frameReady is set only around this call. The tool is cleared after it, so the next click
        // only selects.
        frameReady = 1;
        placeSashOrPane(toolKind, designState.drawnProfileWidth, globalAngle);
        toolKind = 0.0f;
        frameReady = 0;
    } else if (isBarKind(toolKind)) {
        placeFrameOrBar(toolKind, barOrientation, designState.drawnProfileWidth);
    } else if (isSashOrPaneKind(toolKind)) {
        placeSashOrPane(toolKind, designState.drawnProfileWidth, globalAngle);
    } else {
        // Any other kind returns without afterEdit.
        return;
    }
    afterEdit();
}

void DrawingEditor::onCanvasMouseMove(int32_t x, int32_t y, int32_t keyState) {
    (void)keyState;
    mousePoint = {double(x), double(y)};
    // Pending view events run before each redraw. While panning is 1, panStep moves the view in
    // place of the preview.
    if (view != nullptr) view->processPendingEvents();
    if (panning != 1) {
        redrawWithPreview();
        return;
    }
    panStep();
}

void DrawingEditor::onCanvasKeyDown(int32_t key) {
    // Keys 1 and 2 swap between the inward and outward casement tools only while one of them is in
    // use, but they set sashInward with any tool.
    const bool casementSashTool =
        kindIs(toolKind, kInwardCasementSash) || kindIs(toolKind, kOutwardCasementSash);
    switch (key) {
        case kKeyF:
            barOrientation = kHorizontal;
            break;
        case kKeyT:
            barOrientation = kVertical;
            break;
        case kKeyA:
            openingDirection = 1;
            break;
        case kKeyD:
            openingDirection = 2;
            break;
        case kKeyW:
            // W and S are ignored while a sliding sash tool is in use.
            if (!kindIs(toolKind, kSlidingSash)) openingDirection = 3;
            break;
        case kKeyS:
            if (!kindIs(toolKind, kSlidingSash)) openingDirection = 4;
            break;
        case kKey1:
            if (casementSashTool) toolKind = kInwardCasementSash;
            sashInward = 1;
            break;
        case kKey2:
            if (casementSashTool) toolKind = kOutwardCasementSash;
            sashInward = 0;
            break;
        case kKeyEscape:
            if (propertyGrid != nullptr) geometry.showBarProperties(*propertyGrid, 0, 1);
            selectedElement = 0;
            break;
        case kKeyV:
            tiltTurn = 1;
            break;
        default:
            // Keys not listed return with no redraw.
            return;
    }
    redrawWithPreview();
}

void DrawingEditor::onCanvasKeyUp(int32_t key) {
    // Only the release of V ends tilt-turn.
    if (key != kKeyV) return;
    tiltTurn = 0;
    redrawWithPreview();
}

void DrawingEditor::onInputDeviceEvent(int32_t a, int32_t b) {
    // Only the (258, 3) event starts a pan, anchored at the current mouse point and shown with the
    // hand pointer; every other event ends any pan and restores the cross pointer.
    if (a == 258 && b == 3) {
        if (view != nullptr) view->setMousePointer(platform::kPointerHand);
        panAnchor = mousePoint;
        panning = 1;
        return;
    }
    panning = 0;
    if (view != nullptr) view->setMousePointer(platform::kPointerCross);
}

int32_t DrawingEditor::onCanvasRightClick(int32_t x, int32_t y, int32_t keyState) const {
    (void)x, (void)y, (void)keyState;
    // Returns 0 for no selection or an unmatched kind, 1 for a bar, and 2 or 3 for a horizontal or
    // other frame. The bar test comes first, so a kind matching both returns 1.
    const DesignElement* selected = selectedElement != 0 ? elementAt(selectedElement) : nullptr;
    if (selected == nullptr) return 0;
    if (kindIs(selected->kind, kBar)) return 1;
    if (isFrameKind(selected->kind)) return selected->orientation == kHorizontal ? 2 : 3;
    return 0;
}

}  // namespace lumvex
