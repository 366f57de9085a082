// DrawingEditor::placeFrameOrBar: a bar or division line between the two nearest neighbours of a click.
#include <string>

#include "lumvex/editor/drawing_editor.h"
#include "lumvex/editor/placement_messages.h"
#include "lumvex/materials/material_calculator.h"
#include "lumvex/materials/profile_database.h"
#include "lumvex/model/undo_recorder.h"

namespace lumvex {

void DrawingEditor::placeFrameOrBar(ElementKind kind, int32_t orientation, int32_t width) {
    const ProfileDatabase database(runDirectory_);
    const MaterialCalculator calculator(runDirectory_);
    if (!isBarKind(kind)) return;

    // The new bar lies on the line of the selected bar of the same orientation, else through the click.
    CanvasPoint anchor = mousePoint;
    if (const DesignElement* selected = selectedElement != 0 ? elementAt(selectedElement) : nullptr;
        selected != nullptr && selected->orientation == orientation && isBarKind(selected->kind)) {
        if (orientation == kHorizontal)
            anchor.y = selected->centreLine.p1.y;
        else
            anchor.x = selected->centreLine.p1.x;
    }

    const Span span = geometry.findSpan(anchor, orientation);
    if (geometry.spanIsOpen(span)) return;

    DesignElement bar;
    if (!database.findProfileForKind(kind, bar.profile, mousePoint, std::nullopt, bar.attachedIds)) {
        placement::refuse(placement::kNoMaterial);
        return;
    }

    // A bar with a fixed upper or lower rail needs the fixed side frame material and the top or bottom
    // side of its outer frame; that side is changed only once every check has passed.
    const bool upperRail = kindIs(kind, kBarWithFixedUpperRail);
    const bool rail = upperRail || kindIs(kind, kBarWithFixedLowerRail);
    const int32_t railSide = upperRail ? 3 : 4;
    ProfilePiece fixedSide;
    std::string fixedSideIds;
    int32_t frameSide = 0;
    if (rail) {
        if (!database.findProfileForKind(kind, fixedSide, mousePoint, std::string("固定边框"),
                                         fixedSideIds)) {
            placement::refuse(placement::kNoMaterial);
            return;
        }
        frameSide = database.frameNumberAt(mousePoint, railSide);
        if (frameSide == 0) return;  // no such frame side around the click: nothing to hold the rail
    }

    bar.number = static_cast<int32_t>(designState.designElements.size()) + 1;
    bar.kind = kind;
    bar.orientation = orientation;
    bar.drawnWidth = width;
    bar.endJoints = span;
    bar.centreLine = geometry.spanLine(span, anchor, orientation);
    bar.innerLine = geometry.newBarCentreLine(span, anchor, orientation);
    if (geometry.barAlreadyThere(bar.centreLine)) {
        placement::refuse(placement::kBarAlreadyThere);
        return;
    }

    bar.profile.drawnLength = geometry.toMillimetres(span.end2.position - span.end1.position);
    bar.profile.cutLength = bar.profile.drawnLength;
    bar.profile.reinforced = calculator.needsReinforcement(wholeMillimetres(bar.profile.drawnLength)) ? 1 : 0;
    if (bar.profile.reinforced != 0 &&
        !calculator.materialExists("平开窗系列", "加强中挺", designState.casementWindowSystem)) {
        placement::refuse(placement::kNoReinforcedMullion);
        return;
    }

    bar.outline = geometry.rectFromCorners(geometry.newBarCorners(span, anchor, orientation));
    geometry.toScreenPolygon(bar.outline, bar.screenPolygon);
    bar.profile.endAngles = geometry.endAnglesOf(bar.outline, width);

    UndoRecorder recorder(rail ? 1 : 0);
    if (rail) {
        DesignElement& side = *elementAt(frameSide);
        const double length = side.profile.drawnLength;
        side.profile = fixedSide;
        side.profile.endAngles = {90.0f, 90.0f};
        side.profile.drawnLength = length;
        side.profile.cutLength = length;
        side.profile.side = railSide;
        side.kind = kFixedSideFrameBar;
        side.attachedIds = fixedSideIds;
    }
    designState.designElements.push_back(bar);
    geometry.numberWindowUnits();
    recorder.commit(1, {frameSide});
}

}  // namespace lumvex
