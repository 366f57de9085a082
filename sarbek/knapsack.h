// The bounded knapsack that cuts one bar into a pattern: exact depth-first branch and bound.
#pragma once

#include <cstdint>

#include "sarbek/optimiser_state.h"

namespace sarbek {

// Chooses how many pieces of each kind (lengths: `pieceLength`) to cut from `capacity` for the
// greatest total value, each kind within its bound. `counts` receives n counts in piece-list order.
// Returns false when the search reached its node limit (its own, or what is left of the call's
// budget); `counts` then holds the best complete combination found so far.
bool solveBoundedKnapsack(OptimiserState& state, float capacity, const FixedArray<float>& values,
                          const FixedArray<int32_t>& bounds, FixedArray<int32_t>& counts);

// The knapsack over the whole bar (kerf included) with the current demands as bounds.
bool solveStockKnapsack(OptimiserState& state, const FixedArray<float>& values, FixedArray<int32_t>& counts);

// One level of the search: the counts of the kind at solver position `kind` for `capacity`.
void searchKnapsack(OptimiserState& state, int32_t kind, float capacity);

}  // namespace sarbek
