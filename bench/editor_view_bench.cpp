// Benchmark of the editor's view on the 60-element design: one redraw with the sash tool's preview
// on a canvas of the main window's size (target under 8 ms), and one wheel step with 200 recorded
// undo and redo steps (target under 16 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "lumvex/editor/drawing_editor.h"
#include "platform/qt_app.h"
#include "platform/qt_canvas.h"
#include "sixty_element_design.h"

namespace {

using namespace lumvex;

std::string runDir() {
    const char* d = std::getenv("LUMVEX_RUN_DIR");
    return d ? d : LUMVEX_BENCH_RUN_DIR;
}

// The view of the main window as far as the drawing needs it: the buffer copied onto the visible canvas.
class CanvasView : public EditorView {
  public:
    explicit CanvasView(platform::QImageCanvas& visible) : visible_(visible) {}
    void presentBuffer(const platform::Canvas& buffer) override {
        static_cast<const platform::QImageCanvas&>(buffer).copyTo(visible_);
    }
    void setMousePointer(int pointer) override { visible_.setMousePointer(pointer); }
    void setStatusText(int, const std::string&) override {}
    void startMessageTimer(int) override {}
    void processPendingEvents() override {}

  private:
    platform::QImageCanvas& visible_;
};

// The canvases paint text, which needs the application.
bool startApplication() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::ensureApplication("editor_view_bench");
    return true;
}

struct EditorFixture {
    EditorFixture() : buffer(1231, 678), visible(1231, 678), picture(1, 1), view(visible), editor(runDir()) {
        lumvex::bench::buildSixtyElementDesign();
        editor.attachView(buffer, picture, grid, view);
        editor.initEditorDefaults();
        editor.dimensions.buildDimensionChains(editor.horizontalChain, editor.verticalChain);
    }
    bool applicationStarted = startApplication();
    platform::QImageCanvas buffer, visible, picture;
    platform::MemoryGrid grid;
    CanvasView view;
    DrawingEditor editor;
};

void BM_RedrawWithSashPreview(benchmark::State& state) {
    EditorFixture f;
    if (designState.designElements.size() != 60) state.SkipWithError("design is not 60 elements");
    f.editor.setDrawingTool(kInwardCasementSash, std::nullopt, 1, 1);
    f.editor.mousePoint = {170, 310};  // the empty lower-left cell of the casement window
    for (auto _ : state) f.editor.redrawWithPreview();
    if (f.editor.propertyElement != 0) state.SkipWithError("the mouse lies over an element");
}
BENCHMARK(BM_RedrawWithSashPreview)->Unit(benchmark::kMillisecond);

// 100 steps on each side, every one holding five changed elements before and after, as a joint does.
void recordSteps() {
    const auto& elements = designState.designElements;
    for (int i = 0; i < 200; ++i) {
        UndoStep step;
        step.appendedCount = 1;
        step.changeKind = 1;
        for (int k = 0; k < 5; ++k) {
            const DesignElement& e = elements[static_cast<size_t>((i * 5 + k) % 60)];
            step.oldElements.push_back(e);
            step.oldNumbers.push_back(e.number);
            step.laterElements.push_back(e);
        }
        if (i % 2 == 0) {
            designState.undoSteps.push_back(step);
        } else {
            designState.redoSteps.push_back(step);
            designState.undoneElements.push_back(elements[static_cast<size_t>(i % 60)]);
        }
    }
}

void BM_WheelStepWith200Steps(benchmark::State& state) {
    EditorFixture f;
    recordSteps();
    f.editor.mousePoint = {700, 450};
    int delta = 120;
    for (auto _ : state) {
        f.editor.zoomByWheel(delta);
        delta = -delta;  // in and out by turns, so the zoom stays near 1
    }
}
BENCHMARK(BM_WheelStepWith200Steps)->Unit(benchmark::kMillisecond);

// One placing click: a bar in the empty lower-left cell of the casement window with the click's
// after-edit sequence (materials, chains, drawing), target under 50 ms. The design is put back
// outside the timing.
void BM_PlacingClick(benchmark::State& state) {
    EditorFixture f;
    const DesignState start = designState;
    for (auto _ : state) {
        f.editor.setDrawingTool(kBar, kVertical);
        f.editor.mousePoint = {170, 310};
        f.editor.propertyElement = 0;
        f.editor.onCanvasLeftClick(170, 310, 0);
        state.PauseTiming();
        if (designState.designElements.size() != start.designElements.size() + 1)
            state.SkipWithError("the click placed no bar");
        designState = start;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlacingClick)->Unit(benchmark::kMillisecond);

}  // namespace
