// JointRules: the joint operations on the bars of a design.
#include "lumvex/geometry/joint_rules.h"

#include <cmath>

#include "lumvex/model/tolerance.h"

namespace lumvex {

CanvasPoint JointRules::centreOfSegment(const CanvasSegment& s) const {
    if (above(std::fabs(s.p1.x - s.p2.x), 0.0)) return {s.p1.x + (s.p2.x - s.p1.x) / 2, s.p1.y};
    return {s.p1.x, s.p1.y + (s.p2.y - s.p1.y) / 2};
}

}  // namespace lumvex
