// Test helpers: run whole calls of the optimiser and read their plans.
#pragma once

#include <string>
#include <vector>

#include "sarbek/cutting_optimiser.h"
#include "sarbek/optimiser_state.h"

namespace sarbek::testing {

inline CuttingCall makeCall(float stock, float kerf, int n, const std::string& pieces, int minPct = 0) {
    CuttingCall call;
    call.materialName = "窗框";
    call.materialCode = "KC01";
    call.angleText = "45度";
    call.stockLength = stock;
    call.kerf = kerf;
    call.pieceKinds = n;
    call.pieces = pieces;
    call.minUtilisationPct = minPct;
    return call;
}

// The text split at CR.
inline std::vector<std::string> planLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace sarbek::testing
