// CornerAngles: turns one end of a frame bar and of its neighbour from a mitre into a butt joint or back.
#pragma once

#include <cstdint>

#include "lumvex/model/design_state.h"

namespace lumvex {

// Works on the global design; elements are addressed by number (1-based position). Orientation 1
// is horizontal, any other value vertical; end 1 is the left or top end, any other value the second.
class CornerAngles {
  public:
    // Sets one end of the element to a butt joint when angle is 90, otherwise to a mitre, then gives
    // every element its end angles anew.
    void setCornerAngle(int32_t elementNumber, int32_t end, float angle) const;
    // Mitres one end: the bar grows out to the frame corner and the neighbour at that end draws back.
    void setMitreCorner(int32_t orientation, int32_t end, CanvasQuad& outline, int32_t neighbourAtEnd1,
                        int32_t neighbourAtEnd2, int32_t side, int32_t width) const;
    // Squares one end: the bar's two corners there take one coordinate and the neighbour's corner squares.
    void setButtCorner(int32_t orientation, int32_t end, CanvasQuad& outline, int32_t neighbourAtEnd1,
                       int32_t neighbourAtEnd2, int32_t side) const;
};

}  // namespace lumvex
