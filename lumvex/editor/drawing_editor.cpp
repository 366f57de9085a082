// DrawingEditor: construction, start values and the choice of the drawing tool.
#include "lumvex/editor/drawing_editor.h"

#include <utility>

namespace lumvex {

DrawingEditor::DrawingEditor(std::string runDirectory) : runDirectory_(std::move(runDirectory)) {
    // The zoom lives in the global design state, so making the editor also resets any zoom left
    // there to 1.
    designState.designZoom = 1.0;
}

void DrawingEditor::initEditorDefaults() {
    // A 45 corner angle makes new frames mitred; 90 would make them butt-jointed.
    globalAngle = 45.0f;
    barOrientation = kVertical;
    openingDirection = 1;
    sashInward = 1;
    designState.drawnProfileWidth = 50;
    designState.cornerMarkLabel = "转折线";
    designState.spliceMarkLabel = "拼接线";
}

void DrawingEditor::setDrawingTool(ElementKind kind, std::optional<int32_t> orientation,
                                   std::optional<int32_t> direction, std::optional<int32_t> inward,
                                   std::optional<float> angle) {
    toolKind = kind;
    // An option left out keeps the value set by an earlier call or by initEditorDefaults.
    if (orientation) barOrientation = *orientation;
    if (direction) openingDirection = *direction;
    if (inward) sashInward = *inward;
    if (angle) globalAngle = *angle;
    // Clears the selection so that a bar placement uses the clicked point, not the line of a bar
    // selected earlier.
    selectedElement = 0;
}

}  // namespace lumvex
