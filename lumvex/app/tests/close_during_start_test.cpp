// The program's end when the window manager closes its main window while "工程列表选择到报表" over
// the 30 selected designs of a category waits for the office's start (held back by the test): on a
// desktop of its own (Xvfb with openbox, 1366 x 768), with a HOME and XDG_RUNTIME_DIR of its own,
// the real libtavrin.so and the office. The close reaches the program while the report's progress
// window blocks the main window. The program runs in a child process of the test, which then sees
// how it ended and whether an office of it is left.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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
#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_widgets.h"
#include "tavrin/tests/fixtures.h"

using namespace lumvex;
namespace fs = common::fs;

namespace {

const char* const kChildMark = "LUMVEX_CLOSE_DURING_START_CHILD";
constexpr int kDesigns = 30;

using platform::testing::shownWindow;

using Desktop = lumvex::testing::Pinger;

// The program in this process: returns only when it has ended; the test's expectations are its own.
TEST(CloseDuringStart, ProgramSide) {
    if (std::getenv(kChildMark) == nullptr) GTEST_SKIP() << "run by MainWindowClosedWhileTheOfficeStarts";
    QApplication& app = platform::testing::testApplication();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    lumvex::testing::ProgramRun program;
    ASSERT_TRUE(program.ready);
    const lumvex::testing::OneCategoryRun& made = program.made;
    for (int i = 1; i <= kDesigns; ++i)
        ASSERT_TRUE(lumvex::testing::writeDesignPair(
            made.category(),
            tavrin::testing::makeDesign("C" + std::to_string(i), 3, 1, 2, 1260.9 + i, 1450, 1 + i % 3)));
    // The office's start waits for this file (a seam of the office layer for tests).
    const std::string gate = fs::toOsPath(program.scratch.path).string() + "/office-may-start";
    setenv("LUMVEX_OFFICE_START_GATE", gate.c_str(), 1);

    startProgram(made.run);
    QPointer<ProjectPicker> picker = shownWindow<ProjectPicker>();
    ASSERT_FALSE(picker.isNull());
    QPointer<MainWindow> mainWindow;
    xcb_window_t mainId = 0;
    std::thread helper;
    bool progressFound = false, closedMidReport = false;
    QTimer::singleShot(0, [&] {
        mainWindow = lumvex::testing::openFirstProject(*picker);
        ASSERT_FALSE(mainWindow.isNull());
        mainId = static_cast<xcb_window_t>(mainWindow->winId());
        // The category, then all its designs in the list, as the user picks them.
        QtDesignList* list = lumvex::testing::pickFirstDesign(*mainWindow);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->rowCount(), kDesigns);
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(list->selectedRows().size(), static_cast<size_t>(kDesigns));
        QAction* report =
            platform::testing::findAction(mainWindow->menuBar()->actions(), "工程列表选择到报表");
        ASSERT_NE(report, nullptr);

        // The window manager's close comes while the start is held; then the start goes on.
        helper = std::thread([&, mainId] {
            Desktop desktop;
            xcb_window_t progress = 0;
            if (desktop.connected())
                progress = desktop.waitForWindow(reinterpret_cast<const char*>(u8"提取数据.........请稍候"),
                                                 platform::testing::kWindowWaitMs);
            progressFound = progress != 0;
            if (progressFound) desktop.askToClose(mainId);
            std::ofstream(gate).put('\n');
            if (!progressFound) return;
            // The main window goes while the report is still written, once the program takes the
            // user's input again.
            const char* shots = std::getenv("LUMVEX_SHOT_DIR");
            while (desktop.shown(progress) && desktop.shown(mainId))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            closedMidReport = desktop.shown(progress) && !desktop.shown(mainId);
            if (shots != nullptr) desktop.photograph(shots, "close_during_start");
        });
        report->trigger();
    });
    // A program that does not end after its main window closed gives another code, rather than
    // being ended by ctest's limit without a word: a guard against a hang only, far past what the
    // report takes on a busy machine.
    QTimer::singleShot(500000, [] { QApplication::exit(3); });
    EXPECT_EQ(app.exec(), 0) << "the program did not end when its main window was closed";
    if (helper.joinable()) helper.join();
    unsetenv("LUMVEX_OFFICE_START_GATE");

    EXPECT_TRUE(progressFound) << "the report's progress window was not shown while the office started";
    EXPECT_TRUE(closedMidReport) << "the main window stayed while the report was written";
    // The report went on to its end: the workbook is written and handed to the desktop.
    EXPECT_TRUE(fs::isFile(made.reports + "/外窗.xls"));
    EXPECT_EQ(program.shown.size(), 1u);
    EXPECT_TRUE(program.dialogs.boxes.empty());
}

using lumvex::testing::officesOf;

// The program as a user runs it: a home and a runtime folder of its own.
TEST(CloseDuringStart, MainWindowClosedWhileTheOfficeStarts) {
    if (std::getenv(kChildMark) != nullptr) GTEST_SKIP();
    tavrin::testing::ScratchFolder user;
    const std::string folder = fs::toOsPath(user.path).string();
    const std::string home = folder + "/home", runtime = folder + "/runtime";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    const lumvex::testing::ChildEnd end = lumvex::testing::runProgramSide(
        "CloseDuringStart.ProgramSide",
        {std::string(kChildMark) + "=1", "HOME=" + home, "XDG_RUNTIME_DIR=" + runtime},
        {"HOME", "XDG_RUNTIME_DIR"});
    ASSERT_GT(end.pid, 0);
    ASSERT_TRUE(WIFEXITED(end.status)) << "the program was ended by signal " << WTERMSIG(end.status);
    EXPECT_EQ(WEXITSTATUS(end.status), 0) << "the program's own expectations failed (its output is above)";
    EXPECT_EQ(officesOf(end.pid), 0) << "an office of the program is still running";
}

}  // namespace
