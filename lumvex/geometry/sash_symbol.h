// SashSymbol: the opening symbols of sliding sashes, sliding fixed sashes and sliding fixed panes.
#pragma once

#include <cstdint>

#include "lumvex/model/geometry_records.h"

namespace lumvex {

class SashSymbol {
  public:
    // Code 1 an arrow to the right, 2 the arrow with its barb from the left end, 3 a cross (sliding
    // fixed sash), 0 the three diagonals of a fixed pane; any other code gives no segments.
    SymbolSegments slidingSymbol(const CanvasQuad& rect, int32_t code) const;
};

}  // namespace lumvex
