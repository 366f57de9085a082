// Test helpers: start a pass of the optimiser on a pieces text as the driver does.
#pragma once

#include <memory>
#include <string>

#include "sarbek/demand_list.h"
#include "sarbek/optimiser_state.h"

namespace sarbek::testing {

inline std::unique_ptr<OptimiserState> newState() { return std::make_unique<OptimiserState>(); }

// Resets the per-piece arrays, parses the pieces and builds the starting patterns.
inline void startPass(OptimiserState& s, float stock, float kerf, int n, const std::string& pieces,
                      int descending = 1) {
    resizePieceArrays(s, n);
    s.stockLength = stock;
    s.kerf = kerf;
    s.pieceKinds = n;
    parsePieceList(s, descending, pieces);
    buildInitialPatterns(s);
}

// A pieces text of n kinds with lengths and demands from a fixed pseudo-random sequence.
inline std::string randomPieces(int n, unsigned seed, int minLength, int maxLength, int maxDemand) {
    std::string text;
    unsigned x = seed;
    auto next = [&x] {
        x = x * 1103515245u + 12345u;
        return (x >> 8) & 0xFFFFFF;
    };
    for (int i = 0; i < n; ++i) {
        int length = minLength + static_cast<int>(next() % static_cast<unsigned>(maxLength - minLength + 1));
        int demand = 1 + static_cast<int>(next() % static_cast<unsigned>(maxDemand));
        text += std::to_string(length) + "," + std::to_string(demand) + ",";
    }
    return text;
}

}  // namespace sarbek::testing
