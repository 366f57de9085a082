// Tests of the bounded knapsack.
#include "sarbek/knapsack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sarbek/demand_list.h"
#include "sarbek/tests/pass_fixture.h"

namespace sarbek {
namespace {

struct KnapsackCase {
    const char* name;
    float capacity;
    std::vector<float> lengths;
    std::vector<float> values;
    std::vector<int> bounds;
    std::vector<int> counts;
};

// Loads lengths into the piece list and solves; returns the counts in piece-list order.
std::vector<int> solve(OptimiserState& s, float capacity, const std::vector<float>& lengths,
                       const std::vector<float>& values, const std::vector<int>& bounds,
                       bool* complete = nullptr) {
    const int n = static_cast<int>(lengths.size());
    resizePieceArrays(s, n);
    s.pieceKinds = n;
    s.pieceLength.recreate(n);
    FixedArray<float> v(n);
    FixedArray<int32_t> b(n);
    FixedArray<int32_t> c(n);
    for (int i = 1; i <= n; ++i) {
        s.pieceLength[i] = lengths[i - 1];
        v[i] = values[i - 1];
        b[i] = bounds[i - 1];
    }
    bool done = solveBoundedKnapsack(s, capacity, v, b, c);
    if (complete) *complete = done;
    std::vector<int> out;
    for (int i = 1; i <= n; ++i) out.push_back(c[i]);
    return out;
}

TEST(Knapsack, Cases) {
    const KnapsackCase cases[] = {
        {"capacity below every length", 500, {1200, 800}, {12, 8}, {5, 5}, {0, 0}},
        {"one kind, bound 10", 6005, {1200}, {12}, {10}, {5}},
        {"one kind, bound 3", 6005, {1200}, {12}, {3}, {3}},
        {"equal ratios keep the list order", 2400, {1200, 800}, {12, 8}, {2, 3}, {2, 0}},
        {"bound 0 is never cut", 2400, {1200, 800}, {12, 8}, {0, 3}, {0, 3}},
        {"negative bound cuts nothing", 2400, {1200, 800}, {12, 8}, {-4, 3}, {0, 3}},
        {"value beats length", 1000, {600, 500}, {1, 1.5f}, {1, 2}, {0, 2}},
        {"exact search, not greedy", 2000, {1500, 1000}, {15, 10}, {3, 4}, {0, 2}},
        // Prices of a relaxation: the best value uses the short pieces although the long one is ahead.
        {"dual prices", 6005, {2505, 1805, 1205}, {0.5f, 0.4f, 0.25f}, {5, 5, 5}, {0, 3, 0}},
    };
    auto s = testing::newState();
    for (const KnapsackCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(solve(*s, c.capacity, c.lengths, c.values, c.bounds), c.counts);
    }
}

TEST(Knapsack, RatioToleranceDecidesTheSolverOrder) {
    auto s = testing::newState();
    // Ratios 0.001 and 0.001 + 8e-8 (not above the tolerance): the list order stays.
    solve(*s, 1000, {1000, 500}, {1.0f, 0.50004f}, {1, 1});
    EXPECT_EQ(s->sortedKind[1], 1);
    EXPECT_EQ(s->sortedKind[2], 2);
    // Ratio 0.001 + 1e-6: the second kind moves ahead.
    solve(*s, 1000, {1000, 500}, {1.0f, 0.5005f}, {1, 1});
    EXPECT_EQ(s->sortedKind[1], 2);
    EXPECT_EQ(s->sortedKind[2], 1);
}

TEST(Knapsack, NothingBeatingZeroGivesZeroCountsAfterAnEarlierSolve) {
    auto s = testing::newState();
    EXPECT_EQ(solve(*s, 6005, {1200}, {12}, {10}), std::vector<int>{5});
    EXPECT_EQ(solve(*s, 1000, {1200}, {12}, {10}), std::vector<int>{0});
}

TEST(Knapsack, StockKnapsackUsesWholeBarAndDemands) {
    auto s = testing::newState();
    testing::startPass(*s, 6000, 5, 2, "1195,3,995,10,");
    FixedArray<int32_t> counts(2);
    EXPECT_TRUE(solveStockKnapsack(*s, s->pieceValue, counts));
    // Bar 6005: six 1000 (6000, value 60) beat three 1200 (the whole demand) and two 1000 (value 56).
    EXPECT_EQ(counts[1], 0);
    EXPECT_EQ(counts[2], 6);
}

TEST(Knapsack, NodeLimitEndsWithTheBestFoundSoFar) {
    auto s = testing::newState();
    s->limits.knapsackNodes = 3;
    bool complete = true;
    // Nodes: 2 x 1500, then 1 x 1000 (leaf, value 40, kept), 0 x 1000 (leaf); the fourth stops the search.
    std::vector<int> counts = solve(*s, 4000, {1500, 1000}, {15, 10}, {2, 4}, &complete);
    EXPECT_FALSE(complete);
    EXPECT_TRUE(s->knapsackStopped);
    EXPECT_EQ(counts, (std::vector<int>{2, 1}));
    s->limits = OptimiserLimits{};
    EXPECT_EQ(solve(*s, 4000, {1500, 1000}, {15, 10}, {2, 4}, &complete), (std::vector<int>{2, 1}));
    EXPECT_TRUE(complete);
}

// The nodes of a call's knapsacks add up; once the call's budget is spent, each later knapsack
// gets the short limit and still returns the best complete combination it reached.
TEST(Knapsack, CallBudgetShortensTheLaterSearches) {
    auto s = testing::newState();
    std::vector<int> counts = solve(*s, 4000, {1500, 1000}, {15, 10}, {2, 4});
    const int64_t first = s->knapsackNodes;
    solve(*s, 4000, {1500, 1000}, {15, 10}, {2, 4});
    EXPECT_EQ(s->callKnapsackNodes, 2 * first);
    EXPECT_EQ(s->stoppedKnapsacks, 0);

    s->limits.callKnapsackNodes = 2 * first;  // spent
    s->limits.spentKnapsackNodes = 3;
    bool complete = true;
    EXPECT_EQ(solve(*s, 4000, {1500, 1000}, {15, 10}, {2, 4}, &complete), (std::vector<int>{2, 1}));
    EXPECT_FALSE(complete);
    EXPECT_EQ(s->stoppedKnapsacks, 1);
    EXPECT_EQ(s->callKnapsackNodes, 2 * first + 3);

    // Part of the budget left: the search may use it, or the short limit if that is more.
    s->limits.callKnapsackNodes = s->callKnapsackNodes + 1;
    EXPECT_EQ(solve(*s, 4000, {1500, 1000}, {15, 10}, {2, 4}, &complete), (std::vector<int>{2, 1}));
    EXPECT_FALSE(complete);
    EXPECT_EQ(s->knapsackNodeLimit, 3);
}

// A long search (about 200 000 nodes) over lengths with fractions: the running value must come back
// to exactly 0, and the best value must be the value of the best counts computed in double precision
// and within the bound of the whole capacity at the best ratio. Subtracting each choice back from a
// float running value drifted by about 0.02 here.
TEST(Knapsack, LongSearchKeepsItsRunningValueExact) {
    auto s = testing::newState();
    const int n = 8;
    std::vector<float> lengths, values;
    std::vector<int> bounds;
    for (int i = 1; i <= n; ++i) {
        lengths.push_back(103 + 50 * (i - 1) + 0.3f * i);
        values.push_back(static_cast<float>(lengths.back() * 0.01));
        bounds.push_back(40);
    }
    std::vector<int> counts = solve(*s, 6003.0f, lengths, values, bounds);
    EXPECT_GT(s->knapsackNodes, 100000);
    EXPECT_EQ(s->currentValue, 0.0f);
    double exact = 0, used = 0, bestRatio = 0;
    for (int i = 0; i < n; ++i) {
        exact += static_cast<double>(counts[i]) * values[i];
        used += static_cast<double>(counts[i]) * lengths[i];
        bestRatio = std::max(bestRatio, static_cast<double>(values[i]) / lengths[i]);
    }
    EXPECT_LE(used, 6003.0);
    EXPECT_NEAR(s->bestValue, exact, 5e-5);
    EXPECT_LE(s->bestValue, 6003.0 * bestRatio + 1e-4);
}

}  // namespace
}  // namespace sarbek
