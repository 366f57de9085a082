// Benchmark of the whole material road on a 60-element design of the shipped data: calculation with a
// fresh calculator, merging with the design quantity and every accessory script of the database.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "lumvex/materials/accessory_scripts.h"
#include "lumvex/materials/material_calculator.h"
#include "lumvex/materials/merge_rows.h"
#include "sixty_element_design.h"

namespace {

using namespace lumvex;
using lumvex::bench::buildSixtyElementDesign;

std::string runDir() {
    const char* d = std::getenv("LUMVEX_RUN_DIR");
    return d ? d : LUMVEX_BENCH_RUN_DIR;
}

void BM_CalculateMergeAccessories(benchmark::State& state) {
    buildSixtyElementDesign();
    if (designState.designElements.size() != 60) state.SkipWithError("design is not 60 elements");
    const std::string dir = runDir();
    const ExpressionEvaluator evaluator;
    size_t profiles = 0, glass = 0, accessories = 0;
    for (auto _ : state) {
        MaterialCalculator calc(dir);
        calc.calculateMaterials();
        mergeMaterialRows();
        calculateAccessories(evaluator, dir);
        profiles = profileLines.size();
        glass = glassLines.size();
        accessories = accessoryLines.size();
    }
    state.counters["profile lines"] = static_cast<double>(profiles);
    state.counters["glass lines"] = static_cast<double>(glass);
    state.counters["accessory lines"] = static_cast<double>(accessories);
}
BENCHMARK(BM_CalculateMergeAccessories)->Unit(benchmark::kMillisecond);

}  // namespace
