// DesignBuilder: places frames, bars, sashes and panes into the global design as the editor does.
#include "lumvex/geometry/testing/design_builder.h"

#include <utility>
#include <vector>

#include "lumvex/geometry/corner_angles.h"
#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/geometry/sash_symbol.h"
#include "lumvex/model/tolerance.h"
#include "lumvex/model/undo_recorder.h"

namespace lumvex {

DesignBuilder& DesignBuilder::setProfile(ElementKind kind, const ProfilePiece& piece,
                                         const std::string& attachedIds, int32_t side) {
    // A later call for the same kind and side replaces the earlier one; side 0 is the entry every
    // side falls back to.
    profiles_[{kind, side}] = Profile{piece, attachedIds};
    return *this;
}

DesignBuilder::Profile DesignBuilder::profileFor(ElementKind kind, int32_t side) const {
    Profile p;
    // The side 0 entry is the base and a side-specific entry overrides it; with neither a default
    // Profile comes back. Example: side 0 set to A and side 4 to B gives B for side 4 and A for
    // sides 1 to 3.
    if (auto it = profiles_.find({kind, 0}); it != profiles_.end()) p = it->second;
    if (side != 0) {
        if (auto it = profiles_.find({kind, side}); it != profiles_.end()) p = it->second;
    }
    return p;
}

int32_t DesignBuilder::addFrame(ElementKind kind, CanvasPoint topLeft, CanvasPoint bottomRight, float angle) {
    const GeometryHelper geometry;
    std::array<CanvasQuad, 4> outlines;
    geometry.frameOutline(topLeft, bottomRight, designState.drawnProfileWidth, angle, outlines);
    const CanvasQuad rect = geometry.rectFromCorners({topLeft, bottomRight});
    // Frames take the options their tools set: direction 1, inward 1 for the main frames.
    const int32_t inward = kindIs(kind, kCasementWindowFrame) || kindIs(kind, kSlidingWindowFrame) ||
                                   kindIs(kind, kSlidingDoorFrame)
                               ? 1
                               : 0;
    // Frames have no cell crossings, no opening symbol and tilt-turn 0.
    return addRectangle(kind, rect, outlines, CellCrossings(), SymbolSegments(), 1, inward, 0);
}

int32_t DesignBuilder::addSash(ElementKind kind, CanvasPoint at, int32_t openingDirection, int32_t inward,
                               int32_t tiltTurn, float angle) {
    const GeometryHelper geometry;
    CanvasQuad rect;
    CellCrossings crossings;
    // The cell containing the point is found and rect and crossings are filled; if either
    // rectangle is unset nothing is added and 0 is returned.
    const CanvasQuad cell = geometry.cellRectAt(at, &rect, &crossings);
    if (geometry.isRectUnset(cell) || geometry.isRectUnset(rect)) return 0;

    std::array<CanvasQuad, 4> outlines;
    geometry.frameOutline(cell.corner1, cell.corner4, designState.drawnProfileWidth, angle, outlines);
    SymbolSegments symbol = geometry.openingSymbol(cell, openingDirection, tiltTurn);
    if (kindIs(kind, kSlidingSash) || kindIs(kind, kSlidingFixedSash)) {
        // For sliding kinds the opening direction is used as the symbol code, so a sliding pane
        // added through addPane gets code 0, the three diagonals.
        symbol = SashSymbol().slidingSymbol(cell, openingDirection);
    }
    return addRectangle(kind, rect, outlines, crossings, symbol, openingDirection, inward, tiltTurn);
}

int32_t DesignBuilder::addPane(ElementKind kind, CanvasPoint at, float angle) {
    // A pane is a sash with direction, inward and tilt-turn all 0.
    return addSash(kind, at, 0, 0, 0, angle);
}

int32_t DesignBuilder::addRectangle(ElementKind kind, const CanvasQuad& rect,
                                    const std::array<CanvasQuad, 4>& outlines, const CellCrossings& crossings,
                                    const SymbolSegments& symbol, int32_t direction, int32_t inward,
                                    int32_t tiltTurn) {
    const GeometryHelper geometry;
    const int32_t width = designState.drawnProfileWidth;
    // The four elements appended below share this new key.
    ++frameKeyCounter_;
    std::array<Profile, 4> sides{profileFor(kind, 1), profileFor(kind, 2), profileFor(kind, 3),
                                 profileFor(kind, 4)};
    // Only the profile pieces of sides 1 and 2 are exchanged; their attached ids stay with their
    // sides.
    if (kindIs(kind, kSlidingSash) && direction == 2) std::swap(sides[0].piece, sides[1].piece);

    auto& elements = designState.designElements;
    // Elements are numbered by 1-based position, so this is the number of the first of the four
    // appended and is what the method returns.
    const int32_t first = static_cast<int32_t>(elements.size()) + 1;
    for (int32_t i = 1; i <= 4; ++i) {
        const CanvasQuad& outline = outlines[static_cast<size_t>(i - 1)];
        DesignElement e;
        e.number = static_cast<int32_t>(elements.size()) + 1;
        e.kind = kind;
        e.frameKey = frameKeyCounter_;
        e.profile = sides[static_cast<size_t>(i - 1)].piece;
        // Side and reinforcement are set here whatever the stored profile held.
        e.profile.side = i;
        e.profile.reinforced = 0;
        e.profile.drawnLength = geometry.sideLength(rect, i);
        e.profile.cutLength = e.profile.drawnLength;
        e.profile.endAngles = geometry.endAnglesOf(outline, width);
        e.attachedIds = sides[static_cast<size_t>(i - 1)].attachedIds;
        e.orientation = geometry.orientationOf(outline, width);
        e.openingDirection = direction;
        e.inward = inward;
        e.tiltTurn = tiltTurn;
        e.centreLine = geometry.rectSide(rect, i);
        e.symbol = symbol;
        // Horizontal sides take the horizontal crossings, all other sides the vertical ones.
        e.sashEndJoints = e.orientation == kHorizontal ? crossings.horizontal : crossings.vertical;
        e.drawnWidth = width;
        e.rect = rect;
        e.outline = outline;
        geometry.toScreenPolygon(outline, e.screenPolygon);
        elements.push_back(e);
    }
    // One undo step covers the four new elements; numbering units and linking end joints must
    // follow the pushes so they see them.
    UndoRecorder().commit(4);
    geometry.numberWindowUnits();
    geometry.linkEndJoints();
    // A casement door frame whose bottom profile differs from its sides gets square bottom corners.
    if (kindIs(kind, kCasementDoorFrame) && sides[0].piece.code != sides[3].piece.code) {
        // The last element pushed is side 4, whose corners 1 and 2 become square.
        const int32_t bottom = static_cast<int32_t>(elements.size());
        CornerAngles().setCornerAngle(bottom, 1, 90.0f);
        CornerAngles().setCornerAngle(bottom, 2, 90.0f);
    }
    return first;
}

int32_t DesignBuilder::addBar(ElementKind kind, int32_t orientation, CanvasPoint at) {
    const GeometryHelper geometry;
    const Span span = geometry.findSpan(at, orientation);
    // With no closed span to fill no bar is added and 0 is returned.
    if (geometry.spanIsOpen(span)) return 0;
    const int32_t width = designState.drawnProfileWidth;

    DesignElement e;
    e.number = static_cast<int32_t>(designState.designElements.size()) + 1;
    e.kind = kind;
    e.orientation = orientation;
    e.drawnWidth = width;
    e.endJoints = span;
    e.centreLine = geometry.spanLine(span, at, orientation);
    e.innerLine = geometry.newBarCentreLine(span, at, orientation);
    // Bars use only the side 0 entry for their kind.
    const Profile p = profileFor(kind, 0);
    e.profile = p.piece;
    e.profile.side = 0;
    e.attachedIds = p.attachedIds;
    // The length is the distance between the span's two end positions, converted to millimetres.
    e.profile.drawnLength = geometry.toMillimetres(span.end2.position - span.end1.position);
    e.profile.cutLength = e.profile.drawnLength;
    e.outline = geometry.rectFromCorners(geometry.newBarCorners(span, at, orientation));
    geometry.toScreenPolygon(e.outline, e.screenPolygon);
    e.profile.endAngles = geometry.endAnglesOf(e.outline, width);

    // A bar with a fixed upper or lower rail turns that side of its outer frame into a fixed side frame
    // bar; the step records that side as it was, so taking it back restores it.
    const bool upper = kindIs(kind, kBarWithFixedUpperRail);
    const bool rail = upper || kindIs(kind, kBarWithFixedLowerRail);
    // The recorder is created before any frame side is altered, so the step can capture that side
    // as it was.
    UndoRecorder recorder(rail ? 1 : 0);
    int32_t changed = 0;
    if (rail) {
        const int32_t side = upper ? 3 : 4;
        for (DesignElement& f : designState.designElements) {
            const CanvasQuad& r = f.rect;
            // Only a side whose rectangle contains the point in both x and y qualifies; the first
            // match is taken.
            if (isFrameKind(f.kind) && f.profile.side == side && below(r.corner1.x, at.x) &&
                below(at.x, r.corner4.x) && below(r.corner1.y, at.y) && below(at.y, r.corner4.y)) {
                const Profile fixed = profileFor(kFixedSideFrameBar, 0);
                const double length = f.profile.drawnLength;
                f.profile = fixed.piece;
                // The fixed side bar gets square ends but keeps the drawn length of the side it
                // replaces.
                f.profile.endAngles = {90.0f, 90.0f};
                f.profile.drawnLength = length;
                f.profile.cutLength = length;
                f.profile.side = side;
                f.kind = kFixedSideFrameBar;
                f.attachedIds = fixed.attachedIds;
                // When no side matched, changed stays 0 and is what the commit receives.
                changed = f.number;
                break;
            }
        }
    }

    // The bar is appended only after the frame side is changed, and units are numbered before the
    // step is committed.
    designState.designElements.push_back(e);
    geometry.numberWindowUnits();
    recorder.commit(1, {changed});
    return e.number;
}

}  // namespace lumvex
