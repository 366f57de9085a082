// The linear relaxation of a pass: dual simplex start, column generation by knapsack pricing,
// primal steps, then the fractional cuts on the final dictionary.
#pragma once

#include "sarbek/optimiser_state.h"

namespace sarbek {

// Solves the relaxation from the unit columns and starting patterns, appends the generated columns
// to the pattern matrix and leaves the basis (`rowCount`, `basicColumn`, `basicValue`) and
// `generatedColumns` for the integer plan, after the fractional cuts unless `withCuts` is false.
// `lpOutcome` tells how it ended; on any end other than Solved no basis is handed over
// (`rowCount` = 0) and no cut is made.
void solveCuttingLp(OptimiserState& state, bool withCuts = true);

// Σ over kinds of tableau(row, kind) × patternMatrix(kind, column), skipping near-zero tableau
// entries and zero pattern entries.
double tableauColumnSum(const OptimiserState& state, int row, int column);

}  // namespace sarbek
