// Accessory scripts: AccessoryLine, the program-wide accessoryLines and the evaluation of the scripts
// of PJMDB.edb against the merged profile and glass lines.
#pragma once

#include <string>
#include <vector>

#include "lumvex/materials/expression_evaluator.h"

namespace lumvex {

// One accessory of the design.
struct AccessoryLine {
    std::string name;         // "名称"
    std::string standard;     // "规格"
    std::string requirement;  // "技术要求"
    std::string unit;         // "单位"
    double quantity = 0.0;    // sum of the line's quantity terms
    std::string note;         // "备注"
};

// One line per script line of every script, zero quantities included; rebuilt by calculateAccessories.
extern std::vector<AccessoryLine> accessoryLines;

// Rebuilds accessoryLines from every record of MCData/PJMDB.edb of the run directory, in record order,
// reading profileLines and glassLines as they stand (merged and multiplied for the design quantity).
// A file that cannot be opened leaves the list empty.
void calculateAccessories(const ExpressionEvaluator& evaluator, const std::string& runDirectory);
void calculateAccessories(const ExpressionEvaluator& evaluator);  // the program's run directory

// Appends one AccessoryLine per line of the script (lines end in CR), matched against the lines of
// that category and system.
void evaluateAccessoryScript(const std::string& category, const std::string& system,
                             const std::string& script, const ExpressionEvaluator& evaluator);

}  // namespace lumvex
