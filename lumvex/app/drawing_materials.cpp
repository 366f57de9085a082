// The drawing's materials computed afresh, and the texts they are shown with.
#include "lumvex/app/drawing_materials.h"

#include <cmath>

#include "common/material_data_file.h"
#include "common/texts.h"
#include "lumvex/materials/material_calculator.h"
#include "lumvex/materials/merge_rows.h"

namespace lumvex {

void calculateDrawingMaterials(const ExpressionEvaluator& evaluator, const std::string& runDirectory) {
    {
        // The calculator lives only in this block and is gone before the merge begins.
        MaterialCalculator calculator(runDirectory);
        calculator.calculateMaterials();
    }
    // Order matters: merging uses the calculated rows, and the accessory scripts run on the merged
    // lines.
    mergeMaterialRows();
    calculateAccessories(evaluator, runDirectory);
}

std::string endAnglesText(const AnglePair& angles) {
    return common::floatToText(angles.end1) + "°/" + common::floatToText(angles.end2) + "°";
}

bool isShownAccessory(const AccessoryLine& line) {
    // fabs makes a negative quantity show too; only values within the stored minimum of zero are
    // hidden.
    return std::fabs(line.quantity) > common::kStoredAccessoryMinimum;
}

}  // namespace lumvex
