// An office that is busy but never answers, given up by the user from the report's progress window: on
// a desktop of its own (Xvfb with openbox), "工程列表选择到报表" over one design whose earlier report is
// in place, the real libtavrin.so and office. At the workbook's save the office's own processes are
// stopped while another process of its group keeps using processor time (as an office spinning on a
// damaged document does), so its progress alone never ends the call. After about a minute the
// progress window says so; its close from the window manager ends the office within seconds, said in
// the words of a give-up (how long it had not answered, ended at the user's word), the earlier report
// kept byte for byte; the program goes on, and the same report run again starts a new office and is
// written. Each wait of the test counts from the moment it waits for and has its bound; past it the
// test says what did not come and ends the report itself (it kills the office), as nobody else would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "lumvex/app/main_window.h"
#include "lumvex/app/tests/design_pair.h"
#include "lumvex/app/tests/one_design_window.h"
#include "lumvex/app/tests/pinger.h"
#include "lumvex/model/design_state.h"
#include "platform/office/office.h"
#include "platform/office/window_events.h"
#include "platform/progress_shown.h"
#include "platform/qt_text.h"
#include "platform/testing/office_failures.h"
#include "platform/testing/process_group.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_widgets.h"
#include "tavrin/tests/fixtures.h"

using namespace lumvex;
using lumvex::testing::Pinger;
using lumvex::testing::U8;
namespace fs = common::fs;

namespace {

using platform::testing::groupState;
using platform::testing::readPid;
using platform::testing::readText;

// The office spins at the save within this long of the report's start: its start and the export up
// to the save take seconds, a minute at most on a busy machine.
constexpr std::chrono::seconds kSpinBound{120};
// The progress window says that the office does not answer within this long of its spin (it says so
// about a minute after the save was asked for).
constexpr std::chrono::seconds kSaidBound{static_cast<int>(platform::office::kUnansweredSeconds) + 45};
// A report given up ends within this long of the progress window's close; a report that works ends
// within the longer one. Past them the test ends the report (it kills the office) and fails.
constexpr std::chrono::seconds kEndBound{30};
constexpr std::chrono::seconds kReportBound{120};

double secondsSince(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// The shown progress window (of the library: known by its mark, not its class).
QWidget* shownProgressWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->property(platform::kProgressWindowProperty).toBool()) return w;
    return nullptr;
}

// The texts of a window's shown labels, one a line.
std::string shownLabels(const QWidget& window) {
    std::string texts;
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisible()) texts += platform::fromQString(label->text()) + "\n";
    return texts;
}

TEST(GiveUp, AnOfficeBusyWithoutAnswerIsGivenUpFromTheProgressWindowAndTheNextReportWorks) {
    platform::testing::testApplication();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    platform::office::sharedOffice().quit();
    common::DialogStub dialogs;
    std::vector<std::string> shown;
    platform::office::setDesktopOpener([&](const std::string& path) {
        shown.push_back(path);
        return true;
    });
    resetDesignState();
    tavrin::testing::ScratchFolder scratch;
    lumvex::testing::OneCategoryRun made;
    ASSERT_TRUE(lumvex::testing::makeOneCategoryRun(std::getenv("LUMVEX_RUN_DIR"), scratch.path, made));
    ASSERT_TRUE(lumvex::testing::writeDesignPair(
        made.data + "/A/外窗", tavrin::testing::makeDesign("C1", 3, 1, 2, 1260.9, 1450, 2)));
    const std::string report = fs::toOsPath(made.reports + "/外窗.xls").string();
    std::ofstream(report, std::ios::binary) << "the earlier report, kept as it is\n";
    const std::string earlier = readText(report);

    // The office starts through a script of the test (a seam of the office layer): it notes its
    // process group and, once told, stops the office's own processes and spins in their place.
    const std::string folder = fs::toOsPath(scratch.path).string();
    const std::string groupFile = folder + "/office-group", trigger = folder + "/hang-now";
    const std::string script = folder + "/office";
    std::ofstream(script) << "#!/bin/sh\necho $$ > '" << groupFile << "'\n"
                          << platform::testing::officeSpinsOnceTold(trigger);
    chmod(script.c_str(), 0700);
    setenv("LUMVEX_OFFICE_START_WRAPPER", script.c_str(), 1);
    // At the workbook's save the office hangs, busy: the save's call waits on it.
    platform::office::setDocumentStepHook([&](platform::office::DocumentStep step, const std::string&) {
        if (step != platform::office::DocumentStep::Save || std::filesystem::exists(trigger)) return;
        platform::testing::makeOfficeSpin(trigger, readPid(groupFile));
    });

    MainWindow window(made.run);
    ASSERT_TRUE(lumvex::testing::showWithTheOneDesignSelected(window));
    QAction* action = platform::testing::findAction(window.menuBar()->actions(), "工程列表选择到报表");
    ASSERT_NE(action, nullptr);

    // Once the office spins, the progress window is watched from the program's own thread (its timers
    // run while the call waits): the moment it says the office does not answer, what it says, and its
    // picture. Then the window manager closes it.
    const auto begin = std::chrono::steady_clock::now();
    std::atomic<double> hungAt{-1}, saidAt{-1}, closedAt{-1};
    std::atomic<bool> said{false}, closed{false};
    std::atomic<xcb_window_t> progressId{0};
    std::string words;
    QTimer look;
    look.setInterval(50);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* progress = shownProgressWindow();
        if (progress == nullptr || said) return;
        progressId = static_cast<xcb_window_t>(progress->winId());
        if (!progress->property(platform::kOfficeUnansweredProperty).isValid()) return;
        saidAt = secondsSince(begin);
        said = true;
        QApplication::processEvents();  // its layout and picture with the words
        words = shownLabels(*progress);
        platform::testing::saveShot(*progress, "progress_office_unanswered");
    });
    look.start();
    // The boxes, the library's own among them, are answered and kept.
    platform::testing::BoxAnswerer answerer;
    std::vector<std::string>& boxes = answerer.texts;
    // The window manager's side, each step watched from the moment it waits for: the office spins
    // at the save, the progress window says so about a minute later, and is closed. What does not
    // come within its bound is said, and the test then ends the report itself, as it ends one that
    // does not end after the close: it kills the office, and the report's call returns.
    std::atomic<bool> reportReturned{false}, endedByTest{false};
    std::string missed;
    std::thread desktop([&] {
        Pinger pinger;
        const auto until = [&](const auto& ready, std::chrono::steady_clock::time_point deadline) {
            while (!ready() && !reportReturned && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return ready();
        };
        pid_t group = 0;
        const auto spinning = [&] {
            if (group <= 0 && std::filesystem::exists(trigger)) group = readPid(groupFile);
            return group > 0 && groupState(group).hungBusy(2);
        };
        if (!pinger.connected()) {
            missed = "the test could not reach the desktop";
        } else if (!until(spinning, begin + kSpinBound)) {
            missed = reportReturned ? std::string("the report ended before its office spun at the save")
                                    : "the office did not spin at the save within " +
                                          std::to_string(kSpinBound.count()) + " s of the report's start";
        } else {
            hungAt = secondsSince(begin);
            const auto spun = std::chrono::steady_clock::now();
            if (!until([&] { return said && progressId != 0; }, spun + kSaidBound)) {
                missed = reportReturned
                             ? std::string(
                                   "the report ended before its progress window said that the office "
                                   "does not answer")
                             : "the progress window did not say that the office does not answer within " +
                                   std::to_string(kSaidBound.count()) + " s of its spin";
            } else if (!groupState(group).hungBusy(2)) {
                missed = "the office stopped spinning before the progress window's close";
            } else {
                // Still spinning when the user gives it up.
                closedAt = secondsSince(begin);
                pinger.askToClose(progressId);
                closed = true;
            }
        }
        const auto endBy = std::chrono::steady_clock::now() + (closed ? kEndBound : std::chrono::seconds(0));
        while (!reportReturned) {
            if (std::chrono::steady_clock::now() >= endBy) {
                endedByTest = true;
                platform::testing::killOwnOffice();  // the script in its place and all it started
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    action->trigger();
    reportReturned = true;
    const double reportEnded = secondsSince(begin);
    look.stop();
    desktop.join();
    unsetenv("LUMVEX_OFFICE_START_WRAPPER");
    platform::office::setDocumentStepHook({});

    ASSERT_TRUE(missed.empty()) << missed << ": the test ended the office so that the report returned";
    ASSERT_TRUE(closed);
    // About a minute after the office stopped answering (it was asked to save shortly before it spun).
    EXPECT_GE(saidAt - hungAt, platform::office::kUnansweredSeconds - 5);
    EXPECT_NE(words.find("正在导出数据-"), std::string::npos) << "the window's own text went: " << words;
    EXPECT_NE(words.find("办公软件已有"), std::string::npos) << words;
    EXPECT_NE(words.find("秒没有响应"), std::string::npos) << words;
    EXPECT_NE(words.find("关闭此窗口将结束办公软件"), std::string::npos) << words;
    // Given up within seconds of the close (a generous guard on a busy machine), and said once in the
    // words of a give-up: not those of an office that stopped responding.
    EXPECT_FALSE(endedByTest) << "the report went on for " << kEndBound.count()
                              << " s after the progress window's close: the test ended its office";
    EXPECT_LT(reportEnded - closedAt, kEndBound.count())
        << "the report went on after the progress window's close";
    for (const auto& box : dialogs.boxes) boxes.push_back(box.text);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_GE(platform::office::givenUpSeconds(), platform::office::kUnansweredSeconds);
    EXPECT_EQ(boxes[0], "报表没有完成:" + made.reports + "/外窗.xls\r\n无法写入报表:" +
                            platform::office::givenUpText(platform::office::givenUpSeconds()))
        << boxes[0];
    EXPECT_EQ(boxes[0].find("停止了响应"), std::string::npos) << boxes[0];
    EXPECT_EQ(readText(report), earlier) << "the earlier report was not kept";
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(platform::office::sharedOffice().running());
    const pid_t group = readPid(groupFile);
    for (int i = 0; i < 500 && !groupState(group).live.empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(groupState(group).live.empty()) << "a process of the given-up office's group lives on";

    // The program goes on: the same report again starts a new office and is written.
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(shownProgressWindow(), nullptr) << "the progress window stayed after its command";
    dialogs.boxes.clear();
    boxes.clear();
    {
        // Ended by the test (its office killed) when it has not returned within its bound.
        std::atomic<bool> returned{false}, ended{false};
        std::thread guard([&] {
            const auto deadline = std::chrono::steady_clock::now() + kReportBound;
            while (!returned) {
                if (std::chrono::steady_clock::now() >= deadline) {
                    ended = true;
                    platform::testing::killOwnOffice();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        action->trigger();
        returned = true;
        guard.join();
        EXPECT_FALSE(ended) << "the next report did not end within " << kReportBound.count()
                            << " s: the test ended its office";
    }
    answerer.stop();
    for (const auto& box : dialogs.boxes) boxes.push_back(box.text);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(platform::office::sharedOffice().running());
    const std::string written = readText(report);
    EXPECT_NE(written, earlier) << "the next report was not written";
    EXPECT_EQ(written.substr(0, 4), std::string("\xD0\xCF\x11\xE0")) << "the next report is no workbook";

    platform::office::sharedOffice().quit();
    platform::office::setDesktopOpener(nullptr);
    resetDesignState();
}

}  // namespace
