// JointRules: corner posts, splice strips, through-length bars and the rebuild that follows them.
#pragma once

#include "lumvex/model/design_state.h"

namespace lumvex {

// Works on the global design; the class has no data of its own.
class JointRules {
  public:
    // The midpoint of an axis-parallel bar line; the coordinate across it is taken from p1.
    CanvasPoint centreOfSegment(const CanvasSegment& segment) const;
};

}  // namespace lumvex
