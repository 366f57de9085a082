// CadExport: geometry of the export and the block added to CAD.dxf.
#include "lumvex/app/cad_export.h"

#include <QApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/dialogs.h"
#include "common/fs.h"
#include "common/ini.h"
#include "lumvex/geometry/geometry_helper.h"
#include "lumvex/model/design_state.h"
#include "platform/cad/cad_drawing.h"
#include "platform/office/office.h"
#include "platform/office/window_events.h"
#include "platform/program_ending.h"
#include "platform/qt_progress_window.h"

namespace lumvex {

namespace {

const char* const kTitle = "系统消息：";
constexpr double kTolerance = 1e-7;
constexpr int kFirstBlockNumber = 1000;
constexpr int kLastBlockNumber = 10000;
constexpr int kRandomDraws = 200;
// CAD.dxf, then CAD-2.dxf up to this number.
constexpr int kLastDrawingNumber = 999;
// A drawing of the largest size is read and saved in a second or two: a progress window shows once
// the export has taken this long.
constexpr double kProgressAfterSeconds = 0.5;
// After the user's close the export may still save its block for this long, as a report's save in
// the office may; past it no save is begun.
constexpr double kAfterCloseSeconds = 10;

void warn(const std::string& text) { common::messageBox(text, common::kOk | common::kIconWarning, kTitle); }
void inform(const std::string& text) {
    common::messageBox(text, common::kOk | common::kIconInformation, kTitle);
}

std::string drawingPath(const std::string& folder, int k) {
    return common::fs::joinPath(folder,
                                k == 1 ? std::string("CAD.dxf") : "CAD-" + std::to_string(k) + ".dxf");
}

// What adding the block to the drawings of the report folder came to.
struct Added {
    std::string target;  // the drawing that took the block; empty when none did
    // The drawings before it that did not take it, each with why (in the order tried).
    std::vector<std::pair<std::string, std::string>> passedOver;
    std::string failure;  // the words of what kept the block out (naming the file), when it was kept out
};

// Adds the block, named by a number no block of the drawing has, to the first drawing of the folder
// that takes it: each is read once and, with the block, saved once. Touches no window and no design
// state, so that it runs off the windows' thread; once `stop` is set it begins no save.
Added addBlock(const std::string& folder, platform::cad::CadBlock block, unsigned seed,
               const std::atomic<bool>& stop) {
    Added added;
    std::mt19937 random(seed);
    for (int k = 1; k <= kLastDrawingNumber; ++k) {
        const std::string path = drawingPath(folder, k);
        if (stop) {
            added.failure = "图形没有写入“" + path + "”: 程序正在关闭。";
            return added;
        }
        platform::cad::CadDrawing drawing;
        if (std::string reason = platform::cad::readDrawing(path, drawing); !reason.empty()) {
            added.passedOver.emplace_back(path, std::move(reason));
            continue;
        }
        std::set<std::string> taken;
        for (const platform::cad::CadBlock& b : drawing.blocks) taken.insert(b.name);
        const std::optional<int> number = CadExport::chooseBlockNumber(taken, random);
        if (!number) {
            added.failure = "不能写入文件“" + path + "”: 图块编号1000至10000都已使用。";
            return added;
        }
        block.name = std::to_string(*number);
        drawing.blocks.push_back(block);
        if (stop) {
            added.failure = "图形没有写入“" + path + "”: 程序正在关闭。";
            return added;
        }
        // Done whole or not at all, whatever comes meanwhile.
        const std::string reason = platform::cad::saveDrawing(path, drawing);
        if (reason.empty()) {
            added.target = path;
            return added;
        }
        if (reason != platform::cad::kDrawingFull) {
            added.failure = "不能写入文件“" + path + "”: " + reason + "。";
            return added;
        }
        // A block that fills a drawing of its own fills every one.
        if (drawing.blocks.size() == 1) {
            added.failure = "不能写入文件“" + path + "”: " + platform::cad::kBlockTooLarge + "。";
            return added;
        }
        added.passedOver.emplace_back(path, reason);
    }
    added.failure = "不能写入文件“" + drawingPath(folder, 1) + "”: " + added.passedOver.front().second + "。";
    return added;
}

// Runs addBlock on a thread of its own while this thread waits through the one wait: the windows
// answer meanwhile, the user's input set aside, and a progress window shows once it takes a while.
// After the user's close it may go on for kAfterCloseSeconds; past that it is told to begin no save,
// and is waited for until its read or save under way has ended: a save is done whole or not at all.
Added addBlockOffTheWindowsThread(const std::string& folder, const platform::cad::CadBlock& block,
                                  unsigned seed) {
    struct Work {
        std::atomic<bool> stop{false};
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        Added added;
        std::exception_ptr error;
    } work;
    const auto run = [&] {
        try {
            work.added = addBlock(folder, block, seed, work.stop);
        } catch (...) {
            work.error = std::current_exception();
        }
        const std::lock_guard<std::mutex> lock(work.mutex);
        work.done = true;
        work.finished.notify_all();
    };
    std::thread thread;
    try {
        thread = std::thread(run);
    } catch (const std::system_error&) {
        run();  // no thread to be had: here, then
    }
    const auto done = [&](std::chrono::milliseconds step) {
        std::unique_lock<std::mutex> lock(work.mutex);
        return work.finished.wait_for(lock, step, [&] { return work.done; });
    };
    std::unique_ptr<platform::ProgressWindow> progress;
    const auto begin = std::chrono::steady_clock::now();
    const auto meanwhile = [&] {
        platform::office::letWindowsAnswer();
        if (progress || platform::programEnding() ||
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() <
                kProgressAfterSeconds)
            return;
        const auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (app == nullptr || QThread::currentThread() != app->thread()) return;
        progress = std::make_unique<platform::ProgressWindow>(true);
        progress->setCaption("图形->CAD");
        progress->setLabel("正在把图形写入CAD文件,请稍候.....");
        progress->setRange(0, 0);
        progress->showPainted(platform::office::letWindowsAnswer);
    };
    if (platform::office::waitFor(platform::office::Wait{
            .done = done, .meanwhile = meanwhile, .afterCloseSeconds = kAfterCloseSeconds}) !=
        platform::office::WaitEnd::Done) {
        work.stop = true;
        while (!done(std::chrono::milliseconds(20))) platform::office::letWindowsAnswer();
    }
    if (thread.joinable()) thread.join();
    progress.reset();
    if (work.error) std::rethrow_exception(work.error);
    return std::move(work.added);
}

// The files passed over, a line for each run of them passed over for the same reason.
std::string passedOverText(const std::vector<std::pair<std::string, std::string>>& passedOver) {
    std::string text;
    for (size_t first = 0; first < passedOver.size();) {
        size_t last = first;
        while (last + 1 < passedOver.size() && passedOver[last + 1].second == passedOver[first].second)
            ++last;
        text += "“" + passedOver[first].first + "”";
        if (last > first) text += "至“" + passedOver[last].first + "”";
        text += ": " + passedOver[first].second + ", 未作改动。\n";
        first = last + 1;
    }
    return text;
}

}  // namespace

CadExport::CadExport(std::string settingsPath) : settingsPath_(std::move(settingsPath)) {}

void CadExport::exportToCad() {
    if (!platform::cad::hasDxfApplication()) {
        warn("你没有安装AutoCAD,请安装后再使用该功能!");
        return;
    }
    std::string folder = common::iniRead(settingsPath_, "mlsz", "bgml");
    std::string path = common::fs::joinPath(folder, "CAD.dxf");
    if (folder.empty() || !common::fs::isFolder(folder)) {
        warn("不能写入文件“" + path + "”: 报表目录不存在。");
        return;
    }
    std::string passedOver;
    const std::string target = writeCadBlock(folder, passedOver);
    if (target.empty()) return;
    // Said the same when the DXF application does not start at once and when that shows only later.
    const auto notShown = [target] { warn("图形已保存到“" + target + "”, 但不能启动打开DXF文件的程序。"); };
    switch (platform::cad::showDrawing(target, notShown)) {
        case platform::office::HandOver::Shown:
            break;
        case platform::office::HandOver::NotShown:
            notShown();
            return;
        case platform::office::HandOver::NotHandedForTheClose:
            warn("图形已保存到“" + target + "”, " + platform::office::kNotHandedForTheClose);
            return;
    }
    if (!passedOver.empty()) inform(passedOver + "图形已写入“" + target + "”。");
}

std::string CadExport::writeCadBlock(const std::string& folder, std::string& passedOver) {
    passedOver.clear();
    CanvasPoint base = prepareCadGeometry();
    removeDuplicateLines();
    platform::cad::CadBlock block{{}, {base.x, base.y}, {}};
    for (const auto& c : closedPolylines)
        block.polylines.push_back({{{c[0], c[1]}, {c[2], c[3]}, {c[4], c[5]}, {c[6], c[7]}}, true});
    for (const auto& o : openPolylines) block.polylines.push_back({{{o[0], o[1]}, {o[2], o[3]}}, false});
    const auto seed = static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count());

    const Added added = addBlockOffTheWindowsThread(folder, block, seed);
    if (added.target.empty()) {
        warn(added.failure);
        return {};
    }
    passedOver = passedOverText(added.passedOver);
    return added.target;
}

std::optional<int> CadExport::chooseBlockNumber(const std::set<std::string>& takenNames,
                                                std::mt19937& random) {
    std::uniform_int_distribution<int> draw(kFirstBlockNumber, kLastBlockNumber);
    for (int i = 0; i < kRandomDraws; ++i) {
        int n = draw(random);
        if (!takenNames.count(std::to_string(n))) return n;
    }
    for (int n = kFirstBlockNumber; n <= kLastBlockNumber; ++n)
        if (!takenNames.count(std::to_string(n))) return n;
    return std::nullopt;
}

CanvasPoint CadExport::prepareCadGeometry() {
    closedPolylines.clear();
    openPolylines.clear();
    GeometryHelper geometry;
    const CanvasPoint mirrorA{1, 1}, mirrorB{500, 1};
    std::vector<DesignElement> elements = designState.designElements;
    scaleToMillimetres(elements, {5, 5}, 7.0 / designState.designZoom);

    for (DesignElement& e : elements) {
        if (!(e.kind < 4 - kTolerance)) continue;
        for (CanvasPoint* p :
             {&e.centreLine.p1, &e.centreLine.p2, &e.symbol.segment1.p1, &e.symbol.segment1.p2,
              &e.symbol.segment2.p1, &e.symbol.segment2.p2, &e.outline.corner1, &e.outline.corner2,
              &e.outline.corner3, &e.outline.corner4})
            *p = reflectPoint(mirrorA, mirrorB, *p);
        geometry.toScreenPolygon(e.outline, e.screenPolygon);
        std::array<double, 8> closed;
        for (size_t i = 0; i < 8; ++i) closed[i] = e.screenPolygon[i];
        closedPolylines.push_back(closed);
        if (e.kind >= 3 - kTolerance) {
            for (const CanvasSegment* s : {&e.symbol.segment1, &e.symbol.segment2})
                openPolylines.push_back({s->p1.x, s->p1.y, s->p2.x, s->p2.y});
        }
    }

    CanvasPoint base;
    if (elements.empty()) return base;
    base = elements.front().centreLine.p1;
    for (const DesignElement& e : elements) {
        if (!(e.kind < 2 - kTolerance)) continue;
        for (const CanvasPoint& p : {e.centreLine.p1, e.centreLine.p2}) {
            if (base.x - p.x > kTolerance) base.x = p.x;
            if (p.y - base.y > kTolerance) base.y = p.y;
        }
    }
    return base;
}

void CadExport::removeDuplicateLines() {
    size_t count = openPolylines.size();
    for (size_t i = 0; i < count && i < openPolylines.size(); ++i) {
        for (size_t j = openPolylines.size() - 1; j > i; --j) {
            bool same = true;
            for (size_t k = 0; k < 4; ++k)
                if (std::fabs(openPolylines[j][k] - openPolylines[i][k]) > kTolerance) same = false;
            if (same) openPolylines.erase(openPolylines.begin() + static_cast<std::ptrdiff_t>(j));
        }
    }
}

CanvasPoint CadExport::perpendicularFoot(const CanvasPoint& a, const CanvasPoint& b, const CanvasPoint& p) {
    if (std::fabs(a.x - b.x) <= kTolerance) return {a.x, p.y};
    if (std::fabs(a.y - b.y) <= kTolerance) return {p.x, a.y};
    double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    return {a.x + t * dx, a.y + t * dy};
}

CanvasPoint CadExport::reflectPoint(const CanvasPoint& a, const CanvasPoint& b, const CanvasPoint& p) {
    CanvasPoint f = perpendicularFoot(a, b, p);
    return {2 * f.x - p.x, 2 * f.y - p.y};
}

void CadExport::scaleToMillimetres(std::vector<DesignElement>& elements, const CanvasPoint& centre,
                                   double factor) {
    GeometryHelper geometry;
    for (DesignElement& e : elements) {
        std::vector<CanvasPoint*> points{&e.centreLine.p1, &e.centreLine.p2};
        if (!geometry.isPointUnset(e.symbol.segment1.p1))
            points.insert(points.end(), {&e.symbol.segment1.p1, &e.symbol.segment1.p2, &e.symbol.segment2.p1,
                                         &e.symbol.segment2.p2});
        points.insert(points.end(),
                      {&e.outline.corner1, &e.outline.corner2, &e.outline.corner3, &e.outline.corner4});
        for (CanvasPoint* p : points) *p = geometry.scalePoint(*p, centre, factor);
    }
}

}  // namespace lumvex
