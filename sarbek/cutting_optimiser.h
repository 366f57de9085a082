// The optimisation driver behind yhcx: two passes in two piece orders, the fixed-length step and the
// plan text.
#pragma once

#include <cstdint>
#include <string>

#include "sarbek/optimiser_state.h"

namespace sarbek {

// The arguments of one call, texts already copied.
struct CuttingCall {
    std::string materialName;
    std::string materialCode;
    float stockLength = 0;
    float kerf = 0;
    int32_t pieceKinds = 0;
    std::string pieces;
    int32_t minUtilisationPct = 0;
    std::string angleText;
};

// Optimises one call: returns the plan text and leaves the stock/bar list in `stockBarList`.
// Pieces longer than the stock bar are not cut and are named in a note at the end of the text; a
// call with more than 250 piece lengths, none, or a pieces text with fewer than n (length, quantity)
// pairs is refused with a note and no bars.
std::string runCuttingOptimisation(OptimiserState& state, const CuttingCall& call);

}  // namespace sarbek
