// The glass rules of every series: height above the floor, tempering, and completing a glass line.
#include <algorithm>
#include <limits>

#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/geometry/joint_rules.h"
#include "lumvex/materials/material_calculator.h"

namespace lumvex {

int32_t MaterialCalculator::glassHeightAboveFloor(const DesignElement& bottom) const {
    const CanvasPoint middle = JointRules().centreOfSegment(bottom.centreLine);
    // The bottom bar of the outer frame holding the middle of the glass's bottom side. The editor
    // places sashes and panes only inside frames; without one the glass counts as standing on the
    // sill itself (offset 0).
    const DesignElement* frameBottom = elementAt(frameNumberContaining(middle, 4));
    const double offsetCanvas = frameBottom ? frameBottom->centreLine.p1.y - bottom.centreLine.p1.y : 0.0;
    const int64_t offset = truncateToInt32(GeometryHelper().toMillimetres(offsetCanvas));
    const int64_t height = offset + designState.header.sillHeight;
    return static_cast<int32_t>(std::clamp<int64_t>(height, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

bool MaterialCalculator::glassNeedsTempering(double width, double height, int32_t heightAboveFloor,
                                             bool areaFlag, bool heightFlag, int32_t threshold) const {
    if (!areaFlag && !heightFlag) return false;
    // Either setting turns both tests on.
    if (atLeast(width * height / 1000000.0, 1.5)) return true;
    return atMost(static_cast<double>(heightAboveFloor) - static_cast<double>(threshold), 0.0);
}

void MaterialCalculator::completeGlassLine(GlassLine glass, const std::string& category,
                                           const std::string& system, bool areaFlag, bool heightFlag,
                                           int32_t threshold, const DesignElement& bottom) const {
    glass.count = 1;
    const bool tempered = glassNeedsTempering(glass.width, glass.height, glassHeightAboveFloor(bottom),
                                              areaFlag, heightFlag, threshold);
    glass.name = lookupGlassName(category, system, glass.kind, tempered);
    glass.category = category;
    glass.system = system;
    appendGlassLine(glass);
}

}  // namespace lumvex
