// The integer plan of a pass: whole bars per pattern, trimming, residual cover and the totals.
#include "sarbek/integer_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "sarbek/arithmetic.h"
#include "sarbek/cutting_lp.h"
#include "sarbek/demand_list.h"
#include "sarbek/knapsack.h"

namespace sarbek {

namespace {

bool anyResidualLeft(OptimiserState& s, int n) {
    bool left = false;
    for (int i = 1; i <= n; ++i) {
        if (s.pieceQuantity[i] < 1) s.pieceQuantity[i] = 0;
        if (s.pieceQuantity[i] >= 1) left = true;
    }
    return left;
}

void restoreDemand(OptimiserState& s, int n) {
    for (int i = 1; i <= n; ++i) s.pieceQuantity[i] = s.savedDemand[i];
}

}  // namespace

void computeBarTotals(OptimiserState& s, int32_t addedColumns) {
    const int n = s.pieceKinds;
    const int positions = n + s.generatedColumns + addedColumns;
    int64_t total = 0;
    int used = 0;
    for (int p = 1; p <= positions; ++p) {
        total += s.barsPerPosition[p];
        if (s.barsPerPosition[p] > 0) s.usedPositions[++used] = p;
    }
    s.barTotal = static_cast<int32_t>(total);
    s.usedPatternCount = used;

    if (s.barTotal <= 0) {
        // No bars (no demand): no material used, no ratio of zero by zero.
        s.utilisation = 0;
    } else {
        // The pieces the plan cuts: the demand for a complete plan, less when the residual cover
        // stopped early, so that the ratio never counts pieces no bar holds.
        float pieces = 0;
        for (int i = 1; i <= n; ++i) {
            int64_t cut = 0;
            for (int p = 1; p <= positions; ++p) {
                if (s.barsPerPosition[p] > 0)
                    cut += static_cast<int64_t>(s.barsPerPosition[p]) * s.count(i, n + p);
            }
            const int64_t counted = std::min<int64_t>(cut, s.pieceQuantity[i]);
            pieces =
                static_cast<float>(static_cast<double>(pieces) + static_cast<double>(s.pieceLength[i]) *
                                                                     static_cast<double>(counted) * 0.01);
        }
        s.utilisation = static_cast<float>(static_cast<double>(pieces) * 100.0 /
                                           (static_cast<double>(s.stockLength) * s.barTotal * 0.01));
    }

    std::vector<int32_t> bars(static_cast<size_t>(positions) + 1);
    for (int p = 1; p <= positions; ++p) bars[static_cast<size_t>(p)] = s.barsPerPosition[p];
    // Column n + usedPositions[j] always lies beyond column j, so reading ahead is safe.
    for (int j = 1; j <= used; ++j) {
        const int position = s.usedPositions[j];
        s.barsPerPosition[j] = bars[static_cast<size_t>(position)];
        for (int i = 1; i <= n; ++i) s.patternMatrix(i, j) = s.count(i, n + position);
    }
}

bool buildIntegerPlan(OptimiserState& s) {
    const int n = s.pieceKinds;
    const int k = s.generatedColumns;
    if (n < 1) {
        s.barTotal = 0;
        s.usedPatternCount = 0;
        s.utilisation = 0;
        return true;
    }
    int64_t totalDemand = 0;
    for (int i = 1; i <= n; ++i) {
        s.savedDemand[i] = s.pieceQuantity[i];
        totalDemand += std::max(0, s.pieceQuantity[i]);
    }

    // Every bar cuts at least one piece, so no pattern keeps more bars than there are pieces in all
    // (the trimming below would take them back anyway): counts and products stay within int32.
    const int32_t mostBars =
        static_cast<int32_t>(std::min<int64_t>(totalDemand, std::numeric_limits<int32_t>::max()));
    s.basisBeyondDemand = false;
    int P = 0;
    for (int j = 1; j <= s.rowCount; ++j) {
        const int column = s.basicColumn[j];
        if (column > n && column <= 2 * n + k && static_cast<double>(s.basicValue[j]) > kEpsilon) {
            ++P;
            const int32_t bars = integerPart(std::floor(static_cast<double>(s.basicValue[j]) + 0.001));
            s.basisBeyondDemand = s.basisBeyondDemand || bars > mostBars;
            s.usedCount[P] = std::min(bars, mostBars);
            s.usedColumn[P] = column;
        }
    }
    bool exact = true;
    for (int i = 1; i <= n; ++i) {
        int64_t produced = 0;
        for (int l = 1; l <= P; ++l)
            produced += static_cast<int64_t>(s.usedCount[l]) * s.count(i, s.usedColumn[l]);
        exact = exact && produced == s.pieceQuantity[i];
        s.producedCount[i] =
            static_cast<int32_t>(std::clamp<int64_t>(produced, 0, std::numeric_limits<int32_t>::max()));
    }
    for (int p = 1; p <= n + k; ++p) s.barsPerPosition[p] = 0;
    for (int l = 1; l <= P; ++l) s.barsPerPosition[s.usedColumn[l] - n] = s.usedCount[l];

    if (exact) {
        computeBarTotals(s, 0);
        return true;
    }

    for (int l = 1; l <= P; ++l) {
        float used = 0;
        for (int i = 1; i <= n; ++i) {
            used = static_cast<float>(static_cast<double>(used) + static_cast<double>(s.pieceLength[i]) *
                                                                      s.count(i, s.usedColumn[l]) * 0.01);
        }
        s.usedLength[l] = used;
    }
    for (int a = 1; a <= P; ++a) {
        for (int b = a + 1; b <= P; ++b) {
            if (s.usedLength[a] < s.usedLength[b]) {
                std::swap(s.usedLength[a], s.usedLength[b]);
                std::swap(s.usedCount[a], s.usedCount[b]);
                std::swap(s.usedColumn[a], s.usedColumn[b]);
            }
        }
    }

    // Trimming: the patterns that use the bar best keep their bars, later ones give some up. Each
    // keeps the most bars (at most its own) with which no kind is cut more often than demanded.
    for (int i = 1; i <= n; ++i) s.producedCount[i] = 0;
    for (int l = 1; l <= P; ++l) {
        int64_t keep = s.usedCount[l];
        for (int m = 1; m <= n; ++m) {
            const int64_t room = static_cast<int64_t>(s.pieceQuantity[m]) - s.producedCount[m];
            const int32_t count = s.count(m, s.usedColumn[l]);
            if (room < 0) {
                keep = 0;
            } else if (count > 0) {
                keep = std::min<int64_t>(keep, room / count);
            }
        }
        s.usedCount[l] = static_cast<int32_t>(std::max<int64_t>(keep, 0));
        for (int m = 1; m <= n; ++m) s.producedCount[m] += s.usedCount[l] * s.count(m, s.usedColumn[l]);
    }
    for (int l = 1; l <= P; ++l) s.barsPerPosition[s.usedColumn[l] - n] = s.usedCount[l];
    for (int i = 1; i <= n; ++i) s.pieceQuantity[i] = std::max(0, s.pieceQuantity[i] - s.producedCount[i]);

    // Residual cover with whole-bar patterns.
    int m = 0;
    while (true) {
        if (!anyResidualLeft(s, n)) {
            restoreDemand(s, n);
            computeBarTotals(s, m);
            return true;
        }
        int g = m + 1;
        // A new column must fit the pattern matrix and the position arrays; otherwise stop with what
        // is cut so far and report the rest as uncut.
        const bool room = 2 * n + k + g <= kMaxPatternColumns && n + k + g <= kMaxPositions;
        if (room) s.barsPerPosition[n + k + g] = 0;
        for (int i = 1; i <= n; ++i) {
            s.residualValues[i] = s.pieceQuantity[i] >= 1
                                      ? static_cast<float>(0.01 * static_cast<double>(s.pieceLength[i]))
                                      : 0.0f;
        }
        solveStockKnapsack(s, s.residualValues, s.residualCounts);
        bool cutsSomething = false;
        for (int w = 1; w <= n; ++w) cutsSomething = cutsSomething || s.residualCounts[w] > 0;
        int d = 0;
        for (int v = 1; v <= n + k + m && cutsSomething; ++v) {
            bool equal = true;
            for (int w = 1; w <= n && equal; ++w) equal = s.count(w, n + v) == s.residualCounts[w];
            if (equal) {
                ++s.barsPerPosition[v];
                d = v;
                g = m;
                break;
            }
        }
        if (!cutsSomething || (d == 0 && !room)) {
            // Nothing left fits a bar (a piece longer than the bar), or no room for the pattern.
            restoreDemand(s, n);
            computeBarTotals(s, m);
            return false;
        }
        if (d == 0) {
            for (int w = 1; w <= n; ++w) s.patternMatrix(w, 2 * n + k + g) = -s.residualCounts[w];
            ++s.barsPerPosition[n + k + g];
            d = n + k + g;
        }
        for (int w = 1; w <= n; ++w) s.pieceQuantity[w] -= s.residualCounts[w];
        if (!anyResidualLeft(s, n)) {
            restoreDemand(s, n);
            computeBarTotals(s, g);
            return true;
        }
        while (true) {
            bool again = true;
            for (int w = 1; w <= n && again; ++w) again = s.pieceQuantity[w] >= s.residualCounts[w];
            if (!again) break;
            ++s.barsPerPosition[d];
            for (int w = 1; w <= n; ++w)
                s.pieceQuantity[w] = std::max(0, s.pieceQuantity[w] - s.residualCounts[w]);
        }
        m = g;
    }
}

bool integerPlanIsSound(const OptimiserState& s, bool complete) {
    const int n = s.pieceKinds;
    int64_t totalDemand = 0;
    for (int i = 1; i <= n; ++i) totalDemand += std::max(0, s.pieceQuantity[i]);
    int64_t bars = 0;
    for (int j = 1; j <= s.usedPatternCount; ++j) {
        const int64_t b = s.barsPerPosition[j];
        if (b < 1 || b > totalDemand) return false;
        bars += b;
        double used = 0;
        for (int i = 1; i <= n; ++i) {
            const int32_t count = s.patternMatrix(i, j);
            if (count < 0 || count > s.pieceQuantity[i]) return false;
            used += static_cast<double>(s.pieceLength[i]) * count;
        }
        if (used > static_cast<double>(s.stockLength) + 1e-3) return false;
    }
    if (bars != s.barTotal || bars > totalDemand) return false;
    for (int i = 1; i <= n; ++i) {
        const int64_t cut = piecesCut(s, i);
        const int64_t demand = std::max(0, s.pieceQuantity[i]);
        if (complete ? cut != demand : cut > demand) return false;
    }
    return true;
}

bool solvePass(OptimiserState& s) {
    solveCuttingLp(s);
    bool complete = buildIntegerPlan(s);
    const bool sound = integerPlanIsSound(s, complete);
    if (sound && !s.basisBeyondDemand) return complete;
    // A basis beyond the demand comes from cuts that ran away: its trimmed plan is sound but may
    // waste bars, so the plan without cuts replaces it when it needs fewer.
    std::unique_ptr<OptimiserState> kept;
    if (sound) kept = std::make_unique<OptimiserState>(s);
    // The integer plan rebuilt the pattern matrix: start again from the starting patterns.
    buildInitialPatterns(s);
    solveCuttingLp(s, false);
    const bool completeWithoutCuts = buildIntegerPlan(s);
    if (integerPlanIsSound(s, completeWithoutCuts)) {
        if (!kept || s.barTotal < kept->barTotal) return completeWithoutCuts;
    }
    if (kept) {
        s = std::move(*kept);
        return complete;
    }
    buildInitialPatterns(s);
    s.rowCount = 0;
    s.generatedColumns = 0;
    return buildIntegerPlan(s);
}

int64_t piecesCut(const OptimiserState& s, int kind) {
    int64_t cut = 0;
    for (int j = 1; j <= s.usedPatternCount; ++j) {
        cut += static_cast<int64_t>(s.patternMatrix(kind, j)) * s.barsPerPosition[j];
    }
    return cut;
}

}  // namespace sarbek
