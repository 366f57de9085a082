// One office for the whole process (label office): the program's drawing report and a report of
// the real libtavrin.so, loaded as the program loads it, are written by the same soffice.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "common/dialog_stub.h"
#include "common/exports.h"
#include "common/fs.h"
#include "lumvex/app/drawing_report.h"
#include "lumvex/materials/accessory_scripts.h"
#include "lumvex/materials/material_lines.h"
#include "lumvex/materials/testing/material_fixture.h"
#include "lumvex/model/design_state.h"
#include "platform/office/office.h"
#include "platform/testing/qt_test_app.h"
#include "tavrin/tests/fixtures.h"

namespace lumvex {
namespace {

// The office processes (soffice.bin) running below this process, found through /proc.
int officeProcessesBelowUs() {
    std::map<pid_t, pid_t> parentOf;
    std::map<pid_t, std::string> nameOf;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return -1;
    while (dirent* entry = readdir(proc)) {
        pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (name) state ppid ...: the name may hold spaces and parentheses.
        size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (state == "Z") continue;
        parentOf[pid] = parent;
        nameOf[pid] = line.substr(open + 1, close - open - 1);
    }
    closedir(proc);
    int count = 0;
    for (const auto& [pid, name] : nameOf) {
        if (name != "soffice.bin") continue;
        for (pid_t p = parentOf[pid]; p > 1 && parentOf.count(p); p = parentOf[p])
            if (p == getpid()) {
                ++count;
                break;
            }
    }
    return count;
}

TEST(OneOffice, DrawingReportThenTavrinExportUseOneOfficeProcess) {
    platform::testing::testApplication();
    common::DialogStub dialogs;
    std::vector<std::string> opened;
    platform::office::setDesktopOpener([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    const std::string shipped = std::getenv("LUMVEX_RUN_DIR");

    // The program's drawing report starts the office.
    MaterialFixture fixture;
    for (const char* name : {"szwj.ini", "MCData/BZTK.xls"})
        ASSERT_TRUE(fixture.copyFrom(shipped, name)) << name;
    const std::string reportFolder = fixture.path("报表");
    ASSERT_TRUE(common::fs::createFolder(reportFolder));
    resetDesignState();
    designState.header.code = "C5";
    designState.designWidth = 1500.5;
    designState.designHeight = 1200;
    glassLines = {{"5mm白玻", 600.9, 800.25, "固定玻璃", 2, "", ""}};
    accessoryLines = {{"执手", "", "", "个", 2, ""}};
    EXPECT_EQ(officeProcessesBelowUs(), 0);
    ASSERT_TRUE(DrawingReport(fixture.runDirectory()).buildDrawingSheet("", reportFolder));
    EXPECT_TRUE(common::fs::isFile(reportFolder + "/C5.xls"));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(officeProcessesBelowUs(), 1);

    // Then the drawing table of libtavrin.so, bound by name as the program binds it; a box it would
    // raise is closed (and counted) so nothing waits for a user.
    void* tavrin = dlopen((shipped + "/libtavrin.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(tavrin, nullptr) << dlerror();
    auto xcclbg = reinterpret_cast<common::exports::xcclbgFn>(dlsym(tavrin, "xcclbg"));
    ASSERT_NE(xcclbg, nullptr);
    int boxes = 0;
    QTimer answerer;
    answerer.setInterval(50);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget(); box && box->inherits("QMessageBox")) {
            ++boxes;
            box->close();
        }
    });
    answerer.start();
    tavrin::testing::ScratchFolder scratch;
    const std::string designs = scratch.write(tavrin::testing::makeDesign("C5", 2, 1, 1, 1500.5, 1200)) + "|";
    const std::string out = scratch.path + "/out";
    ASSERT_TRUE(common::fs::createFolder(out));
    xcclbg(designs.c_str(), (shipped + "/MCData/BZTK.xls").c_str(), out.c_str(), "P-C(加工工艺单)", 0);
    answerer.stop();
    EXPECT_EQ(boxes, 0);
    EXPECT_TRUE(common::fs::isFile(out + "/P-C(加工工艺单).xls"));
    EXPECT_EQ(officeProcessesBelowUs(), 1) << "Tavrin started an office of its own";
    EXPECT_EQ(platform::office::sharedOffice().openDocumentCount(), 0);

    platform::office::setDesktopOpener(nullptr);
    resetDesignState();
}

}  // namespace
}  // namespace lumvex
