// The fixed-length step: re-optimise on shortened stock bars when the plan falls short of a minimum
// utilisation, and the plan text that ends every call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sarbek/optimiser_state.h"

namespace sarbek {

// One piece length of a split (kerf included) and its count.
struct PieceRecord {
    float length = 0;
    int32_t count = 0;
};

// Merges records of equal length (adding their counts) and makes them the piece list, longest
// first. The caller sets `pieceKinds` to the new count.
void mergePieceLengths(OptimiserState& state, std::vector<PieceRecord> records);

// The shortening of the bar: the mean remnant rounded to tens, halves away from zero.
float fixedLengthShortening(float remnantSum, int32_t count);

// Ends a call: when the plan meets `minUtilisationPct` (or it is 0, or nothing is cut) the bar count
// goes to `stockBarList` and the plan text is returned; otherwise the passes are re-run on shortened
// bars (one answer, or two answers with their stock lengths). The bar is never shortened below the
// longest piece it must hold: the plan is then kept as it is.
std::string applyFixedLengthAndFormat(OptimiserState& state, int32_t minUtilisationPct, float requestedStock);

}  // namespace sarbek
