// The piece list of a pass and the starting patterns of the pattern matrix.
#include "sarbek/demand_list.h"

#include <algorithm>
#include <utility>

#include "common/texts.h"
#include "sarbek/arithmetic.h"
#include "sarbek/knapsack.h"

namespace sarbek {

// Every piece array is indexed 1..n, as the loops below read them, and n = 0 is accepted and gives
// empty arrays.
bool resizePieceArrays(OptimiserState& s, int32_t n) {
    // The range check comes before any array is remade, so a refused n leaves every array as it
    // was.
    if (n < 0 || n > kMaxPieceKinds) return false;
    s.pieceValue.recreate(n);
    s.fillBounds.recreate(n);
    s.fillCounts.recreate(n);
    s.sortedValue.recreate(n);
    s.sortedLength.recreate(n);
    s.sortedKind.recreate(n);
    s.sortedBound.recreate(n);
    s.valueRatio.recreate(n);
    s.currentCounts.recreate(n);
    s.bestCounts.recreate(n);
    s.savedDemand.recreate(n);
    s.prices.recreate(n);
    s.pricingCounts.recreate(n);
    return true;
}

bool parsePieceList(OptimiserState& s, int32_t descending, std::string_view pieces) {
    std::vector<std::string> items = common::splitText(pieces, ',');
    if (items.empty()) return false;
    const int n = s.pieceKinds;
    // Both checks run before `pieceLength` and `pieceQuantity` are remade, so a refused call
    // leaves the old list in place.
    if (n < 1 || n > kMaxPieceKinds) return false;

    s.pieceLength.recreate(n);
    s.pieceQuantity.recreate(n);
    // Example: with n = 2, the text "1450.5,4,780" gives 3 items, fewer than 4. The list is still
    // made with `pieceQuantity[2]` left at 0, and the call returns false.
    bool complete = items.size() >= static_cast<size_t>(2 * n);
    for (int i = 1; i <= n; ++i) {
        // Item 2i - 2 (counting from 0) is the length of kind i and item 2i - 1 is its quantity,
        // so kind 2 reads items 2 and 3.
        size_t lengthItem = static_cast<size_t>(2 * i - 2);
        if (lengthItem < items.size()) {
            s.pieceLength[i] = static_cast<float>(common::textToDouble(items[lengthItem]));
        }
        if (lengthItem + 1 < items.size()) s.pieceQuantity[i] = common::textToInt(items[lengthItem + 1]);
    }

    // This exchange sort swaps length and quantity together, so each quantity stays with its own
    // length.
    for (int i = 1; i <= n; ++i) {
        for (int j = i + 1; j <= n; ++j) {
            bool swap =
                descending == 1 ? s.pieceLength[j] > s.pieceLength[i] : s.pieceLength[j] < s.pieceLength[i];
            if (swap) {
                std::swap(s.pieceLength[i], s.pieceLength[j]);
                std::swap(s.pieceQuantity[i], s.pieceQuantity[j]);
            }
        }
    }

    // One kerf is added to the bar and to each piece, because the last cut of a bar needs no kerf.
    // With stock 6000 and kerf 5, three pieces of 1995 take 3 × 2000 = 6000, which fits in 6005. A
    // second call on the same list would add the kerf again.
    s.stockLength = static_cast<float>(static_cast<double>(s.stockLength) + static_cast<double>(s.kerf));
    for (int i = 1; i <= n; ++i) {
        s.pieceLength[i] =
            static_cast<float>(static_cast<double>(s.pieceLength[i]) + static_cast<double>(s.kerf));
    }
    return complete;
}

void buildInitialPatterns(OptimiserState& s) {
    const int n = s.pieceKinds;
    // When n is out of range or an array is too short, the call returns without touching the
    // pattern matrix.
    if (n < 1 || n > kMaxPieceKinds || s.pieceLength.size() < n || s.pieceValue.size() < n) return;

    // Columns 1..n form the unit matrix: column i holds 1 in row i and 0 elsewhere.
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) s.patternMatrix(j, i) = i == j ? 1 : 0;
    }
    for (int i = 1; i <= n; ++i) {
        // Each piece is valued at 0.01 × its length, so the knapsack fills the bar with the most
        // length.
        s.pieceValue[i] = static_cast<float>(static_cast<double>(s.pieceLength[i]) * 0.01);
    }
    for (int i = 1; i <= n; ++i) {
        // repeatCount is the lesser of the copies that fit and the demand. Example: stock 6005,
        // length 2000, demand 2 gives min(3, 2) = 2 copies and a rest of 2005.
        const double length = s.pieceLength[i];
        // A negative demand is no demand: the pattern never repeats its piece a negative number of times.
        s.repeatCount = std::max(
            0, std::min(integerPart(static_cast<double>(s.stockLength) / length), s.pieceQuantity[i]));
        s.restLength = static_cast<float>(static_cast<double>(s.stockLength) -
                                          static_cast<double>(s.repeatCount) * length);
        // Other kinds may fill up to their whole demand, but kind i only up to what its repeats
        // leave, so the pattern never holds more of kind i than demanded.
        for (int j = 1; j <= n; ++j) s.fillBounds[j] = s.pieceQuantity[j];
        s.fillBounds[i] = s.pieceQuantity[i] - s.repeatCount;
        solveBoundedKnapsack(s, s.restLength, s.pieceValue, s.fillBounds, s.fillCounts);
        // The knapsack counted only the fill, so the repeats of kind i are added back here.
        s.fillCounts[i] = s.fillCounts[i] + s.repeatCount;
        // The pattern is stored negated in column n + i, the same sign that `buildIntegerPlan`
        // uses when it writes its residual columns.
        for (int j = 1; j <= n; ++j) s.patternMatrix(j, n + i) = -s.fillCounts[j];
    }
}

}  // namespace sarbek
