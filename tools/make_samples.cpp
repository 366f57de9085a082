// Writes the sample project that a first start copies into the user's data folder: categories of
// designs of the four series, drawn with the editor's placement commands on the shipped material
// database and saved with their pictures and material data files, and an empty report folder.
//   make_samples RUN_DIR OUT_DIR
// OUT_DIR receives 门窗数据/示例工程/<category>/<designs> and 工程文件/.
#include <QGuiApplication>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/texts.h"
#include "lumvex/editor/design_writer.h"
#include "lumvex/editor/drawing_editor.h"
#include "platform/qt_canvas.h"
#include "tools/staging_folder.h"

using namespace lumvex;

namespace {

struct Sample {
    const char* category;
    const char* code;
    int32_t quantity;
    ElementKind frame;
    double width;  // mm
    double height;
    // Placements inside the frame, in millimetres from its top-left corner.
    struct Step {
        ElementKind kind;
        int32_t option;  // bar orientation, or opening direction of a sash or pane
        double x, y;
    };
    std::vector<Step> steps;
};

// The samples are drawn as a user draws a design: at zoom 1.0 (a canvas unit is 7 mm), centred on
// the canvas of the main window as it first opens.
const double kZoom = 1.0;
const CanvasPoint kCanvasCentre{618, 335};

// The canvas point of a position in millimetres from the top-left corner of the sample's frame.
CanvasPoint canvasPoint(const Sample& s, double x, double y) {
    const double unit = kZoom / 7.0;
    return {kCanvasCentre.x + (x - s.width / 2) * unit, kCanvasCentre.y + (y - s.height / 2) * unit};
}

void place(DrawingEditor& editor, const Sample& sample, const Sample::Step& s) {
    const CanvasPoint at = canvasPoint(sample, s.x, s.y);
    if (isBarKind(s.kind)) {
        editor.setDrawingTool(s.kind, s.option);
        editor.mousePoint = at;
        editor.placeFrameOrBar(editor.toolKind, editor.barOrientation, designState.drawnProfileWidth);
        return;
    }
    editor.setDrawingTool(s.kind, std::nullopt, s.option, kindIs(s.kind, kInwardCasementSash) ? 1 : 0);
    editor.mousePoint = at;
    editor.placeSashOrPane(editor.toolKind, designState.drawnProfileWidth, editor.globalAngle);
}

bool drawSample(DrawingEditor& editor, const Sample& s) {
    resetDesignState();
    editor = DrawingEditor(editor.runDirectory());
    editor.initEditorDefaults();
    designState.designZoom = kZoom;
    designState.casementWindowSystem = "恒达50平开窗";
    designState.casementDoorSystem = "恒达70平开门";
    designState.slidingWindowSystem = "恒达88推拉窗";
    designState.slidingDoorSystem = "恒达110推拉门";

    const bool inward = kindIs(s.frame, kCasementWindowFrame) || kindIs(s.frame, kSlidingWindowFrame) ||
                        kindIs(s.frame, kSlidingDoorFrame);
    editor.setDrawingTool(s.frame, std::nullopt, 1, inward ? std::optional<int32_t>(1) : std::nullopt);
    editor.frameCorner1 = canvasPoint(s, 0, 0);
    editor.frameCorner2 = canvasPoint(s, s.width, s.height);
    editor.mousePoint = editor.frameCorner2;
    editor.placeSashOrPane(editor.toolKind, designState.drawnProfileWidth, editor.globalAngle);
    for (const Sample::Step& step : s.steps) place(editor, s, step);

    designState.header.code = s.code;
    designState.header.quantity = s.quantity;
    designState.header.sillHeight =
        kindIs(s.frame, kCasementWindowFrame) || kindIs(s.frame, kSlidingWindowFrame) ? 900 : 0;
    designState.designWidth = s.width;
    designState.designHeight = s.height;
    editor.dimensions.buildDimensionChains(designState.horizontalChain, designState.verticalChain);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s RUN_DIR OUT_DIR\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Paths arrive in the locale's UTF-8 and are GBK inside.
    const auto runDir = common::utf8ToGbk(argv[1]);
    const auto outDir = common::utf8ToGbk(argv[2]);
    if (!runDir || !outDir) {
        std::fprintf(stderr, "make_samples: the paths are not UTF-8\n");
        return 2;
    }
    const std::string& out = *outDir;
    const std::string project = "示例工程";
    common::DialogStub dialogs;  // a refused placement is reported below, never shown

    // clang-format off
    const std::vector<Sample> samples = {
        {"平开门窗", "C1", 6, kCasementWindowFrame, 1500, 1200,
         {{kBar, kVertical, 750, 600}, {kInwardCasementSash, 1, 300, 600}, {kCasementFixedPane, 0, 1100, 600}}},
        {"平开门窗", "C2", 2, kCasementWindowFrame, 1260.9, 1450,
         {{kBar, kHorizontal, 600, 450}, {kInwardCasementSash, 2, 600, 900}}},
        {"平开门窗", "M1", 1, kCasementDoorFrame, 900, 2100, {{kOutwardCasementSash, 1, 450, 1000}}},
        {"推拉门窗", "TC1", 4, kSlidingWindowFrame, 1800, 1500,
         {{kSlidingDivisionLine, kVertical, 900, 750}, {kSlidingSash, 1, 400, 750}, {kSlidingSash, 2, 1300, 750}}},
        {"推拉门窗", "TM1", 1, kSlidingDoorFrame, 2400.5, 2200,
         {{kSlidingDivisionLine, kVertical, 1200, 1100}, {kSlidingSash, 1, 600, 1100}, {kSlidingSash, 2, 1800, 1100}}},
    };
    // clang-format on

    const std::string dataRoot = out + "/门窗数据/" + project + "/";
    common::fs::deleteFolder(out);
    if (!common::fs::createFolderPath(out + "/工程文件/")) {
        std::fprintf(stderr, "make_samples: cannot create %s\n", out.c_str());
        return 1;
    }
    DrawingEditor editor(*runDir);
    platform::QImageCanvas canvas;
    ExpressionEvaluator evaluator;
    for (const Sample& s : samples) {
        drawSample(editor, s);
        if (!dialogs.boxes.empty()) {
            std::fprintf(stderr, "make_samples: %s refused a placement\n", s.code);
            return 1;
        }
        designState.designFolder = dataRoot + s.category + "/";
        designState.dataFolder = designState.designFolder + "DATA/";
        if (!common::fs::createFolderPath(designState.dataFolder)) return 1;
        DesignWriter writer(canvas, *runDir);
        if (writer.saveDesign(editor.frameKeyCounter, evaluator, project) != 1 || !dialogs.boxes.empty()) {
            std::fprintf(stderr, "make_samples: %s was not saved\n", s.code);
            return 1;
        }
    }
    // Every save is finished: the staging folders they used hold only their lock files, which a
    // user's copy of the samples must not carry.
    std::set<std::string> categories;
    for (const Sample& s : samples) categories.insert(s.category);
    for (const std::string& category : categories) {
        if (!tools::removeIdleStagingFolder(dataRoot + category)) {
            std::fprintf(stderr, "make_samples: the staging folder of %s holds more than its locks\n",
                         category.c_str());
            return 1;
        }
    }
    return 0;
}
