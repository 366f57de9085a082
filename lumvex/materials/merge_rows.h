// Merging of equal profile and glass lines, multiplication by the design quantity and the grouping of
// the profile lines by material name.
#pragma once

#include <vector>

#include "lumvex/materials/material_lines.h"

namespace lumvex {

// Merges equal lines of profileLines and of glassLines in place (each line absorbs the later lines
// equal to it), multiplies every count by the design quantity and groups the profile lines by name.
// Meant for freshly calculated lists: a second run multiplies the counts once more.
void mergeMaterialRows();

// Both end angles equal, each compared exactly in single precision and never crosswise.
bool sameAnglePair(const AnglePair& a, const AnglePair& b);

// Stable grouping by name: equal names stand together, the groups in the order their names first
// appear, the lines of a group in their earlier order.
void groupRowsByName(std::vector<MaterialLine>& lines);

}  // namespace lumvex
