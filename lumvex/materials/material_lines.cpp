// The program-wide line lists of the current design.
#include "lumvex/materials/material_lines.h"

namespace lumvex {

std::vector<MaterialLine> profileLines;
std::vector<GlassLine> glassLines;

}  // namespace lumvex
