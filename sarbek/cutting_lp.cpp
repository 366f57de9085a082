// The linear relaxation of a pass: dual simplex start, column generation by knapsack pricing,
// primal steps, then the fractional cuts on the final dictionary.
#include "sarbek/cutting_lp.h"

#include <cmath>
#include <utility>

#include "sarbek/arithmetic.h"
#include "sarbek/fractional_cuts.h"
#include "sarbek/knapsack.h"

namespace sarbek {

namespace {

// Any ratio whose size exceeds this is skipped in both ratio tests, so a tiny divisor cannot
// choose the pivot.
constexpr double kLargestRatio = 1e30;
// Prices at or below kEpsilon are raised to this before pricing, so every piece kind keeps a
// positive value in the knapsack.
constexpr double kLowestPrice = 1e-5;

// Pivot of the tableau (rows and columns 1..n + 1) on row r and the entering column held in
// alpha(1..n + 1, e); the basic and non-basic columns are swapped.
void pivotTableau(OptimiserState& s, int n, int r, int e) {
    // Rows 1..n are basis rows and row n + 1 is the price row. Columns 1..n are multiplied with a
    // pattern column by tableauColumnSum, and column n + 1 holds the basic values. The caller must
    // have filled alpha(1..n + 1, e).
    const int width = n + 1;
    // Row r is copied first because it is overwritten before the other rows are reduced with it.
    for (int c = 1; c <= width; ++c) s.pivotRow[c] = s.tableau(r, c);
    const double pivot = s.alpha(r, e);
    for (int c = 1; c <= width; ++c) {
        s.tableau(r, c) = static_cast<float>(static_cast<double>(s.pivotRow[c]) / pivot);
    }
    for (int i = 1; i <= width; ++i) {
        if (i == r) continue;
        // Row n + 1 is reduced as well, so the prices follow every pivot.
        const double factor = static_cast<double>(s.alpha(i, e)) / pivot;
        for (int c = 1; c <= width; ++c) {
            s.tableau(i, c) = static_cast<float>(static_cast<double>(s.tableau(i, c)) -
                                                 factor * static_cast<double>(s.pivotRow[c]));
        }
    }
    // The leaving basic column becomes the non-basic column at position e.
    std::swap(s.basicColumn[r], s.nonbasicColumn[e]);
}

// For each non-basic position, the reduced cost is the column's cost plus the price row times its
// pattern column. With snap on, values within eps of a whole number become that number.
void computeReducedCosts(OptimiserState& s, int n, int positions, double snapEps, bool snap) {
    for (int j = 1; j <= positions; ++j) {
        const int column = s.nonbasicColumn[j];
        float cost = static_cast<float>(static_cast<double>(s.columnCost[column]) +
                                        tableauColumnSum(s, n + 1, column));
        s.reducedCost[j] = snap ? snapToInteger(cost, snapEps) : cost;
    }
}

// Snapping after each pivot stops float drift from building up over many steps.
void snapTableau(OptimiserState& s, int n, double eps) {
    for (int i = 1; i <= n + 1; ++i) {
        for (int c = 1; c <= n + 1; ++c) s.tableau(i, c) = snapToInteger(s.tableau(i, c), eps);
    }
}

// Ends the stage without a hand-over: no basis for the integer plan, no cuts.
void endWithoutHandOver(OptimiserState& s, LpOutcome outcome, int generated) {
    // rowCount 0 tells the integer plan that there is no basis.
    s.lpOutcome = outcome;
    s.generatedColumns = generated;
    s.rowCount = 0;
}

}  // namespace

double tableauColumnSum(const OptimiserState& s, int row, int column) {
    const int n = s.pieceKinds;
    double sum = 0;
    for (int k = 1; k <= n; ++k) {
        const double t = s.tableau(row, k);
        // Tableau entries within kEpsilon of zero count as zero.
        if (std::fabs(t) <= kEpsilon) continue;
        const int32_t entry = s.patternMatrix(k, column);
        if (entry == 0) continue;
        sum += t * static_cast<double>(entry);
    }
    return sum;
}

void solveCuttingLp(OptimiserState& s, bool withCuts) {
    const int n = s.pieceKinds;
    s.generatedColumns = 0;
    s.rowCount = 0;
    s.cutsAdded = 0;
    s.cutPhaseEnd = CutPhaseEnd::NotRun;
    // No kinds, too many kinds, or short quantity or price arrays end the call at once, with
    // nothing handed over.
    if (n < 1 || n > kMaxPieceKinds || s.pieceQuantity.size() < n || s.prices.size() < n) {
        s.lpOutcome = LpOutcome::NoFeasibleStart;
        return;
    }

    // Set-up: the unit basis, the starting patterns non-basic.
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) s.tableau(i, j) = i == j ? 1.0f : 0.0f;
        s.tableau(i, n + 1) = static_cast<float>(-static_cast<double>(s.pieceQuantity[i]));
    }
    for (int j = 1; j <= n + 1; ++j) s.tableau(n + 1, j) = 0;
    // The starting dictionary is an identity tableau whose basic values are the negated
    // quantities, so every row with demand starts negative. Basic columns 1..n cost 0. Starting
    // patterns n + 1..2n cost 1, so generated columns begin at 2n + 1.
    for (int i = 1; i <= n; ++i) {
        s.basicColumn[i] = i;
        s.nonbasicColumn[i] = n + i;
        s.columnCost[i] = 0;
        s.columnCost[n + i] = 1;
        s.reducedCost[i] = 1;
    }

    // Phase 1: dual simplex steps until every basic value is non-negative.
    int32_t steps = 0;
    for (;;) {
        // The most negative basic value leaves. Phase 1 ends once even that is at least −kEpsilon.
        int r = 1;
        for (int i = 2; i <= n; ++i) {
            if (s.tableau(i, n + 1) < s.tableau(r, n + 1)) r = i;
        }
        if (static_cast<double>(s.tableau(r, n + 1)) >= -kEpsilon) break;
        if (++steps > s.limits.phaseOneSteps) return endWithoutHandOver(s, LpOutcome::StepLimit, 0);

        float smallest = 0;
        // If no non-basic entry in row r is negative, no column can raise that row, so there is no
        // feasible start.
        for (int j = 1; j <= n; ++j) {
            s.alpha(r, j) = static_cast<float>(tableauColumnSum(s, r, s.nonbasicColumn[j]));
            if (j == 1 || s.alpha(r, j) < smallest) smallest = s.alpha(r, j);
        }
        if (static_cast<double>(smallest) >= -kEpsilon) {
            return endWithoutHandOver(s, LpOutcome::NoFeasibleStart, 0);
        }

        int e = 0;
        double q = 0;
        // Among negative entries, the largest reducedCost/alpha enters, and ties keep the first.
        // Example: reduced costs 1 and 1 with entries −2 and −1 give ratios −0.5 and −1, so the −2
        // column enters.
        for (int j = 1; j <= n; ++j) {
            const double a = s.alpha(r, j);
            if (a >= -kEpsilon) continue;
            const double ratio = static_cast<double>(s.reducedCost[j]) / a;
            if (std::fabs(ratio) - kLargestRatio > kEpsilon) continue;
            if (e == 0 || ratio > q) {
                q = ratio;
                e = j;
            }
        }
        if (e == 0) return endWithoutHandOver(s, LpOutcome::NoFeasibleStart, 0);

        // The whole entering column, with its reduced cost in row n + 1, is built before the pivot
        // uses it.
        for (int i = 1; i <= n; ++i) {
            s.alpha(i, e) = static_cast<float>(tableauColumnSum(s, i, s.nonbasicColumn[e]));
        }
        s.alpha(n + 1, e) = s.reducedCost[e];
        pivotTableau(s, n, r, e);
        // Reduced costs are recomputed unsnapped and snapped only after the tableau, at the looser
        // 1e-5.
        computeReducedCosts(s, n, n, 1e-5, false);
        snapTableau(s, n, 1e-6);
        for (int j = 1; j <= n; ++j) s.reducedCost[j] = snapToInteger(s.reducedCost[j], 1e-5);
    }

    // Column generation: price a new pattern with the knapsack, then primal steps.
    int k = 0;
    bool atLimit = false;
    int32_t primalSteps = 0;
    for (;;) {
        for (int i = 1; i <= n; ++i) {
            const float price = s.tableau(n + 1, i);
            s.prices[i] = static_cast<double>(price) > kEpsilon ? price : static_cast<float>(kLowestPrice);
        }
        // Generation stops before a column would pass the pattern limit, the matrix width or the
        // alpha positions. atLimit later takes back this unbuilt k.
        k = k + 1;
        if (static_cast<double>(k + n) - kPatternLimit > kEpsilon || 2 * n + k > kMaxPatternColumns ||
            n + k > kMaxAlphaPositions) {
            atLimit = true;
            break;
        }
        // The knapsack fills pricingCounts for these prices. The counts are stored negated in
        // column 2n + k. Example: price-row entries 0.4 and 0.3 with counts 1 and 2 give 1 − 0.4 −
        // 0.6 = 0, which is not below −kEpsilon, so generation ends.
        solveStockKnapsack(s, s.prices, s.pricingCounts);
        const int column = 2 * n + k;
        for (int i = 1; i <= n; ++i) s.patternMatrix(i, column) = -s.pricingCounts[i];
        s.columnCost[column] = 1;
        s.nonbasicColumn[n + k] = column;
        s.reducedCost[n + k] = static_cast<float>(1.0 + tableauColumnSum(s, n + 1, column));
        if (static_cast<double>(s.reducedCost[n + k]) >= -kEpsilon) break;

        int e = n + k;
        // The new column enters first. After each pivot, the position with the lowest reduced cost
        // enters, until none is below −kEpsilon.
        while (static_cast<double>(s.reducedCost[e]) < -kEpsilon) {
            if (++primalSteps > s.limits.primalSteps) return endWithoutHandOver(s, LpOutcome::StepLimit, k);
            float largest = 0;
            for (int i = 1; i <= n; ++i) {
                s.alpha(i, e) =
                    snapToInteger(static_cast<float>(tableauColumnSum(s, i, s.nonbasicColumn[e])), 1e-6);
                if (i == 1 || s.alpha(i, e) > largest) largest = s.alpha(i, e);
            }
            s.alpha(n + 1, e) = s.reducedCost[e];
            // If no entry of the entering column is positive, nothing bounds the step.
            if (static_cast<double>(largest) <= kEpsilon)
                return endWithoutHandOver(s, LpOutcome::Unbounded, k);

            int r = 0;
            double q = 0;
            // The smallest basicValue/alpha over positive entries leaves. A later row wins only
            // when smaller by more than kEpsilon, so near-ties keep the lower row.
            for (int i = 1; i <= n; ++i) {
                const double a = s.alpha(i, e);
                if (a <= kEpsilon) continue;
                const double ratio = static_cast<double>(s.tableau(i, n + 1)) / a;
                if (std::fabs(ratio) - kLargestRatio > kEpsilon) continue;
                if (r == 0 || q - ratio > kEpsilon) {
                    q = ratio;
                    r = i;
                }
            }
            if (r == 0) return endWithoutHandOver(s, LpOutcome::Unbounded, k);

            pivotTableau(s, n, r, e);
            computeReducedCosts(s, n, n + k, 1e-5, true);
            e = 1;
            for (int j = 2; j <= n + k; ++j) {
                if (s.reducedCost[j] < s.reducedCost[e]) e = j;
            }
            snapTableau(s, n, 1e-5);
        }
    }

    // Hand-over: the whole dictionary for the cut phase.
    if (atLimit) k = k - 1;
    s.generatedColumns = k;
    // The hand-over rebuilds alpha for every row and non-basic position and copies the basic
    // values: the dictionary runCutPhase works on.
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n + k; ++j) {
            s.alpha(i, j) = static_cast<float>(tableauColumnSum(s, i, s.nonbasicColumn[j]));
        }
        s.basicValue[i] = s.tableau(i, n + 1);
    }
    s.rowCount = n;
    s.lpOutcome = LpOutcome::Solved;
    if (withCuts) runCutPhase(s);
}

}  // namespace sarbek
