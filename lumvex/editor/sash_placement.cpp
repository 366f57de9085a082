// DrawingEditor::placeSashOrPane and its side bars: outer frames, sashes and fixed panes, each stored
// as the four side bars of its rectangle.
#include <string>
#include <utility>

#include "lumvex/editor/drawing_editor.h"
#include "lumvex/editor/placement_messages.h"
#include "lumvex/geometry/corner_angles.h"
#include "lumvex/geometry/sash_symbol.h"
#include "lumvex/materials/material_calculator.h"
#include "lumvex/materials/profile_database.h"
#include "lumvex/model/undo_recorder.h"

namespace lumvex {

// Works out the four side outlines, the rectangle, its crossings and the opening symbol: a frame
// from the two drag corners, a sash or pane from the cell under mousePoint. A placement that does
// not suit its frame or cell is refused with a warning box. An unset cell or rectangle, or a kind
// that is neither frame nor sash nor pane, returns with nothing changed and no message. Only a
// placement that passes every check reaches addSashBars.
void DrawingEditor::placeSashOrPane(ElementKind kind, int32_t width, float angle) {
    const MaterialCalculator calculator(runDirectory_);
    const SashSymbol sashSymbol;
    const int32_t drawnWidth = designState.drawnProfileWidth;

    // A sliding frame whose first frame record belongs to one side only gets square corners.
    if (kindIs(kind, kSlidingWindowFrame)) {
        if (calculator.lookupMaterialWithSide("推拉窗框", designState.slidingWindowSystem, "推拉窗系列")
                .side != 0)
            angle = 90.0f;
    } else if (kindIs(kind, kSlidingDoorFrame)) {
        if (calculator.lookupMaterialWithSide("推拉门框", designState.slidingDoorSystem, "推拉门系列").side !=
            0)
            angle = 90.0f;
    }

    // Outlines 0 to 3 become sides 1 to 4 in appendSideBars.
    std::array<CanvasQuad, 4> outlines;
    CanvasQuad rect;
    CellCrossings crossings;
    SymbolSegments symbol;
    if (isFrameKind(kind)) {
        geometry.frameOutline(frameCorner1, frameCorner2, drawnWidth, angle, outlines);
        rect = geometry.rectFromCorners({frameCorner1, frameCorner2});
    } else if (isSashOrPaneKind(kind)) {
        // cellRectAt also fills rect and crossings; corners 1 and 4 of the cell serve as the
        // opposite corners of the outline.
        const CanvasQuad cell = geometry.cellRectAt(mousePoint, &rect, &crossings);
        geometry.frameOutline(cell.corner1, cell.corner4, drawnWidth, angle, outlines);
        symbol = geometry.openingSymbol(cell, openingDirection, tiltTurn);
        // The outline and symbol were worked out before this check; for a click outside every cell
        // they are dropped and no message is shown.
        if (geometry.isRectUnset(cell)) return;

        if (kindIs(kind, kSlidingSash) || kindIs(kind, kSlidingFixedSash)) {
            // A sliding sash replaces the symbol made above with its own sliding symbol.
            symbol = sashSymbol.slidingSymbol(cell, openingDirection);
            if (!geometry.frameKindIsOneOf(mousePoint, kSlidingWindowFrame, kSlidingDoorFrame)) {
                placement::refuse(placement::kSashKindMismatch);
                return;
            }
            // The crossings around the cell must include a sliding division line or sliding seam
            // before a sliding sash may stand there.
            if (!geometry.cellBoundedBy(crossings, kSlidingDivisionLine, kSlidingSeam)) {
                placement::refuse(placement::kNoSlidingDivision);
                return;
            }
        } else if (kindIs(kind, kSlidingFixedPane)) {
            // A sliding fixed pane is accepted in a sliding frame or a sliding fixed frame, of a
            // window or a door.
            if (!geometry.frameKindIsOneOf(mousePoint, kSlidingWindowFrame, kSlidingDoorFrame) &&
                !geometry.frameKindIsOneOf(mousePoint, kSlidingWindowFixedFrame, kSlidingDoorFixedFrame)) {
                placement::refuse(placement::kPaneKindMismatch);
                return;
            }
        } else if (geometry.frameKindIsOneOf(mousePoint, kSlidingWindowFrame, kSlidingDoorFrame)) {
            // Casement sashes and casement fixed panes stand in every frame but the sliding ones.
            placement::refuse(placement::kSashKindMismatch);
            return;
        }
    } else {
        return;  // not a rectangle tool
    }

    if (geometry.sashAlreadyThere(rect)) {
        placement::refuse(placement::kSashAlreadyThere);
        return;
    }
    if (geometry.isRectUnset(rect)) return;
    addSashBars(kind, width, outlines, crossings, rect, symbol);
}

// Looks up the four side profiles, checks the side cover a sliding fixed pane may need, then
// appends the four side bars as one recorded change, numbers the window units and links the end
// joints.
void DrawingEditor::addSashBars(ElementKind kind, int32_t width, const std::array<CanvasQuad, 4>& outlines,
                                const CellCrossings& crossings, const CanvasQuad& rect,
                                const SymbolSegments& symbol) {
    const ProfileDatabase database(runDirectory_);
    const MaterialCalculator calculator(runDirectory_);
    const CornerAngles cornerAngles;

    // All four bars share the new frameKey, the counter's value after this increment: a counter at
    // 2 gives bars with frameKey 3.
    ++frameKeyCounter;
    DesignElement templateElement;
    templateElement.inward = sashInward;
    templateElement.openingDirection = openingDirection;
    templateElement.kind = kind;
    templateElement.drawnWidth = width;
    templateElement.frameKey = frameKeyCounter;
    templateElement.rect = rect;
    templateElement.symbol = symbol;
    templateElement.tiltTurn = tiltTurn;

    std::array<ProfilePiece, 4> sides;
    std::array<std::string, 4> sideIds;
    // When findSideProfiles fails, the rectangle is refused before anything is appended.
    if (!database.findSideProfiles(kind, sides, mousePoint, std::nullopt, sideIds)) {
        placement::refuse(placement::kNoMaterial);
        return;
    }
    // A right-opening sliding sash is the left-opening one mirrored; each side keeps its attachments.
    if (kindIs(kind, kSlidingSash) && openingDirection == 2) std::swap(sides[0], sides[1]);

    // A sliding fixed pane against the side of a sliding frame needs that series' side cover.
    if (kindIs(kind, kSlidingFixedPane) && touchesSlidingFrame(crossings)) {
        // The frame kind is read at the rectangle's centre and decides which series' cover record
        // is required.
        const ElementKind frameKind = database.frameKindAt(geometry.rectCentre(rect));
        if ((kindIs(frameKind, kSlidingWindowFrame) &&
             !calculator.materialExists("推拉窗系列", "边封盖板", designState.slidingWindowSystem)) ||
            (kindIs(frameKind, kSlidingDoorFrame) &&
             !calculator.materialExists("推拉门系列", "边封盖板", designState.slidingDoorSystem))) {
            placement::refuse(placement::kNoSideCover);
            return;
        }
    }

    // The recorder is made before the bars are appended and is committed with 4, the number of
    // bars appendSideBars pushes.
    UndoRecorder recorder;
    appendSideBars(sides, outlines, crossings, width, templateElement, sideIds);
    recorder.commit(4);
    geometry.numberWindowUnits();
    geometry.linkEndJoints();

    // A casement door frame whose bottom profile differs from its sides gets square bottom corners.
    if (kindIs(toolKind, kCasementDoorFrame) && sides[0].code != sides[3].code) {
        // appendSideBars numbers each bar size + 1 as it pushes, so the size is now the number of
        // the last bar, side 4: with 4 elements before, the sides are 5 to 8 and bottom is 8.
        const int32_t bottom = static_cast<int32_t>(designState.designElements.size());
        cornerAngles.setCornerAngle(bottom, 1, 90.0f);
        cornerAngles.setCornerAngle(bottom, 2, 90.0f);
    }
}

// Only the two ends of the horizontal crossing are checked; one end next to a sliding window or
// door frame is enough.
bool DrawingEditor::touchesSlidingFrame(const CellCrossings& crossings) const {
    for (const EndJoint* joint : {&crossings.horizontal.end1, &crossings.horizontal.end2}) {
        if (kindIs(joint->neighbourKind, kSlidingWindowFrame) ||
            kindIs(joint->neighbourKind, kSlidingDoorFrame))
            return true;
    }
    return false;
}

void DrawingEditor::appendSideBars(const std::array<ProfilePiece, 4>& sideProfiles,
                                   const std::array<CanvasQuad, 4>& outlines, const CellCrossings& crossings,
                                   int32_t width, DesignElement& templateElement,
                                   const std::array<std::string, 4>& sideIds) {
    auto& elements = designState.designElements;
    // The template is reused: each pass overwrites the fields that differ by side and pushes a
    // copy, so the fields set in addSashBars are the same on all four bars.
    for (int32_t i = 1; i <= 4; ++i) {
        const size_t k = static_cast<size_t>(i - 1);
        const ProfilePiece& source = sideProfiles[k];
        ProfilePiece& profile = templateElement.profile;
        profile.name = source.name;
        profile.code = source.code;
        profile.weightPerMetre = source.weightPerMetre;
        profile.surface = source.surface;
        profile.sectionA = source.sectionA;
        profile.sectionB = source.sectionB;
        profile.side = i;
        templateElement.attachedIds = sideIds[k];
        templateElement.number = static_cast<int32_t>(elements.size()) + 1;
        templateElement.outline = outlines[k];
        geometry.toScreenPolygon(outlines[k], templateElement.screenPolygon);
        profile.endAngles = geometry.endAnglesOf(outlines[k], width);
        profile.drawnLength = geometry.sideLength(templateElement.rect, i);
        profile.cutLength = profile.drawnLength;
        templateElement.centreLine = geometry.rectSide(templateElement.rect, i);
        templateElement.orientation = geometry.orientationOf(outlines[k], width);
        // Horizontal bars take the horizontal crossings, all others the vertical ones.
        templateElement.sashEndJoints =
            templateElement.orientation == kHorizontal ? crossings.horizontal : crossings.vertical;
        elements.push_back(templateElement);
    }
}

}  // namespace lumvex
