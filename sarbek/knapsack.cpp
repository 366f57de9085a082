// The bounded knapsack that cuts one bar into a pattern: exact depth-first branch and bound.
#include "sarbek/knapsack.h"

#include <algorithm>
#include <utility>

#include "sarbek/arithmetic.h"

namespace sarbek {

bool solveBoundedKnapsack(OptimiserState& s, float capacity, const FixedArray<float>& values,
                          const FixedArray<int32_t>& bounds, FixedArray<int32_t>& counts) {
    const int n = s.pieceKinds;
    s.knapsackNodes = 0;
    s.knapsackStopped = false;
    // Each knapsack may try up to its own limit while the call's budget lasts; once the budget is
    // spent, the rest of the call gets short searches that still find a greedy pattern and improve it.
    const int64_t budgetLeft = s.limits.callKnapsackNodes - s.callKnapsackNodes;
    s.knapsackNodeLimit = std::min(s.limits.knapsackNodes, std::max(budgetLeft, s.limits.spentKnapsackNodes));
    if (n < 1 || n > kMaxPieceKinds || s.sortedValue.size() < n || values.size() < n || bounds.size() < n ||
        counts.size() < n || s.pieceLength.size() < n) {
        return true;
    }

    for (int i = 1; i <= n; ++i) {
        s.sortedValue[i] = values[i];
        s.sortedLength[i] = s.pieceLength[i];
        s.sortedKind[i] = i;
        s.sortedBound[i] = static_cast<float>(bounds[i]);
    }
    for (int i = 1; i <= n; ++i) {
        double c = static_cast<double>(s.sortedValue[i]) / static_cast<double>(s.sortedLength[i]);
        for (int j = i + 1; j <= n; ++j) {
            double g = static_cast<double>(s.sortedValue[j]) / static_cast<double>(s.sortedLength[j]);
            if (g - c > kEpsilon) {
                std::swap(s.sortedValue[i], s.sortedValue[j]);
                std::swap(s.sortedLength[i], s.sortedLength[j]);
                std::swap(s.sortedKind[i], s.sortedKind[j]);
                std::swap(s.sortedBound[i], s.sortedBound[j]);
                c = g;
            }
        }
    }
    for (int i = 1; i <= n; ++i) {
        s.valueRatio[i] = static_cast<float>(static_cast<double>(s.sortedValue[i]) /
                                             static_cast<double>(s.sortedLength[i]));
        counts[i] = 0;
        s.currentCounts[i] = 0;
        s.bestCounts[i] = 0;  // so that "nothing beats 0" gives all counts 0
    }
    s.bestValue = 0;
    s.currentValue = 0;
    searchKnapsack(s, 1, capacity);
    s.callKnapsackNodes += std::min(s.knapsackNodes, s.knapsackNodeLimit);
    if (s.knapsackStopped) ++s.stoppedKnapsacks;
    for (int i = 1; i <= n; ++i) counts[s.sortedKind[i]] = s.bestCounts[i];
    return !s.knapsackStopped;
}

bool solveStockKnapsack(OptimiserState& s, const FixedArray<float>& values, FixedArray<int32_t>& counts) {
    return solveBoundedKnapsack(s, s.stockLength, values, s.pieceQuantity, counts);
}

void searchKnapsack(OptimiserState& s, int32_t k, float cap) {
    const int n = s.pieceKinds;
    const double length = s.sortedLength[k];
    const double value = s.sortedValue[k];
    // A negative capacity or bound cuts nothing of this kind.
    const int32_t maxCount =
        std::max(0, std::min(integerPart(static_cast<double>(cap) / length), integerPart(s.sortedBound[k])));
    // The running value before this kind's choice: backing out of a choice restores it exactly, so
    // float rounding of an add and a subtract cannot pile up over a long search.
    const float valueBefore = s.currentValue;
    for (int32_t c = maxCount; c >= 0; --c) {
        if (++s.knapsackNodes > s.knapsackNodeLimit) {
            s.knapsackStopped = true;
        }
        if (s.knapsackStopped) return;
        s.currentCounts[k] = c;
        s.currentValue =
            static_cast<float>(static_cast<double>(c) * value + static_cast<double>(valueBefore));
        double rest = static_cast<double>(cap) - static_cast<double>(c) * length;
        if (k == n) {
            if (s.currentValue > s.bestValue) {
                s.bestValue = s.currentValue;
                for (int i = 1; i <= n; ++i) s.bestCounts[i] = s.currentCounts[i];
            }
        } else if ((rest * static_cast<double>(s.valueRatio[k + 1]) + static_cast<double>(s.currentValue)) -
                       static_cast<double>(s.bestValue) >
                   kEpsilon) {
            searchKnapsack(s, k + 1, static_cast<float>(rest));
        }
        s.currentValue = valueBefore;
    }
}

}  // namespace sarbek
