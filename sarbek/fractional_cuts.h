// Fractional cuts on the final dictionary of the relaxation, restored by dual simplex steps.
#pragma once

#include "sarbek/optimiser_state.h"

namespace sarbek {

// Runs cut cycles on the dictionary in `alpha`, `basicValue`, `basicColumn`, `nonbasicColumn` and
// `reducedCost` (rows 1..rowCount, positions 1..n + generatedColumns) until no cut is wanted, five
// cut rows are present, or a dual step is impossible. Sets `cutPhaseEnd` and `cutsAdded`.
void runCutPhase(OptimiserState& state);

}  // namespace sarbek
