// The drawing table (xcclbg) and the production workbooks (JLMCB) on generated projects of 10 and
// 100 designs, timed after the office has started; and the cost of finding it running.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "platform/office/office.h"
#include "platform/testing/qt_test_app.h"
#include "tavrin/drawing_table.h"
#include "tavrin/production_workbooks.h"
#include "tavrin/tests/fixtures.h"

namespace {

// Read on each call, and the benchmarks call it inside their timed loops, so the environment
// lookup and the path joins are part of every measured iteration.
std::string runDir() {
    const char* d = std::getenv("LUMVEX_RUN_DIR");
    return d ? d : LUMVEX_BENCH_RUN_DIR;
}

// A project of n designs of 12 profile, 4 glass and 7 accessory lines and a 300 x 300 picture.
struct Project {
    // Each design shares the one picture text. `list` is every written design followed by "|", so
    // 10 designs give 10 separators, including a trailing one. For i = 1 the design is named "C1"
    // with sizes 1201.5 x 1500.25 and a last argument of 1 + 1 % 3 = 2.
    explicit Project(int n) {
        std::string picture = tavrin::testing::smallPicture(300, 300);
        for (int i = 1; i <= n; ++i) {
            common::LoadedDesign d = tavrin::testing::makeDesign("C" + std::to_string(i), 12, 4, 7,
                                                                 1200.5 + i, 1500.25, 1 + i % 3);
            d.picture = picture;
            list += scratch.write(d) + "|";
        }
        // The output folder lives inside the scratch folder and is created before any export
        // writes into it.
        out = scratch.path + "/out";
        common::fs::createFolder(out);
    }
    tavrin::testing::ScratchFolder scratch;
    std::string list, out;
};

// The test application has to exist before the office is started. Callers run this before their
// timed loop, so start-up is never measured.
void startOffice() {
    platform::testing::testApplication();
    platform::office::sharedOffice().ensureRunning();
}

void BM_DrawingTable(benchmark::State& state) {
    startOffice();
    // The stub stays installed for the whole benchmark, and it answers every box with Ok. Any
    // recorded box means the export showed a message, and the result is then reported as an error.
    common::DialogStub dialogs;
    Project project(static_cast<int>(state.range(0)));
    for (auto _ : state)
        tavrin::exportDrawingTable(project.list, runDir() + "/MCData/BZTK.xls", project.out, "T", 0);
    if (!dialogs.boxes.empty()) state.SkipWithError("the export showed a message");
    // The invert flag turns iterations x designs per second into seconds per sheet. For example, 1
    // iteration over 100 designs taking 5 s in total gives 0.05 s per sheet.
    state.counters["s_per_sheet"] =
        benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ProductionWorkbooks(benchmark::State& state) {
    startOffice();
    common::DialogStub dialogs;
    Project project(static_cast<int>(state.range(0)));
    for (auto _ : state)
        tavrin::buildProductionWorkbooks(project.list, runDir() + "/MCData/MCB.xls", project.out, "P-C",
                                         runDir(), common::now());
    if (!dialogs.boxes.empty()) state.SkipWithError("the export showed a message");
    state.counters["s_per_design"] =
        benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// What a second command pays before its first cell: the office found running.
void BM_OfficeAlreadyRunning(benchmark::State& state) {
    // The office is started before the loop, so each iteration measures only finding it already
    // running.
    startOffice();
    for (auto _ : state) platform::office::sharedOffice().ensureRunning();
}

// Each argument runs the export exactly once, timed in wall-clock milliseconds.
BENCHMARK(BM_DrawingTable)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ProductionWorkbooks)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_OfficeAlreadyRunning)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
