// Benchmarks of the material calculation on a 20-element casement window: the driver with the
// calculator made anew (settings read) and the material database lookups its elements need, every
// lookup opening and closing its database file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "lumvex/geometry/testing/design_builder.h"
#include "lumvex/materials/material_calculator.h"

namespace {

using namespace lumvex;

std::string runDir() {
    const char* d = std::getenv("LUMVEX_RUN_DIR");
    return d ? d : LUMVEX_BENCH_RUN_DIR;
}

// A casement window of the shipped data: frame (4 sides), two mullions, a transom in the left and in
// the right field (4 bars), an inward sash, a fixed pane and an outward sash (12 sides): 20 elements.
void buildTwentyElementDesign() {
    resetDesignState();
    designState.casementWindowSystem = "恒达50平开窗";
    DesignBuilder b;
    b.addFrame(kCasementWindowFrame, {20, 20}, {920, 420});
    b.addBar(kBar, kVertical, {320, 100});
    b.addBar(kBar, kVertical, {620, 100});
    b.addBar(kBar, kHorizontal, {100, 200});
    b.addBar(kBar, kHorizontal, {800, 200});
    b.addSash(kInwardCasementSash, {100, 100}, 1, 1);
    b.addPane(kCasementFixedPane, {450, 200});
    b.addSash(kOutwardCasementSash, {800, 300}, 2, 0);
}

// The driver as it stands, with the calculator made for the command as the editor makes it.
void BM_CalculateMaterials(benchmark::State& state) {
    buildTwentyElementDesign();
    if (designState.designElements.size() != 20) state.SkipWithError("design is not 20 elements");
    std::string dir = runDir();
    for (auto _ : state) {
        MaterialCalculator calc(dir);
        benchmark::DoNotOptimize(calc.calculateMaterials());
    }
}
BENCHMARK(BM_CalculateMaterials)->Unit(benchmark::kMillisecond);

// The lookups of a full calculation of the same design: per element its series at a point, the
// profile of its part, both sections, the existence check and a side-chosen bead; per sash or pane
// side also a glass name: five or six database opens per element, 112 in all.
void BM_CalculationLookups(benchmark::State& state) {
    buildTwentyElementDesign();
    std::string dir = runDir();
    int64_t opens = 0;
    for (auto _ : state) {
        MaterialCalculator calc(dir);
        calc.calculateMaterials();
        ProfileDatabase db = calc.profileDatabase();
        for (const DesignElement& e : designState.designElements) {
            CanvasPoint centre{(e.rect.corner1.x + e.rect.corner4.x) / 2,
                               (e.rect.corner1.y + e.rect.corner4.y) / 2};
            if (isBarKind(e.kind))
                centre = {(e.centreLine.p1.x + e.centreLine.p2.x) / 2,
                          (e.centreLine.p1.y + e.centreLine.p2.y) / 2};
            ElementSeries s = db.seriesOfElement(e.kind, centre);
            const std::string& cat = s.series.category;
            const std::string& sys = s.series.system;
            benchmark::DoNotOptimize(calc.lookupMaterial(s.part, sys, cat));
            benchmark::DoNotOptimize(calc.sectionSize(s.part, sys, cat, 1));
            benchmark::DoNotOptimize(calc.sectionSize(s.part, sys, cat, 2));
            benchmark::DoNotOptimize(calc.materialExists(cat, "扇转向框", sys));
            benchmark::DoNotOptimize(calc.lookupMaterialWithSide("扇压线", sys, cat, e.profile.side));
            benchmark::DoNotOptimize(calc.frameNumberContaining(centre, 4));
            opens += 5;
            if (isSashOrPaneKind(e.kind)) {
                benchmark::DoNotOptimize(calc.lookupGlassName(cat, sys, "扇玻璃", true));
                opens += 1;
            }
        }
    }
    state.counters["opens/calc"] = benchmark::Counter(static_cast<double>(opens) / state.iterations());
}
BENCHMARK(BM_CalculationLookups)->Unit(benchmark::kMillisecond);

// One lookup: open MDB.edb, find, read, close.
void BM_OneMaterialLookup(benchmark::State& state) {
    MaterialCalculator calc(runDir());
    for (auto _ : state)
        benchmark::DoNotOptimize(calc.lookupMaterial("扇压线", "恒达50平开窗", "平开窗系列"));
}
BENCHMARK(BM_OneMaterialLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
