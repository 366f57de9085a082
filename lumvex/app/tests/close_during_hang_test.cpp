// The program's end when the window manager closes its main window while "工程列表选择到报表" waits
// on an office that is busy but never answers: at the workbook's save the office's own processes are
// stopped while another process of its group keeps using processor time (as an office spinning on a
// damaged document does), so its progress alone never ends the call. On a desktop of its own (Xvfb
// with openbox, 1366 x 768), with a HOME and XDG_RUNTIME_DIR of its own, the real libtavrin.so and the
// office. The program runs in a child process of the test, which then sees how it ended and whether
// anything of its office is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "lumvex/app/main_window.h"
#include "lumvex/app/project_picker.h"
#include "lumvex/app/start_up.h"
#include "lumvex/app/tests/design_pair.h"
#include "lumvex/app/tests/pinger.h"
#include "lumvex/app/tests/program_run.h"
#include "lumvex/app/tests/program_side.h"
#include "platform/office/office.h"
#include "platform/testing/process_group.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_widgets.h"
#include "tavrin/tests/fixtures.h"

using namespace lumvex;
namespace fs = common::fs;

namespace {

const char* const kChildMark = "LUMVEX_CLOSE_DURING_HANG_CHILD";
// Where the child tells the test the office's process group (the test checks that none of it lives).
const char* const kGroupNote = "LUMVEX_CLOSE_DURING_HANG_GROUP_NOTE";

using platform::testing::shownWindow;

using platform::testing::groupState;
using platform::testing::readPid;
using platform::testing::readText;

// The program in this process: returns only when it has ended; the test's expectations are its own.
TEST(CloseDuringHang, ProgramSide) {
    if (std::getenv(kChildMark) == nullptr) GTEST_SKIP() << "run by MainWindowClosedWhileTheOfficeSpins";
    QApplication& app = platform::testing::testApplication();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    lumvex::testing::ProgramRun program;
    ASSERT_TRUE(program.ready);
    const lumvex::testing::OneCategoryRun& made = program.made;
    ASSERT_TRUE(lumvex::testing::writeDesignPair(
        made.category(), tavrin::testing::makeDesign("C1", 3, 1, 2, 1260.9, 1450, 2)));
    const std::string report = fs::toOsPath(made.reports + "/外窗.xls").string();
    std::ofstream(report, std::ios::binary) << "the earlier report, kept as it is\n";
    const std::string earlier = readText(report);

    // The office starts through a script of the test (a seam of the office layer): it notes its
    // process group and, once told, stops the office's own processes and spins in their place.
    const std::string folder = fs::toOsPath(program.scratch.path).string();
    const std::string groupFile = std::getenv(kGroupNote), trigger = folder + "/hang-now";
    const std::string script = folder + "/office";
    std::ofstream(script) << "#!/bin/sh\necho $$ > '" << groupFile << "'\n"
                          << platform::testing::officeSpinsOnceTold(trigger);
    chmod(script.c_str(), 0700);
    setenv("LUMVEX_OFFICE_START_WRAPPER", script.c_str(), 1);
    // At the workbook's save the office hangs, busy: the save's call waits on it.
    platform::office::setDocumentStepHook([&](platform::office::DocumentStep step, const std::string&) {
        if (step != platform::office::DocumentStep::Save) return;
        platform::testing::makeOfficeSpin(trigger, readPid(groupFile));
    });

    startProgram(made.run);
    QPointer<ProjectPicker> picker = shownWindow<ProjectPicker>();
    ASSERT_FALSE(picker.isNull());
    QPointer<MainWindow> mainWindow;
    std::thread helper;
    bool hangSeen = false, closedWhileHung = false;
    QTimer::singleShot(0, [&] {
        mainWindow = lumvex::testing::openFirstProject(*picker);
        ASSERT_FALSE(mainWindow.isNull());
        const xcb_window_t mainId = static_cast<xcb_window_t>(mainWindow->winId());
        // The category, then its design in the list, as the user picks them.
        QtDesignList* list = lumvex::testing::pickFirstDesign(*mainWindow);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->rowCount(), 1);
        QAction* report =
            platform::testing::findAction(mainWindow->menuBar()->actions(), "工程列表选择到报表");
        ASSERT_NE(report, nullptr);

        // Once the office hangs busy, the window manager asks the main window to close.
        helper = std::thread([&, mainId] {
            lumvex::testing::Pinger desktop;
            if (!desktop.connected()) return;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
            pid_t group = 0;
            while (!hangSeen && std::chrono::steady_clock::now() < deadline) {
                if (group <= 0 && std::filesystem::exists(trigger)) group = readPid(groupFile);
                hangSeen = groupState(group).hungBusy(2);
                if (!hangSeen) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (!hangSeen) return;
            desktop.askToClose(mainId);
            while (desktop.shown(mainId)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Taken while the call still waits on the office: it hangs on.
            closedWhileHung = groupState(group).hungBusy(2);
            if (const char* shots = std::getenv("LUMVEX_SHOT_DIR"); shots != nullptr)
                desktop.photograph(shots, "close_during_hang");
        });
        report->trigger();
    });
    // A program that does not end after its main window closed gives another code, rather than
    // being ended by ctest's limit without a word: a guard against a hang only.
    QTimer::singleShot(400000, [] { QApplication::exit(3); });
    EXPECT_EQ(app.exec(), 0) << "the program did not end when its main window was closed";
    if (helper.joinable()) helper.join();
    unsetenv("LUMVEX_OFFICE_START_WRAPPER");
    platform::office::setDocumentStepHook({});

    EXPECT_TRUE(hangSeen) << "the office never hung at the save";
    EXPECT_TRUE(closedWhileHung) << "the main window stayed until the office was ended";
    // The report failed: nothing handed to the desktop, the earlier report kept byte for byte, and
    // no box holds the program's end.
    EXPECT_TRUE(program.shown.empty());
    EXPECT_EQ(readText(report), earlier) << "the earlier report was not kept";
    EXPECT_TRUE(program.dialogs.boxes.empty());
}

// The program as a user runs it: a home and a runtime folder of its own.
TEST(CloseDuringHang, MainWindowClosedWhileTheOfficeSpins) {
    if (std::getenv(kChildMark) != nullptr) GTEST_SKIP();
    tavrin::testing::ScratchFolder user;
    const std::string folder = fs::toOsPath(user.path).string();
    const std::string home = folder + "/home", runtime = folder + "/runtime", groupFile = folder + "/group";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    const lumvex::testing::ChildEnd end = lumvex::testing::runProgramSide(
        "CloseDuringHang.ProgramSide",
        {std::string(kChildMark) + "=1", std::string(kGroupNote) + "=" + groupFile, "HOME=" + home,
         "XDG_RUNTIME_DIR=" + runtime},
        {"HOME", "XDG_RUNTIME_DIR"});
    lumvex::testing::expectEndedWell(end);
    if (::testing::Test::HasFatalFailure()) return;
    // The spinning process of the office's group is gone with it.
    const pid_t group = readPid(groupFile);
    EXPECT_GT(group, 0);
    for (int i = 0; i < 250 && !groupState(group).live.empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(groupState(group).live.empty()) << "a process of the office's group outlived the program";
}

}  // namespace
