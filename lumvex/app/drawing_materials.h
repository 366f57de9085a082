// The materials of the drawing in the editor as the material preview and the drawing sheet compute
// and show them.
#pragma once

#include <string>

#include "lumvex/materials/accessory_scripts.h"
#include "lumvex/materials/expression_evaluator.h"
#include "lumvex/model/geometry_records.h"

namespace lumvex {

// Computes the drawing's materials afresh into the global lines: a new MaterialCalculator (its
// parameters from szwj.ini of the run directory) fills profileLines and glassLines, they are merged
// and counted for the design quantity, then the accessory scripts run with the given evaluator.
void calculateDrawingMaterials(const ExpressionEvaluator& evaluator, const std::string& runDirectory);

// The cutting angles of a profile line as shown: end 1 + "°/" + end 2 + "°".
std::string endAnglesText(const AnglePair& angles);

// An accessory line is shown when its quantity differs from 0 by more than 1e-7.
bool isShownAccessory(const AccessoryLine& line);

}  // namespace lumvex
