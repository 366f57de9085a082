// DrawingEditor: taking edits back and repeating them, panning and zooming the view.
#include "lumvex/editor/drawing_editor.h"
#include "lumvex/editor/element_transform.h"
#include "lumvex/materials/material_calculator.h"
#include "lumvex/model/undo_history.h"

namespace lumvex {

namespace {

// Scale applied per wheel notch. The zoom-out factor is its inverse, so one step in and one step
// out leave every point where it was, up to rounding.
constexpr double kZoomStep = 1.2;
constexpr double kZoomOutStep = 0.8333333333333334;  // the double nearest to 1 / 1.2
constexpr double kLargestZoom = 20.0;
constexpr double kSmallestZoom = 0.1;
// A zoom that exceeds a limit by less than this is still treated as within it.
constexpr double kZoomTolerance = 1e-7;

}  // namespace

// Writes to status part 0 and restarts the clearing timer, so the text disappears after the
// message period unless another message restarts the timer first.
void DrawingEditor::showStatusMessage(const std::string& text) {
    if (view == nullptr) return;
    view->setStatusText(kStatusMessagePart, text);
    view->startMessageTimer(kStatusMessagePeriodMs);
}

// Refuses with a status message when nothing is drawn or there is no step to take back. Otherwise
// it restores the last step, resets the selection, rebuilds the dimension chains, recalculates
// materials and redraws. Returns whether any elements remain.
bool DrawingEditor::undo() {
    MaterialCalculator calculator(runDirectory_);
    if (designState.designElements.empty() || designState.undoSteps.empty()) {
        showStatusMessage("当前已撤销到最原始!");
        return false;
    }
    undoLastStep();
    selectedElement = 0;
    dimensions.buildDimensionChains(horizontalChain, verticalChain);
    calculator.calculateMaterials();
    redrawWithPreview();
    return !designState.designElements.empty();
}

bool DrawingEditor::redo() {
    MaterialCalculator calculator(runDirectory_);
    // Same sequence as undo, driven by canRedo. The result tells whether undoneElements still
    // holds something after this step.
    if (!canRedo()) {
        showStatusMessage("当前已恢复到最大值!");
        return false;
    }
    redoLastStep();
    selectedElement = 0;
    dimensions.buildDimensionChains(horizontalChain, verticalChain);
    redrawWithPreview();
    calculator.calculateMaterials();
    return !designState.undoneElements.empty();
}

// Runs the view operation, then the element operation on every stored copy of the design: the
// undone elements, both lists of each redo and undo step, and last the live elements. A restored
// step therefore matches the current pan and zoom. Only the final call passes redraw 1, so the
// picture is redrawn once, after everything has moved.
template <class ViewOp, class ElementsOp>
void DrawingEditor::transformAll(ViewOp&& viewOp, ElementsOp&& elementsOp) {
    viewOp();
    elementsOp(designState.undoneElements, 0);
    for (UndoStep& step : designState.redoSteps) {
        elementsOp(step.oldElements, 0);
        elementsOp(step.laterElements, 0);
    }
    for (UndoStep& step : designState.undoSteps) {
        elementsOp(step.oldElements, 0);
        elementsOp(step.laterElements, 0);
    }
    elementsOp(designState.designElements, 1);
}

// Moves the element points by the offset from `from` to `to`. With redraw 1 it redraws and
// presents the design without the tool preview.
void DrawingEditor::translateElements(std::vector<DesignElement>& elements, const CanvasPoint& from,
                                      const CanvasPoint& to, int32_t redraw) {
    translateElementPoints(elements, from, to, geometry);
    if (redraw == 1) {
        drawDesign();
        presentCanvas();
    }
}

// Moves the frame corners and both dimension chains, then copies the chains into designState so
// its copies match the editor's.
void DrawingEditor::translateView(const CanvasPoint& from, const CanvasPoint& to) {
    frameCorner2 = geometry.translatePoint(frameCorner2, from, to);
    frameCorner1 = geometry.translatePoint(frameCorner1, from, to);
    for (CanvasPoint& p : horizontalChain) p = geometry.translatePoint(p, from, to);
    for (CanvasPoint& p : verticalChain) p = geometry.translatePoint(p, from, to);
    designState.horizontalChain = horizontalChain;
    designState.verticalChain = verticalChain;
}

// Scales the element points about the centre. Unlike translateElements, redraw 1 goes through
// redrawWithPreview, so the tool preview is redrawn as well.
void DrawingEditor::scaleElements(std::vector<DesignElement>& elements, const CanvasPoint& centre,
                                  double factor, int32_t redraw) {
    scaleElementPoints(elements, centre, factor, geometry);
    if (redraw == 1) redrawWithPreview();
}

void DrawingEditor::scaleView(const CanvasPoint& centre, double factor) {
    frameCorner2 = geometry.scalePoint(frameCorner2, centre, factor);
    frameCorner1 = geometry.scalePoint(frameCorner1, centre, factor);
    for (CanvasPoint& p : horizontalChain) p = geometry.scalePoint(p, centre, factor);
    for (CanvasPoint& p : verticalChain) p = geometry.scalePoint(p, centre, factor);
    designState.horizontalChain = horizontalChain;
    designState.verticalChain = verticalChain;
}

void DrawingEditor::zoomByWheel(int32_t delta) {
    // On an empty design the wheel does nothing and shows no message.
    if (designState.designElements.empty()) return;
    double factor = kZoomStep;
    if (delta > 0) {
        if (designState.designZoom - kLargestZoom > kZoomTolerance) {
            showStatusMessage("已放大到最大,无法进一步缩放.");
            return;
        }
        designState.designZoom *= kZoomStep;
    } else {
        if (designState.designZoom - kSmallestZoom < -kZoomTolerance) {
            showStatusMessage("已缩小到最小,无法进一步缩小.");
            return;
        }
        designState.designZoom /= kZoomStep;
        factor = kZoomOutStep;
    }
    // Clears any earlier limit message before scaling.
    if (view != nullptr) view->setStatusText(kStatusMessagePart, "");
    // The mouse point, copied once, is the centre for every scale call in this step.
    const CanvasPoint centre = mousePoint;
    transformAll([&] { scaleView(centre, factor); },
                 [&](std::vector<DesignElement>& elements, int32_t redraw) {
                     scaleElements(elements, centre, factor, redraw);
                 });
}

// Moves everything by the mouse offset since the last step, then makes the mouse point the new
// anchor, so the steps add up to the whole drag. For example, anchor (100, 100) and mouse (110,
// 95) move everything by (10, -5).
void DrawingEditor::panStep() {
    const CanvasPoint from = panAnchor, to = mousePoint;
    transformAll([&] { translateView(from, to); },
                 [&](std::vector<DesignElement>& elements, int32_t redraw) {
                     translateElements(elements, from, to, redraw);
                 });
    panAnchor = mousePoint;
}

}  // namespace lumvex
