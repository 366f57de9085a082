// The piece list of a pass and the starting patterns of the pattern matrix.
#pragma once

#include <cstdint>
#include <string_view>

#include "sarbek/optimiser_state.h"

namespace sarbek {

// Drops the per-piece work arrays and makes them anew with n zeroed elements. Refuses (false,
// nothing changed) an n outside 0..250.
bool resizePieceArrays(OptimiserState& state, int32_t n);

// Reads `pieceKinds` (length, quantity) pairs from the pieces text ("1450.5,4,780,12,"), sorts them
// longest first (descending = 1) or shortest first (0) and adds the kerf to every length and to
// `stockLength`. Returns false when the text holds no item (nothing changes) or when `pieceKinds`
// is outside 1..250 (nothing changes); missing items of a short text read as 0 and also give false
// after the list is made.
bool parsePieceList(OptimiserState& state, int32_t descending, std::string_view pieces);

// Writes the unit columns 1..n, the starting patterns n + 1..2n and `pieceValue`.
void buildInitialPatterns(OptimiserState& state);

}  // namespace sarbek
