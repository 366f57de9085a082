// Tests of CadExport: the report folder of a test, the design drawn, and the guard of a case that
// could hold or fill the process.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/ini.h"
#include "lumvex/app/cad_export.h"
#include "lumvex/model/design_state.h"
#include "platform/cad/cad_drawing.h"

namespace lumvex::testing {

inline DesignElement element(ElementKind kind, CanvasSegment centre, CanvasQuad outline,
                             SymbolSegments symbol = {}) {
    DesignElement e;
    e.kind = kind;
    e.centreLine = centre;
    e.outline = outline;
    e.symbol = symbol;
    return e;
}

inline CanvasQuad box(double left, double top, double right, double bottom) {
    return {{left, top}, {left, bottom}, {right, top}, {right, bottom}};
}

// A figure of the process's memory from /proc/self/status ("VmRSS", "VmHWM"), in bytes.
inline long memoryFigure(const std::string& name) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1)) * 1024;
    return -1;
}

// Keeps one case of a test from holding or filling the process: after `bound` a FIFO the case may
// wait on is opened from the other end (so the wait ends and the case fails on its time), and a case
// still going after four bounds, or past a gigabyte, ends the process with words.
class Watchdog {
  public:
    Watchdog(std::string what, std::string fifo, std::chrono::seconds bound)
        : what_(std::move(what)), fifo_(std::move(fifo)), thread_([this, bound] { watch(bound); }) {}
    ~Watchdog() {
        done_ = true;
        thread_.join();
    }

  private:
    void watch(std::chrono::seconds bound) {
        const auto start = std::chrono::steady_clock::now();
        bool fifoOpened = false;
        while (!done_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const auto spent = std::chrono::steady_clock::now() - start;
            if (!fifoOpened && !fifo_.empty() && spent > bound) {
                fifoOpened = true;
                const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
            }
            const char* fault = spent > 4 * bound ? "was still running after four times its bound"
                                : memoryFigure("VmRSS") > (1L << 30) ? "used more than a gigabyte"
                                                                     : nullptr;
            if (fault) {
                std::fprintf(stderr, "FAILED: the export of \"%s\" %s\n", what_.c_str(), fault);
                std::_Exit(1);
            }
        }
    }

    std::string what_, fifo_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

class CadExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetDesignState();
        root = std::filesystem::temp_directory_path() / ("cad_export_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        ini = root.string() + "/szwj.ini";
        reports = root.string() + "/报表";
        common::fs::createFolder(reports);
        common::iniWrite(ini, "mlsz", "bgml", reports);
        platform::cad::setDxfApplicationCheck([this] { return hasApplication; });
        platform::cad::setDxfOpener([this](const std::string& p) {
            opened.push_back(p);
            return opens;
        });
    }
    void TearDown() override {
        platform::cad::setDxfApplicationCheck(nullptr);
        platform::cad::setDxfOpener(nullptr);
        std::filesystem::remove_all(root);
        resetDesignState();
    }

    // A frame of canvas width 100 at zoom 1 with one sash carrying a two-line opening symbol.
    void frameWithSash() {
        designState.designElements = {
            element(1.0f, {{5, 5}, {105, 5}}, box(5, 5, 105, 5.1)),
            element(3.0f, {{10, 10}, {50, 10}}, box(10, 10, 50, 60),
                    {{{10, 10}, {50, 35}}, {{50, 35}, {10, 60}}, {}, {}, {}}),
        };
    }

    platform::cad::CadDrawing readBack() {
        platform::cad::CadDrawing d;
        EXPECT_EQ(platform::cad::readDrawing(reports + "/CAD.dxf", d), "");
        return d;
    }

    std::filesystem::path root;
    std::string ini, reports;
    bool hasApplication = true, opens = true;
    std::vector<std::string> opened;
    common::DialogStub dialogs;
};

}  // namespace lumvex::testing
