// The integer plan of a pass: whole bars per pattern, trimming, residual cover and the totals.
#pragma once

#include <cstdint>

#include "sarbek/optimiser_state.h"

namespace sarbek {

// Rounds the basis of the relaxation down to whole bars, trims over-production, covers the missing
// pieces with whole-bar knapsack patterns and computes the totals. Without a basis (`rowCount` 0)
// the residual cover cuts the whole demand. Returns false when some demand could not be cut (a piece
// longer than the bar, or the pattern storage full); the plan then holds what was cut.
bool buildIntegerPlan(OptimiserState& state);

// Counts the bars of positions 1..n + k + addedColumns, the utilisation (0 for no bars) and copies
// the used patterns, with positive counts, into pattern matrix columns 1..usedPatternCount.
void computeBarTotals(OptimiserState& state, int32_t addedColumns);

// The pieces of one kind that the plan in pattern matrix columns 1..usedPatternCount cuts.
int64_t piecesCut(const OptimiserState& state, int kind);

}  // namespace sarbek
