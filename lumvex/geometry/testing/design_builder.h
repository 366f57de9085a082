// DesignBuilder (tests only): lays frames, bars, sashes and panes into the global design the way the
// drawing editor places them, without a material database.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "lumvex/model/design_state.h"

namespace lumvex {

// Coordinates are canvas units at the current designZoom; the drawn width is drawnProfileWidth.
// Elements get the profile given for their kind (general, or per side 1-4 for rectangles).
// Placement checks of the editor (duplicates, frame kinds, materials) are not made.
class DesignBuilder {
  public:
    // The profile (name, code, sections, weight, surface) and attached IDs of new elements of a kind;
    // side 0 serves every side, side 1-4 only that side of a rectangle.
    DesignBuilder& setProfile(ElementKind kind, const ProfilePiece& piece,
                              const std::string& attachedIds = "", int32_t side = 0);

    // An outer frame from its top-left to its bottom-right corner as four sides (left, right, top,
    // bottom). Returns the number of its left side.
    int32_t addFrame(ElementKind kind, CanvasPoint topLeft, CanvasPoint bottomRight, float angle = 45.0f);
    // A bar or division line through `at` (orientation 1 horizontal, 2 vertical) between its nearest
    // neighbours. Returns its number, 0 when no closed span holds the point.
    int32_t addBar(ElementKind kind, int32_t orientation, CanvasPoint at);
    // A sash (direction 1-4 casement, 1-3 sliding) or fixed pane (direction 0) filling the cell
    // around `at`. Returns the number of its left side, 0 when the cell is not closed.
    int32_t addSash(ElementKind kind, CanvasPoint at, int32_t openingDirection = 1, int32_t inward = 1,
                    int32_t tiltTurn = 0, float angle = 45.0f);
    int32_t addPane(ElementKind kind, CanvasPoint at, float angle = 45.0f);

    // The last frame key given out.
    int32_t frameKeyCounter() const { return frameKeyCounter_; }

  private:
    struct Profile {
        ProfilePiece piece;
        std::string attachedIds;
    };
    Profile profileFor(ElementKind kind, int32_t side) const;
    int32_t addRectangle(ElementKind kind, const CanvasQuad& rect, const std::array<CanvasQuad, 4>& outlines,
                         const CellCrossings& crossings, const SymbolSegments& symbol, int32_t direction,
                         int32_t inward, int32_t tiltTurn);

    std::map<std::pair<float, int32_t>, Profile> profiles_;
    int32_t frameKeyCounter_ = 0;
};

}  // namespace lumvex
