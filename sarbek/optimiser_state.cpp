// The optimiser state's fixed-capacity arrays, made once and reused by every call.
#include "sarbek/optimiser_state.h"

namespace sarbek {

// Sizes each array and matrix once to its fixed capacity; the piece list and per-piece work arrays
// are left with zero elements, so solveBoundedKnapsack returns at once until they hold n. alpha
// gets kMaxAlphaRows + 1 rows, and the tableau is 251 square.
OptimiserState::OptimiserState()
    : patternMatrix(kMaxPieceKinds, kMaxPatternColumns),
      tableau(kTableauSize, kTableauSize),
      basicColumn(kMaxBasisRows),
      nonbasicColumn(kMaxNonbasicPositions),
      columnCost(kMaxPatternColumns),
      reducedCost(kMaxReducedCosts),
      alpha(kMaxAlphaRows + 1, kMaxAlphaPositions),
      pivotRow(kMaxBasisRows),
      pivotColumn(kMaxBasisRows),
      basicValue(kMaxBasisRows),
      usedCount(kMaxPositions),
      usedColumn(kMaxPositions),
      usedLength(kMaxPositions),
      producedCount(kMaxPieceKinds),
      barsPerPosition(kMaxPositions),
      residualValues(kMaxPieceKinds),
      residualCounts(kMaxPieceKinds),
      usedPositions(kMaxUsedPositions) {}

}  // namespace sarbek
