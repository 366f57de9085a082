// The program's end when the window manager closes its main window while a report's office is being
// started or checked, or while the requisition of the optimisation window waits on the office: on a
// desktop of its own (Xvfb with openbox, 1366 x 768), with a HOME and XDG_RUNTIME_DIR of its own, the
// real libtavrin.so and the office. Each case runs the program in a child process of the test. Every
// office start goes through a script that counts it (a seam of the office layer for tests) and a
// stand-in xdg-open first in PATH counts what is handed to the desktop: after the close no office is
// started and nothing is handed to the desktop, and the program ends within seconds, leaving no
// office behind.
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
#include "lumvex/app/main_window.h"
#include "lumvex/app/project_picker.h"
#include "lumvex/app/start_up.h"
#include "lumvex/app/tests/design_pair.h"
#include "lumvex/app/tests/pinger.h"
#include "lumvex/app/tests/program_run.h"
#include "lumvex/app/tests/program_side.h"
#include "platform/office/office.h"
#include "platform/program_ending.h"
#include "platform/qt_text.h"
#include "platform/testing/process_group.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_widgets.h"
#include "platform/testing/turn_holder.h"
#include "tavrin/tests/fixtures.h"

using namespace lumvex;
namespace fs = common::fs;

namespace {

// The case the child runs, and where it tells the test the office's process group.
const char* const kCaseMark = "LUMVEX_CLOSE_DURING_START_CASE";
const char* const kGroupNote = "LUMVEX_CLOSE_DURING_START_GROUP_NOTE";
constexpr int kDesigns = 3;
// A case comes to its moment to close in two steps, each watched from where it begins: the program
// comes to the command whose office the close meets (the report at once; the stopped office's second
// report after a first one; the requisition after the one-click's reports, an office start and three
// exports), then that command to the moment. Past these bounds (guards only, far past what a case takes
// on a busy machine) the moment counts as not come: the main window is closed all the same, so that
// the program ends and the case fails in words rather than waiting for a close that nobody gives.
constexpr auto kApproachBound = std::chrono::seconds(120);
constexpr auto kMomentBound = std::chrono::seconds(60);
// Past this long after the close the program counts as not ended: a guard against a hang only, far
// past the few seconds the end takes on a busy machine, far below the office's bounds. With the
// bounds above it stays within the test's bound of the program side (kProgramSideBound).
constexpr auto kEndGuard = std::chrono::seconds(60);

using platform::testing::groupState;
using platform::testing::readPid;
using platform::testing::readText;
using platform::testing::shownWindow;

// Lines of a file a script appends to.
size_t lineCount(const std::string& path) {
    const std::string text = readText(path);
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

// The window manager's side of a case: waits for the moment, closes the main window, notes what was
// started and handed over until then, and ends the program's process if it does not end. A moment
// that does not come (within kMomentBound, or the program side gave up on it) is said, and the main
// window is closed all the same.
struct Closer {
    std::string starts, shown, groupFile, hangTrigger;
    std::atomic<bool> approached{false};  // the command whose office the close meets is under way
    std::atomic<bool> gaveUp{false};      // the program side cannot bring the case to its moment
    std::atomic<bool> ended{false};       // the program returned from its event loop
    bool closed = false;                  // at the moment of the case
    size_t startsAtClose = 0, shownAtClose = 0;
    std::chrono::steady_clock::time_point closedAt;

    void run(const std::string& which, xcb_window_t mainId) {
        lumvex::testing::Pinger desktop;
        if (!desktop.connected()) {
            std::fprintf(stderr, "the test could not reach the desktop to close the main window\n");
            std::_Exit(3);
        }
        auto deadline = std::chrono::steady_clock::now() + kApproachBound;
        const auto until = [&](const auto& ready) {
            while (!ready() && !gaveUp && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return ready();
        };
        const bool near = until([&] { return approached.load(); });
        deadline = std::chrono::steady_clock::now() + kMomentBound;
        const auto progressShown = [&] {
            return desktop.waitForWindow(lumvex::testing::U8(u8"提取数据.........请稍候"), 20) != 0;
        };
        bool ready = false;
        if (!near) {
            // Not even the command it waits for came.
        } else if (which == "turn") {
            // The start waits for the other program's turn: no office launched yet.
            ready = until(progressShown);
        } else if (which == "held") {
            ready = until([&] { return lineCount(starts) >= 1; }) && until(progressShown);
        } else if (which == "spinning") {
            // The office's group works, without ever accepting.
            ready =
                until([&] { return lineCount(starts) >= 1 && !groupState(readPid(groupFile)).live.empty(); });
            std::this_thread::sleep_for(std::chrono::seconds(1));
        } else if (which == "stopped") {
            ready = until(progressShown);
        } else if (which == "requisition") {
            ready = until([&] { return groupState(readPid(groupFile)).hungBusy(2); });
        }
        if (!ready) {
            if (gaveUp)
                std::fprintf(stderr, "the case %s did not come to its moment to close (see above)",
                             which.c_str());
            else if (!near)
                std::fprintf(stderr, "the command of the case %s did not begin within %lld s", which.c_str(),
                             static_cast<long long>(kApproachBound.count()));
            else
                std::fprintf(stderr,
                             "the moment to close of the case %s did not come within %lld s of its command",
                             which.c_str(), static_cast<long long>(kMomentBound.count()));
            std::fprintf(stderr, ": the main window is closed now\n");
        }
        startsAtClose = lineCount(starts);
        shownAtClose = lineCount(shown);
        closedAt = std::chrono::steady_clock::now();
        closed = ready;
        desktop.askToClose(mainId);
        if (const char* shots = std::getenv("LUMVEX_SHOT_DIR"); ready && shots != nullptr) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            desktop.photograph(shots, "close_during_start_" + which);
        }
        while (!ended && std::chrono::steady_clock::now() - closedAt < kEndGuard)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!ended) {
            std::fprintf(stderr, "the program did not end within %lld s of the close\n",
                         static_cast<long long>(kEndGuard.count()));
            std::_Exit(3);
        }
    }
};

// Held by the step of the program side that brings a case to its moment to close: when it returns
// without the program ending (a failed assertion, a report that did not get there), the closer is
// told at once, or, before the closer runs, the program ends; no case waits for a close that will
// not come.
struct UnlessClosed {
    Closer& closer;
    const std::thread& helper;
    ~UnlessClosed() {
        if (platform::programEnding()) return;
        if (helper.joinable())
            closer.gaveUp = true;
        else
            QTimer::singleShot(0, [] { QApplication::exit(3); });
    }
};

// Clicks the button of that text in the shown window of that title.
bool clickButton(const char* title, const char* text) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == platform::toQString(title))
            for (auto* button : w->findChildren<QPushButton*>())
                if (button->text() == platform::toQString(text)) {
                    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
                    return true;
                }
    return false;
}

// The program in this process: returns only when it has ended; the test's expectations are its own.
TEST(CloseDuringStart, ProgramSide) {
    const char* which = std::getenv(kCaseMark);
    if (which == nullptr) GTEST_SKIP() << "run by ClosesDuringStart";
    const std::string kase = which;
    QApplication& app = platform::testing::testApplication();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    common::DialogStub dialogs;
    tavrin::testing::ScratchFolder scratch;
    lumvex::testing::OneCategoryRun made;
    ASSERT_TRUE(lumvex::testing::makeOneCategoryRun(std::getenv("LUMVEX_RUN_DIR"), scratch.path, made));
    for (int i = 1; i <= kDesigns; ++i)
        ASSERT_TRUE(lumvex::testing::writeDesignPair(
            made.category(),
            tavrin::testing::makeDesign("C" + std::to_string(i), 3, 1, 2, 1260.9 + i, 1450, 1 + i % 3)));

    const std::string folder = fs::toOsPath(scratch.path).string();
    Closer closer;
    closer.starts = folder + "/starts";
    closer.shown = folder + "/shown";
    closer.groupFile = std::getenv(kGroupNote);
    closer.hangTrigger = folder + "/hang-now";
    // The desktop: a stand-in xdg-open that counts what it is given.
    ASSERT_EQ(mkdir((folder + "/bin").c_str(), 0700), 0);
    std::ofstream(folder + "/bin/xdg-open")
        << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << closer.shown << "'\nexit 0\n";
    chmod((folder + "/bin/xdg-open").c_str(), 0700);
    setenv("PATH", (folder + "/bin:" + std::getenv("PATH")).c_str(), 1);
    // Every start of the office through a script of the test: it counts the start and notes its
    // process group; spinning, it spins in the office's place; else, once told, it stops the office's
    // own processes and spins in their place (as an office spinning on a damaged document does).
    std::string script =
        "#!/bin/sh\necho start >> '" + closer.starts + "'\necho $$ > '" + closer.groupFile + "'\n";
    if (kase == "spinning")
        script += "while :; do :; done\n";
    else
        script += platform::testing::officeSpinsOnceTold(closer.hangTrigger);
    std::ofstream(folder + "/office") << script;
    chmod((folder + "/office").c_str(), 0700);
    setenv("LUMVEX_OFFICE_START_WRAPPER", (folder + "/office").c_str(), 1);
    // Held: the start never goes on to connect (a seam of the office layer: the gate never opens).
    if (kase == "held") setenv("LUMVEX_OFFICE_START_GATE", (folder + "/never").c_str(), 1);
    // Another program of the user holds the turn of office starts for as long as it lives.
    pid_t holder = 0;
    if (kase == "turn") {
        holder = platform::testing::startTurnHolder(OFFICE_PROBE_PATH);
        ASSERT_GT(holder, 0);
    }
    // The requisition's office hangs busy as it opens its first workbook.
    bool requisitionRuns = false;
    platform::office::setDocumentStepHook([&](platform::office::DocumentStep step, const std::string&) {
        if (!requisitionRuns || step != platform::office::DocumentStep::Open) return;
        platform::testing::makeOfficeSpin(closer.hangTrigger, readPid(closer.groupFile));
    });

    startProgram(made.run);
    QPointer<ProjectPicker> picker = shownWindow<ProjectPicker>();
    ASSERT_FALSE(picker.isNull());
    std::thread helper;
    QTimer::singleShot(0, [&] {
        const UnlessClosed unlessClosed{closer, helper};
        QPointer<MainWindow> mainWindow = lumvex::testing::openFirstProject(*picker);
        ASSERT_FALSE(mainWindow.isNull());
        const xcb_window_t mainId = static_cast<xcb_window_t>(mainWindow->winId());
        // The category, then all its designs in the list, as the user picks them.
        QtDesignList* list = lumvex::testing::pickFirstDesign(*mainWindow);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->rowCount(), kDesigns);
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        const char* item = kase == "requisition" ? "工程列表选择建立" : "工程列表选择到报表";
        QAction* report = platform::testing::findAction(mainWindow->menuBar()->actions(), item);
        ASSERT_NE(report, nullptr);
        helper = std::thread([&closer, kase, mainId] { closer.run(kase, mainId); });
        if (kase == "stopped") {
            // A first report keeps the office; then the office stops, and the next report checks it.
            report->trigger();
            ASSERT_EQ(lineCount(closer.shown), 1u);
            const pid_t group = readPid(closer.groupFile);
            ASSERT_EQ(killpg(group, SIGSTOP), 0);
            for (int i = 0; i < 500 && !groupState(group).allStopped(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            closer.approached = true;
            if (!mainWindow.isNull()) report->trigger();
        } else if (kase == "requisition") {
            // The one-click's reports, then 确 定 in its optimisation window starts the requisition.
            report->trigger();
            requisitionRuns = true;
            closer.approached = true;
            EXPECT_TRUE(clickButton("型材优化预览及修改", "确 定")) << "no optimisation window";
        } else {
            closer.approached = true;
            report->trigger();
        }
    });
    EXPECT_EQ(app.exec(), 0);
    closer.ended = true;
    if (helper.joinable()) helper.join();
    platform::office::setDocumentStepHook({});
    unsetenv("LUMVEX_OFFICE_START_WRAPPER");
    unsetenv("LUMVEX_OFFICE_START_GATE");
    if (holder > 0) {
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
    }

    ASSERT_TRUE(closer.closed) << "the moment of the close never came";
    std::printf("the program ended %.1f s after the close\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - closer.closedAt).count());
    EXPECT_EQ(lineCount(closer.starts), closer.startsAtClose) << "an office was started after the close";
    EXPECT_EQ(lineCount(closer.shown), closer.shownAtClose) << "handed to the desktop after the close";
    if (kase == "turn") {
        EXPECT_EQ(closer.startsAtClose, 0u) << "the close came after the start's wait for its turn";
    }
    // No box of the ending command holds the program's end.
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text;
}

using lumvex::testing::officesOf;

class ClosesDuringStart : public ::testing::TestWithParam<const char*> {};

// The program as a user runs it: a home and a runtime folder of its own.
TEST_P(ClosesDuringStart, MainWindowClosed) {
    if (std::getenv(kCaseMark) != nullptr) GTEST_SKIP();
    tavrin::testing::ScratchFolder user;
    const std::string folder = fs::toOsPath(user.path).string();
    const std::string home = folder + "/home", runtime = folder + "/runtime", groupFile = folder + "/group";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    const lumvex::testing::ChildEnd end = lumvex::testing::runProgramSide(
        "CloseDuringStart.ProgramSide",
        {std::string(kCaseMark) + "=" + GetParam(), std::string(kGroupNote) + "=" + groupFile, "HOME=" + home,
         "XDG_RUNTIME_DIR=" + runtime},
        {"HOME", "XDG_RUNTIME_DIR", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"});
    lumvex::testing::expectEndedWell(end);
    if (::testing::Test::HasFatalFailure()) return;
    // Nothing of the office's group outlives the program.
    if (const pid_t group = readPid(groupFile); group > 0) {
        for (int i = 0; i < 250 && !groupState(group).live.empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(groupState(group).live.empty()) << "a process of the office's group outlived the program";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosesDuringStart,
                         ::testing::Values("turn", "held", "spinning", "stopped", "requisition"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
