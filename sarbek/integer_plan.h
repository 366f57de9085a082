// The integer plan of a pass: whole bars per pattern, trimming, residual cover and the totals.
#pragma once

#include <cstdint>

#include "sarbek/optimiser_state.h"

namespace sarbek {

// Rounds the basis of the relaxation down to whole bars, trims over-production, covers the missing
// pieces with whole-bar knapsack patterns and computes the totals. Without a basis (`rowCount` 0)
// the residual cover cuts the whole demand. Returns false when some demand could not be cut (a piece
// longer than the bar, or the pattern storage full); the plan then holds what was cut. A basic value
// beyond the total demand sets `basisBeyondDemand`; its pattern keeps at most that many bars.
bool buildIntegerPlan(OptimiserState& state);

// True when the plan in pattern matrix columns 1..usedPatternCount is sound: every bar count from 1
// to the total demand, every pattern count from 0 to its kind's demand and within the bar, the bar
// total their sum, and the pieces cut equal to the demand (at most the demand when `complete` is
// false).
bool integerPlanIsSound(const OptimiserState& state, bool complete);

// The relaxation and integer plan of a pass whose piece list and starting patterns are made. A plan
// that fails the soundness check, or one from a basis beyond the demand, is made again from the
// relaxation without the fractional cuts (kept when sound, and for the latter only when it needs
// fewer bars); failing that from the residual cover alone. Returns what buildIntegerPlan returned.
bool solvePass(OptimiserState& state);

// Counts the bars of positions 1..n + k + addedColumns, the utilisation (0 for no bars) and copies
// the used patterns, with positive counts, into pattern matrix columns 1..usedPatternCount.
void computeBarTotals(OptimiserState& state, int32_t addedColumns);

// The pieces of one kind that the plan in pattern matrix columns 1..usedPatternCount cuts.
int64_t piecesCut(const OptimiserState& state, int kind);

}  // namespace sarbek
