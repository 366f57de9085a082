// Tests of the fractional cuts, run on dictionaries built by hand.
#include "sarbek/fractional_cuts.h"

#include <gtest/gtest.h>

#include <vector>

#include "sarbek/tests/pass_fixture.h"

namespace sarbek {
namespace {

// A dictionary of n rows with k = 0: the given basic columns and values, integral alpha (the unit
// matrix), so that a cut row has no negative entry and its first dual step is impossible.
std::unique_ptr<OptimiserState> dictionary(const std::vector<int>& basic, const std::vector<float>& values) {
    auto s = testing::newState();
    const int n = static_cast<int>(basic.size());
    s->pieceKinds = n;
    s->generatedColumns = 0;
    s->rowCount = n;
    for (int i = 1; i <= n; ++i) {
        s->basicColumn[i] = basic[i - 1];
        s->basicValue[i] = values[i - 1];
        s->nonbasicColumn[i] = 100 + i;
        s->reducedCost[i] = 1;
        for (int j = 1; j <= n; ++j) s->alpha(i, j) = i == j ? 1.0f : 0.0f;
    }
    return s;
}

struct DecisionCase {
    const char* name;
    std::vector<float> patternValues;
    bool cut;
};

TEST(FractionalCuts, OnlyTheLargestAndSmallestFractionsDecide) {
    const DecisionCase cases[] = {
        {"all integral", {3.0f, 4.0f}, false},
        {"3.0 and 4.987", {3.0f, 4.987f}, false},
        {"3.0, 4.5 and 5.987", {3.0f, 4.5f, 5.987f}, false},
        {"3.2 and 4.987", {3.2f, 4.987f}, true},
        {"3.0 and 4.9", {3.0f, 4.9f}, true},
        {"single 2.5", {2.5f}, true},
        {"fraction just above 0.01", {3.02f}, true},
        {"fraction 0.984", {3.984f}, true},
        {"fraction 0.986", {3.986f}, false},
    };
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> basic;
        const int n = static_cast<int>(c.patternValues.size());
        for (int i = 1; i <= n; ++i) basic.push_back(n + i);
        auto s = dictionary(basic, c.patternValues);
        runCutPhase(*s);
        EXPECT_EQ(s->cutsAdded > 0, c.cut);
        EXPECT_EQ(s->cutPhaseEnd, c.cut ? CutPhaseEnd::RowLimit : CutPhaseEnd::NoCutNeeded);
        if (!c.cut) {
            EXPECT_EQ(s->rowCount, n);
            for (int i = 1; i <= n; ++i) EXPECT_EQ(s->basicColumn[i], basic[i - 1]);
        }
    }
}

TEST(FractionalCuts, ValuesNearWholeNumbersAreSnappedAndNoCutIsMade) {
    auto s = dictionary({3, 4}, {2.995f, 4.004f});
    runCutPhase(*s);
    EXPECT_EQ(s->cutPhaseEnd, CutPhaseEnd::NoCutNeeded);
    EXPECT_EQ(s->basicValue[1], 3.0f);
    EXPECT_EQ(s->basicValue[2], 4.0f);
}

TEST(FractionalCuts, SourceRowIsTheGreatestFractionOverAllRowsAndFiveCutRowsEndThePhase) {
    // Row 1 is a surplus row at 0.7, row 2 a pattern at 2.5: the cut comes from row 1.
    auto s = dictionary({1, 3}, {0.7f, 2.5f});
    runCutPhase(*s);
    // Integral alpha: every cut's first dual step is impossible, a new cut follows until five are present.
    EXPECT_EQ(s->cutPhaseEnd, CutPhaseEnd::RowLimit);
    EXPECT_EQ(s->rowCount, 2 + kMaxCutRows);
    EXPECT_EQ(s->cutsAdded, kMaxCutRows);
    EXPECT_EQ(s->basicColumn[3], 2 + 0 + 3);  // the first cut's slack: n + k + t
    EXPECT_NEAR(s->basicValue[3], -0.7, 1e-6);
    EXPECT_EQ(s->alpha(3, 1), 0.0f);
    // Later cuts come from the earlier cut row (fraction 0.3 of -0.7 is below 0.7), still row 1.
    for (int t = 3; t <= 7; ++t) EXPECT_NEAR(s->basicValue[t], -0.7, 1e-6) << t;
}

TEST(FractionalCuts, ACutWhoseSlackReentersIsRemoved) {
    // n = 1, k = 0: pattern column 2 basic at 2.5 with alpha 0.5; the non-basic position holds the
    // slack 5 of an earlier cut.
    auto s = dictionary({2}, {2.5f});
    s->alpha(1, 1) = 0.5f;
    s->nonbasicColumn[1] = 5;
    s->reducedCost[1] = 1;
    runCutPhase(*s);
    // Cut row 2: alpha -0.5, value -0.5, slack 3. The dual step enters position 1: row 1 becomes
    // 2.5 - 0.5 = 2; the slack 5 enters row 2, which is deleted; the cut's own slack 3 is non-basic.
    EXPECT_EQ(s->cutsAdded, 1);
    EXPECT_EQ(s->rowCount, 1);
    EXPECT_EQ(s->basicColumn[1], 2);
    EXPECT_EQ(s->basicValue[1], 2.0f);
    EXPECT_EQ(s->nonbasicColumn[1], 3);
    EXPECT_EQ(s->alpha(1, 1), 1.0f);
    EXPECT_EQ(s->reducedCost[1], 2.0f);
    EXPECT_EQ(s->cutPhaseEnd, CutPhaseEnd::NoCutNeeded);
}

TEST(FractionalCuts, DualStepMakesTheCutFeasible) {
    // n = 2, k = 1: the pattern in row 1 at 2.5 depends on position 3 (a generated column) with 0.5.
    auto s = dictionary({3, 2}, {2.5f, 1.0f});
    s->generatedColumns = 1;
    s->nonbasicColumn[3] = 5;
    s->reducedCost[3] = 0.25f;
    for (int i = 1; i <= 2; ++i) s->alpha(i, 3) = 0;
    s->alpha(1, 3) = 0.5f;
    s->alpha(2, 3) = 1.0f;
    runCutPhase(*s);
    // Cut -0.5 x5 <= -0.5 ... x5 enters at 1: row 1 = 2.5 - 0.5 = 2, row 2 = 1 - 1 = 0.
    EXPECT_EQ(s->cutsAdded, 1);
    EXPECT_EQ(s->cutPhaseEnd, CutPhaseEnd::NoCutNeeded);
    EXPECT_EQ(s->rowCount, 3);
    EXPECT_EQ(s->basicColumn[3], 5);  // the generated column is basic in the cut row
    EXPECT_EQ(s->basicValue[1], 2.0f);
    EXPECT_EQ(s->basicValue[2], 0.0f);
    EXPECT_EQ(s->basicValue[3], 1.0f);
    EXPECT_EQ(s->nonbasicColumn[3], 2 + 1 + 3);
}

TEST(FractionalCuts, CycleLimitEndsThePhase) {
    auto s = dictionary({3, 4}, {3.5f, 4.0f});
    s->limits.cutCycles = 2;
    runCutPhase(*s);
    EXPECT_EQ(s->cutPhaseEnd, CutPhaseEnd::CycleLimit);
    EXPECT_EQ(s->cutsAdded, 2);
    EXPECT_EQ(s->rowCount, 4);
}

}  // namespace
}  // namespace sarbek
