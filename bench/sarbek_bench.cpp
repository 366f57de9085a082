// Benchmarks of the cutting optimiser: the knapsack at its worst shipped size and a full relaxation.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "sarbek/cutting_lp.h"
#include "sarbek/demand_list.h"
#include "sarbek/knapsack.h"
#include "sarbek/optimiser_state.h"

namespace {

using sarbek::OptimiserState;

// Resizes the piece arrays for n kinds before the stock length, kerf and kind count are set and
// the list is parsed, so each pass starts from a state sized to its own list.
void startPass(OptimiserState& s, float stock, float kerf, int n, const std::string& pieces) {
    sarbek::resizePieceArrays(s, n);
    s.stockLength = stock;
    s.kerf = kerf;
    s.pieceKinds = n;
    sarbek::parsePieceList(s, 1, pieces);
}

// 13 kinds of 100..700 mm in 50 mm steps; demands 40 each, or 1..40 spread over the kinds.
std::string thirteenKinds(bool fullDemand) {
    std::string text;
    for (int i = 0; i < 13; ++i) {
        // Example: i = 2 gives 1 + 34 % 40 = 35 and i = 3 gives 1 + 51 % 40 = 12; every demand
        // stays within 1..40.
        int demand = fullDemand ? 40 : 1 + (i * 17) % 40;
        // Lengths 100, 150, ... 700 with their demands, as "length,demand," pairs, so the text
        // ends with a comma.
        text += std::to_string(100 + 50 * i) + "," + std::to_string(demand) + ",";
    }
    return text;
}

std::string randomPieces(int n, unsigned seed) {
    std::string text;
    unsigned x = seed;
    auto next = [&x] {
        // A linear congruential step; unsigned arithmetic wraps modulo 2^32, and only bits 8 to 31
        // are returned.
        x = x * 1103515245u + 12345u;
        return (x >> 8) & 0xFFFFFF;
    };
    for (int i = 0; i < n; ++i) {
        // Lengths fall in 200..2500 mm and demands in 1..40, the same for every run of a given
        // seed.
        int length = 200 + static_cast<int>(next() % 2301u);
        int demand = 1 + static_cast<int>(next() % 40u);
        text += std::to_string(length) + "," + std::to_string(demand) + ",";
    }
    return text;
}

// Values proportional to length (starting patterns, residual cover) or uneven dual-like prices.
void knapsack(benchmark::State& state, bool fullDemand, bool prices) {
    auto s = std::make_unique<OptimiserState>();
    startPass(*s, 6000, 3, 13, thirteenKinds(fullDemand));
    sarbek::FixedArray<float> values(13);
    // Values are indexed 1 to 13, matching the piece lengths the parse filled.
    for (int i = 1; i <= 13; ++i) {
        double v = s->pieceLength[i] * 0.01;
        // Example: i = 1 gives (5 % 11) = 5, a factor of 1.035, so length 100 mm scores 1.035
        // rather than 1.0.
        if (prices) v = v * (1.0 + 0.07 * ((i * 5) % 11) / 10.0);
        values[i] = static_cast<float>(v);
    }
    sarbek::FixedArray<int32_t> counts(13);
    for (auto _ : state) {
        sarbek::solveStockKnapsack(*s, values, counts);
        benchmark::DoNotOptimize(counts[1]);
    }
    state.counters["nodes"] = static_cast<double>(s->knapsackNodes);
}

void BM_Knapsack13ProportionalDemand40(benchmark::State& st) { knapsack(st, true, false); }
void BM_Knapsack13ProportionalDemandMixed(benchmark::State& st) { knapsack(st, false, false); }
void BM_Knapsack13PricesDemand40(benchmark::State& st) { knapsack(st, true, true); }

// Parse, starting patterns, relaxation with column generation and cuts on 40 kinds.
void BM_Relaxation40Kinds(benchmark::State& state) {
    auto s = std::make_unique<OptimiserState>();
    const std::string pieces = randomPieces(40, 3);
    for (auto _ : state) {
        // The whole pass, parsing included, is redone in each iteration on the reused state, so
        // each timed solve starts from the same input.
        startPass(*s, 6000, 3, 40, pieces);
        sarbek::buildInitialPatterns(*s);
        sarbek::solveCuttingLp(*s);
        benchmark::DoNotOptimize(s->rowCount);
    }
    state.counters["generated"] = s->generatedColumns;
    state.counters["cuts"] = s->cutsAdded;
}

BENCHMARK(BM_Knapsack13ProportionalDemand40)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Knapsack13ProportionalDemandMixed)->Unit(benchmark::kMillisecond)->Iterations(3);
// No unit is set here, so the default nanoseconds are reported.
BENCHMARK(BM_Knapsack13PricesDemand40);
BENCHMARK(BM_Relaxation40Kinds)->Unit(benchmark::kMillisecond);

}  // namespace
