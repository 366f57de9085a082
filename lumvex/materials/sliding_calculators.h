// The values that the sliding calculators carry from the left side of a sash or fixed pane to its
// bottom side within one material calculation.
#pragma once

#include "lumvex/materials/material_lines.h"

namespace lumvex {

// Sliding sash: the sash-profile cut length of the last left side and the glass under construction
// (height from the left side, completed and appended at the bottom side).
extern double leftSashSideLength;
extern GlassLine pendingSashGlass;
// Sliding fixed pane: the bead length of the last left side (the length of the side-seal covers) and
// the glass under construction.
extern double leftFixedBeadLength;
extern GlassLine pendingFixedPaneGlass;

// Puts the four values back to their start-up state; every material calculation begins with it, so
// nothing of one design or sash reaches another.
void resetSlidingCarriedValues();

}  // namespace lumvex
