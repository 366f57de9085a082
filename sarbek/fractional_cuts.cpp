// Fractional cuts on the final dictionary of the relaxation, restored by dual simplex steps.
#include "sarbek/fractional_cuts.h"

#include <utility>

#include "sarbek/arithmetic.h"

namespace sarbek {

namespace {

// Fractions at or below kFractionLow or at or above kFractionHigh are taken as whole numbers when
// deciding whether a cut is wanted.
constexpr double kFractionLow = 0.01;
constexpr double kFractionHigh = 0.985;

// Coefficients go through `snapToInteger` with tolerance 1e-4 and basic values with 0.01 before
// each cut decision and after each dual step.
void snapDictionary(OptimiserState& s, int positions) {
    for (int i = 1; i <= s.rowCount; ++i) {
        for (int j = 1; j <= positions; ++j) s.alpha(i, j) = snapToInteger(s.alpha(i, j), 1e-4);
        s.basicValue[i] = snapToInteger(s.basicValue[i], 0.01);
    }
}

// Removes row r of the dictionary; the rows below move up.
void deleteRow(OptimiserState& s, int r, int positions) {
    // Rows above rowCount keep stale copies; only rows 1..rowCount are read afterwards.
    for (int i = r; i < s.rowCount; ++i) {
        for (int j = 1; j <= positions; ++j) s.alpha(i, j) = s.alpha(i + 1, j);
        s.basicValue[i] = s.basicValue[i + 1];
        s.basicColumn[i] = s.basicColumn[i + 1];
    }
    s.rowCount = s.rowCount - 1;
}

// One dual step on leaving row r; the entering position is the one whose ratio is closest to zero.
void dualStep(OptimiserState& s, int r, int positions, int lastPatternColumn) {
    // Only negative coefficients of row r may enter; the caller steps only when the row's smallest
    // coefficient is below -kEpsilon. Example: reduced costs 2 and 3 over coefficients -1 and -4
    // give ratios -2 and -0.75, so the second position enters.
    int e = 0;
    double q = 0;
    for (int j = 1; j <= positions; ++j) {
        const double a = s.alpha(r, j);
        if (a >= -kEpsilon) continue;
        const double ratio = static_cast<double>(s.reducedCost[j]) / a;
        if (e == 0 || ratio > q) {
            q = ratio;
            e = j;
        }
    }
    const int rows = s.rowCount;
    // The entering column and its reduced cost (kept in slot rows + 1) are copied first, because
    // the row updates below overwrite them.
    for (int i = 1; i <= rows; ++i) s.pivotColumn[i] = s.alpha(i, e);
    s.pivotColumn[rows + 1] = s.reducedCost[e];
    const double pivot = s.pivotColumn[r];
    const double costFactor = s.pivotColumn[rows + 1];

    // Row r is divided first; the other rows and the reduced costs then subtract the updated row
    // r.
    for (int j = 1; j <= positions; ++j)
        s.alpha(r, j) = static_cast<float>(static_cast<double>(s.alpha(r, j)) / pivot);
    s.basicValue[r] = static_cast<float>(static_cast<double>(s.basicValue[r]) / pivot);
    for (int i = 1; i <= rows; ++i) {
        if (i == r) continue;
        const double factor = s.pivotColumn[i];
        for (int j = 1; j <= positions; ++j) {
            s.alpha(i, j) = static_cast<float>(static_cast<double>(s.alpha(i, j)) -
                                               static_cast<double>(s.alpha(r, j)) * factor);
        }
        s.basicValue[i] = static_cast<float>(static_cast<double>(s.basicValue[i]) -
                                             static_cast<double>(s.basicValue[r]) * factor);
    }
    for (int j = 1; j <= positions; ++j) {
        s.reducedCost[j] = static_cast<float>(static_cast<double>(s.reducedCost[j]) -
                                              static_cast<double>(s.alpha(r, j)) * costFactor);
    }
    // The entering position now stands for the leaving variable: 1/pivot in row r, minus each old
    // coefficient over the pivot elsewhere, and minus the old cost over the pivot.
    s.alpha(r, e) = static_cast<float>(1.0 / pivot);
    for (int i = 1; i <= rows; ++i) {
        if (i != r) s.alpha(i, e) = static_cast<float>(-static_cast<double>(s.pivotColumn[i]) / pivot);
    }
    s.reducedCost[e] = static_cast<float>(-costFactor / pivot);
    std::swap(s.basicColumn[r], s.nonbasicColumn[e]);

    // Cut rows have basic columns n + k + t with t above n, which lie beyond lastPatternColumn.
    // When such a cut slack becomes basic again, its row is dropped.
    if (static_cast<double>(s.basicColumn[r]) - lastPatternColumn > kEpsilon) deleteRow(s, r, positions);
    snapDictionary(s, positions);
}

}  // namespace

void runCutPhase(OptimiserState& s) {
    const int n = s.pieceKinds;
    const int k = s.generatedColumns;
    const int positions = n + k;
    // Columns n + 1..2n + k hold the starting and generated patterns. Only rows whose basic column
    // is among them are judged for fractions.
    const int lastPatternColumn = 2 * n + k;
    s.cutsAdded = 0;
    int32_t cycles = 0;
    int32_t dualSteps = 0;

    for (;;) {
        // The cycle count rises before any work, so a limit of L allows L cycles.
        if (++cycles > s.limits.cutCycles) {
            s.cutPhaseEnd = CutPhaseEnd::CycleLimit;
            return;
        }
        snapDictionary(s, positions);

        // The decision looks only at the largest and the smallest fraction of the pattern rows.
        bool anyCandidate = false;
        s.largestFraction = 0;
        s.smallestFraction = 0;
        for (int i = 1; i <= s.rowCount; ++i) {
            const int column = s.basicColumn[i];
            if (!(column > n && column <= lastPatternColumn)) continue;
            const float fraction = static_cast<float>(fractionOf(s.basicValue[i]));
            if (!anyCandidate) {
                s.largestFraction = fraction;
                s.smallestFraction = fraction;
                anyCandidate = true;
                continue;
            }
            if (fraction >= s.largestFraction) s.largestFraction = fraction;
            if (fraction <= s.smallestFraction) s.smallestFraction = fraction;
        }
        const double largest = s.largestFraction;
        const double smallest = s.smallestFraction;
        // A cut is wanted unless no fraction exceeds 0.01, none is below 0.985, or all are at the
        // extremes. Example: {0.005, 0.99} wants none, while {0.005, 0.5} wants one.
        const bool wanted = largest - kFractionLow > kEpsilon && kFractionHigh - smallest > kEpsilon &&
                            (smallest - kFractionLow > kEpsilon || kFractionHigh - largest > kEpsilon);
        if (!wanted) {
            s.cutPhaseEnd = CutPhaseEnd::NoCutNeeded;
            return;
        }

        // The source row: the greatest fraction over all rows, the first one on a tie.
        s.sourceRow = 1;
        // The source row is chosen among all rows, slack and cut rows included, not just the
        // pattern rows judged above.
        s.sourceFraction = static_cast<float>(fractionOf(s.basicValue[1]));
        for (int i = 2; i <= s.rowCount; ++i) {
            const float fraction = static_cast<float>(fractionOf(s.basicValue[i]));
            if (fraction > s.sourceFraction) {
                s.sourceFraction = fraction;
                s.sourceRow = i;
            }
        }

        // At most kMaxCutRows cut rows are kept beyond the n rows of the relaxation.
        if (s.rowCount >= n + kMaxCutRows) {
            s.cutPhaseEnd = CutPhaseEnd::RowLimit;
            return;
        }
        s.rowCount = s.rowCount + 1;
        const int t = s.rowCount;
        s.basicColumn[t] = n + k + t;
        for (int j = 1; j <= positions; ++j) {
            // The cut keeps minus the fractional part of each coefficient and of the value.
            // Example: a source value of 2.3 gives a cut value of -0.3, so the new row starts
            // infeasible.
            s.alpha(t, j) = static_cast<float>(-fractionOf(s.alpha(s.sourceRow, j)));
        }
        s.basicValue[t] = static_cast<float>(-fractionOf(s.basicValue[s.sourceRow]));
        s.cutsAdded = s.cutsAdded + 1;

        // Dual steps until every row is feasible again.
        int r = t;
        // When the new cut row has no negative coefficient, the loop leaves it in place and the
        // next cycle begins. The same case on a later step ends the phase.
        bool firstStep = true;
        for (;;) {
            float smallestAlpha = 0;
            for (int j = 1; j <= positions; ++j) {
                if (j == 1 || s.alpha(r, j) < smallestAlpha) smallestAlpha = s.alpha(r, j);
            }
            if (static_cast<double>(smallestAlpha) >= -kEpsilon) {
                if (firstStep) break;
                s.cutPhaseEnd = CutPhaseEnd::DualStepFailed;
                return;
            }
            // Dual steps are counted over the whole phase, not per cycle, and running past the
            // limit is reported as CycleLimit.
            if (++dualSteps > s.limits.cutDualSteps) {
                s.cutPhaseEnd = CutPhaseEnd::CycleLimit;
                return;
            }
            dualStep(s, r, positions, lastPatternColumn);
            firstStep = false;
            // A dual step may have dropped every row, and then there is no row left to restore.
            if (s.rowCount < 1) break;
            // The next leaving row is the one with the most negative basic value, the first on a
            // tie. Steps stop once no value is below -kEpsilon.
            r = 1;
            for (int i = 2; i <= s.rowCount; ++i) {
                if (s.basicValue[i] < s.basicValue[r]) r = i;
            }
            if (static_cast<double>(s.basicValue[r]) >= -kEpsilon) break;
        }
    }
}

}  // namespace sarbek
