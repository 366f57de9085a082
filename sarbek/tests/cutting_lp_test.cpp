// Tests of the linear relaxation with column generation, checked through the basis it hands over.
#include "sarbek/cutting_lp.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sarbek/tests/pass_fixture.h"

namespace sarbek {
namespace {

using testing::newState;
using testing::randomPieces;
using testing::startPass;

TEST(CuttingLp, OneKindWorkedExample) {
    auto s = newState();
    startPass(*s, 6000, 5, 1, "1195,10,");
    solveCuttingLp(*s);
    EXPECT_EQ(s->lpOutcome, LpOutcome::Solved);
    // Phase 1: one pivot, the starting pattern (column 2) basic at 2, price 0.2.
    EXPECT_FLOAT_EQ(s->tableau(2, 1), 0.2f);
    // The first generated column is the same 5-piece pattern with reduced cost 0; generation stops.
    EXPECT_EQ(s->generatedColumns, 1);
    EXPECT_EQ(s->patternMatrix(1, 3), -5);
    EXPECT_EQ(s->nonbasicColumn[2], 3);
    EXPECT_NEAR(s->reducedCost[2], 0.0, 1e-7);
    // Hand-over and cut phase: one row, the pattern at 2 bars, nothing fractional.
    EXPECT_EQ(s->rowCount, 1);
    EXPECT_EQ(s->basicColumn[1], 2);
    EXPECT_EQ(s->basicValue[1], 2.0f);
    EXPECT_EQ(s->cutPhaseEnd, CutPhaseEnd::NoCutNeeded);
    EXPECT_EQ(s->cutsAdded, 0);
}

TEST(CuttingLp, TwoKindsFillTheBarExactly) {
    // Bar 10, pieces 6 x3 and 4 x3: the starting pattern of 6 is 6 + 4; three bars of it are optimal.
    auto s = newState();
    startPass(*s, 10, 0, 2, "4,3,6,3,");
    ASSERT_EQ(s->pieceLength[1], 6.0f);
    EXPECT_EQ(s->count(1, 3), 1);
    EXPECT_EQ(s->count(2, 3), 1);
    EXPECT_EQ(s->count(1, 4), 0);
    EXPECT_EQ(s->count(2, 4), 2);
    solveCuttingLp(*s);
    EXPECT_EQ(s->lpOutcome, LpOutcome::Solved);
    EXPECT_EQ(s->generatedColumns, 1);
    EXPECT_EQ(s->count(1, 5), 1);  // priced with 1 and the clamped 1e-5: the same 6 + 4
    EXPECT_EQ(s->count(2, 5), 1);
    EXPECT_EQ(s->rowCount, 2);
    EXPECT_EQ(s->basicColumn[1], 3);
    EXPECT_EQ(s->basicValue[1], 3.0f);
    EXPECT_EQ(s->basicColumn[2], 2);  // surplus of the 4s
    EXPECT_EQ(s->basicValue[2], 0.0f);
}

// Checks the hand-over dictionary (cut phase stopped before its first cycle): the demands are covered,
// the bars reach the length bound and every generated pattern fits the bar.
void expectFeasibleRelaxation(const OptimiserState& s) {
    const int n = s.pieceKinds;
    const int k = s.generatedColumns;
    ASSERT_EQ(s.lpOutcome, LpOutcome::Solved);
    ASSERT_EQ(s.rowCount, n);
    std::set<int> basic;
    double bars = 0;
    double demandLength = 0;
    std::vector<double> produced(static_cast<size_t>(n) + 1, 0.0);
    for (int i = 1; i <= n; ++i) {
        EXPECT_TRUE(basic.insert(s.basicColumn[i]).second) << "column twice in the basis";
        EXPECT_GE(s.basicValue[i], -1e-4f);
        const int column = s.basicColumn[i];
        if (column > n) {
            bars += s.basicValue[i];
            for (int kind = 1; kind <= n; ++kind) produced[kind] += s.count(kind, column) * s.basicValue[i];
        }
        demandLength += static_cast<double>(s.pieceLength[i]) * s.pieceQuantity[i];
    }
    for (int kind = 1; kind <= n; ++kind) EXPECT_GE(produced[kind], s.pieceQuantity[kind] - 1e-2) << kind;
    EXPECT_GE(bars, demandLength / s.stockLength - 1e-3);
    // Every generated pattern fits the bar and the demands.
    for (int column = 2 * n + 1; column <= 2 * n + k; ++column) {
        double used = 0;
        for (int kind = 1; kind <= n; ++kind) {
            EXPECT_GE(s.count(kind, column), 0);
            EXPECT_LE(s.count(kind, column), s.pieceQuantity[kind]);
            used += static_cast<double>(s.pieceLength[kind]) * s.count(kind, column);
        }
        EXPECT_LE(used, s.stockLength + 1e-3) << column;
    }
    EXPECT_LE(n + k, kPatternLimit > n ? kPatternLimit : n);
}

TEST(CuttingLp, RelaxationIsFeasibleAndWithinTheColumnLimit) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        for (int n : {5, 20, 40}) {
            SCOPED_TRACE(std::to_string(seed) + "/" + std::to_string(n));
            auto s = newState();
            s->limits.cutCycles = 0;
            startPass(*s, 6000, 3, n, randomPieces(n, seed, 200, 2500, 40), seed % 2);
            solveCuttingLp(*s);
            expectFeasibleRelaxation(*s);
            EXPECT_EQ(s->cutPhaseEnd, CutPhaseEnd::CycleLimit);
        }
    }
}

struct Snapshot {
    int generated, rows;
    std::vector<int> basic;
    std::vector<float> values;
    std::vector<int> patterns;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const OptimiserState& s) {
    Snapshot out{s.generatedColumns, s.rowCount, {}, {}, {}};
    for (int i = 1; i <= s.rowCount; ++i) {
        out.basic.push_back(s.basicColumn[i]);
        out.values.push_back(s.basicValue[i]);
    }
    for (int j = 1; j <= 2 * s.pieceKinds + s.generatedColumns; ++j) {
        for (int i = 1; i <= s.pieceKinds; ++i) out.patterns.push_back(s.patternMatrix(i, j));
    }
    return out;
}

TEST(CuttingLp, APassGivesTheSameStateWhateverRanBefore) {
    auto s = newState();
    const std::string pieces = randomPieces(30, 7, 150, 1900, 25);
    startPass(*s, 6000, 5, 30, pieces);
    solveCuttingLp(*s);
    ASSERT_EQ(s->lpOutcome, LpOutcome::Solved);
    EXPECT_GE(s->rowCount, 30);
    EXPECT_LE(s->rowCount, 35);
    Snapshot first = snapshot(*s);

    startPass(*s, 6500, 3, 45, randomPieces(45, 8, 100, 3000, 40), 0);
    solveCuttingLp(*s);
    startPass(*s, 6000, 5, 30, pieces);
    solveCuttingLp(*s);
    EXPECT_EQ(snapshot(*s), first);
}

std::string evenPieces(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += std::to_string(100 + 13 * i) + ",3,";
    return text;
}

TEST(CuttingLp, ColumnLimitAtSeventyNineAndEighty) {
    auto s = newState();
    s->limits.cutCycles = 0;
    startPass(*s, 6000, 5, 79, evenPieces(79));
    solveCuttingLp(*s);
    expectFeasibleRelaxation(*s);
    EXPECT_EQ(s->generatedColumns, 1);

    startPass(*s, 6000, 5, 80, evenPieces(80));
    solveCuttingLp(*s);
    EXPECT_EQ(s->lpOutcome, LpOutcome::Solved);
    EXPECT_EQ(s->generatedColumns, 0);
}

TEST(CuttingLp, FullCapacityOfPieceKinds) {
    auto s = newState();
    s->limits.cutCycles = 0;
    startPass(*s, 6000, 3, kMaxPieceKinds, randomPieces(kMaxPieceKinds, 11, 50, 3000, 40));
    solveCuttingLp(*s);
    expectFeasibleRelaxation(*s);
    EXPECT_EQ(s->generatedColumns, 0);

    s->limits = OptimiserLimits{};
    solveCuttingLp(*s);  // with cuts: never more than five cut rows
    EXPECT_EQ(s->lpOutcome, LpOutcome::Solved);
    EXPECT_LE(s->rowCount, kMaxPieceKinds + kMaxCutRows);
}

TEST(CuttingLp, FailedStagesHandOverNoBasis) {
    auto s = newState();
    // A piece longer than the bar fits no column: phase 1 finds no entering column.
    startPass(*s, 6000, 5, 2, "7000,1,1000,10,");
    solveCuttingLp(*s);
    EXPECT_EQ(s->lpOutcome, LpOutcome::NoFeasibleStart);
    EXPECT_EQ(s->rowCount, 0);
    EXPECT_EQ(s->cutPhaseEnd, CutPhaseEnd::NotRun);

    // The step limit of phase 1 ends the stage the same way.
    s->limits.phaseOneSteps = 0;
    startPass(*s, 6000, 5, 1, "1195,10,");
    solveCuttingLp(*s);
    EXPECT_EQ(s->lpOutcome, LpOutcome::StepLimit);
    EXPECT_EQ(s->rowCount, 0);

    // And the limit of the primal steps, keeping the columns generated so far.
    s->limits = OptimiserLimits{};
    s->limits.primalSteps = 0;
    startPass(*s, 6000, 3, 20, randomPieces(20, 5, 200, 2500, 40));
    solveCuttingLp(*s);
    EXPECT_EQ(s->lpOutcome, LpOutcome::StepLimit);
    EXPECT_EQ(s->rowCount, 0);
    EXPECT_EQ(s->generatedColumns, 1);
}

}  // namespace
}  // namespace sarbek
