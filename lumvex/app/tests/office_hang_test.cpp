// An office that hangs during a report: on a desktop of its own (Xvfb with openbox), the office's
// processes are stopped once it accepts connections, or at a later call (the workbook's save). The
// call that waits on it is watched: the main window and the report's progress window answer each ping
// of the window manager meanwhile, the office is ended once it made no progress for the bound, the
// report says so once, and the earlier report stays as it was, byte for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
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
#include "lumvex/app/tests/design_pair.h"
#include "lumvex/app/tests/one_design_window.h"
#include "lumvex/app/tests/pinger.h"
#include "lumvex/model/design_state.h"
#include "platform/office/office.h"
#include "platform/qt_text.h"
#include "platform/testing/process_group.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_widgets.h"
#include "tavrin/tests/fixtures.h"

using namespace lumvex;
using lumvex::testing::Pinger;
using lumvex::testing::U8;
namespace fs = common::fs;

namespace {

using platform::testing::readPid;
using platform::testing::readText;

// Where the office hangs.
enum class HangAt { Accept, Save };

struct Outcome {
    bool progressFound = false, stopSeen = false;
    int mainAnswered = 0, progressAnswered = 0;
    std::vector<std::string> boxes;
    std::string earlier, after;
};

// "工程列表选择到报表" over one design whose earlier report is in place, with the office's start
// going through a script of the test (a seam of the office layer) that notes the office's process
// group and, for HangAt::Accept, stops the whole group as soon as the office accepts connections; for
// HangAt::Save the test stops it just before the report's workbook is saved.
Outcome reportWithAHangingOffice(HangAt at) {
    Outcome outcome;
    platform::office::sharedOffice().quit();
    common::DialogStub dialogs;
    platform::office::setDesktopOpener([](const std::string&) { return true; });
    resetDesignState();
    tavrin::testing::ScratchFolder scratch;
    lumvex::testing::OneCategoryRun made;
    EXPECT_TRUE(lumvex::testing::makeOneCategoryRun(std::getenv("LUMVEX_RUN_DIR"), scratch.path, made));
    EXPECT_TRUE(lumvex::testing::writeDesignPair(
        made.data + "/A/外窗", tavrin::testing::makeDesign("C1", 3, 1, 2, 1260.9, 1450, 2)));
    const std::string report = fs::toOsPath(made.reports + "/外窗.xls").string();
    std::ofstream(report, std::ios::binary) << "the earlier report, kept as it is\n";
    outcome.earlier = readText(report);

    const std::string folder = fs::toOsPath(scratch.path).string();
    const std::string groupFile = folder + "/office-group", script = folder + "/office";
    std::ofstream out(script);
    out << "#!/bin/sh\necho $$ > '" << groupFile << "'\n";
    if (at == HangAt::Accept) {
        out << "\"$@\" &\n"
               "for a in \"$@\"; do case \"$a\" in --accept=pipe,name=*) n=${a#--accept=pipe,name=}; "
               "n=${n%%;*};; -env:UserInstallation=file://*) p=${a#-env:UserInstallation=file://}; "
               "p=${p%/profile};; esac; done\n"
               "while ! ls \"$p\"/OSL_PIPE_*\"$n\" >/dev/null 2>&1; do sleep 0.02; done\n"
               "kill -STOP 0\nwait\n";
    } else {
        out << "exec \"$@\"\n";
    }
    out.close();
    chmod(script.c_str(), 0700);
    setenv("LUMVEX_OFFICE_START_WRAPPER", script.c_str(), 1);
    if (at == HangAt::Save)
        platform::office::setDocumentStepHook([&](platform::office::DocumentStep step, const std::string&) {
            if (step == platform::office::DocumentStep::Save) killpg(readPid(groupFile), SIGSTOP);
        });

    MainWindow window(made.run);
    const ::testing::AssertionResult shown = lumvex::testing::showWithTheOneDesignSelected(window);
    EXPECT_TRUE(shown);
    if (!shown) return outcome;
    QAction* action = platform::testing::findAction(window.menuBar()->actions(), "工程列表选择到报表");
    EXPECT_NE(action, nullptr);
    if (action == nullptr) return outcome;

    // The library's boxes are answered and kept.
    QTimer answerer;
    answerer.setInterval(50);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget(); box && box->inherits("QMessageBox")) {
            outcome.boxes.push_back(platform::fromQString(static_cast<QMessageBox*>(box)->text()));
            box->close();
        }
    });
    answerer.start();

    const xcb_window_t mainWindow = static_cast<xcb_window_t>(window.winId());
    std::thread helper([&] {
        Pinger pinger;
        if (!pinger.connected()) return;
        const xcb_window_t progress =
            pinger.waitForWindow(U8(u8"提取数据.........请稍候"), platform::testing::kWindowWaitMs);
        outcome.progressFound = progress != 0;
        // Once the office is stopped, the windows are pinged while the report waits on it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!(outcome.stopSeen = platform::testing::groupState(readPid(groupFile)).allStopped()) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!outcome.stopSeen) return;
        for (int round = 0; round < 3; ++round) {
            outcome.mainAnswered += pinger.answers(mainWindow, platform::testing::kWindowWaitMs) ? 1 : 0;
            if (progress != 0)
                outcome.progressAnswered +=
                    pinger.answers(progress, platform::testing::kWindowWaitMs) ? 1 : 0;
        }
    });
    action->trigger();
    helper.join();
    answerer.stop();
    unsetenv("LUMVEX_OFFICE_START_WRAPPER");
    platform::office::setDocumentStepHook({});
    outcome.after = readText(report);
    platform::office::setDesktopOpener(nullptr);
    resetDesignState();
    return outcome;
}

void expectSaidAndKept(const Outcome& outcome) {
    EXPECT_TRUE(outcome.progressFound) << "the report's progress window was not shown";
    ASSERT_TRUE(outcome.stopSeen) << "the office was never stopped";
    EXPECT_EQ(outcome.mainAnswered, 3) << "the main window did not answer while the office hung";
    EXPECT_EQ(outcome.progressAnswered, 3) << "the progress window did not answer while the office hung";
    // Said once, in plain words: the office stopped responding, was ended, and starts anew with the
    // command.
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_NE(outcome.boxes[0].find("办公软件停止了响应，已被结束；再次执行这个命令会重新启动办公软件"),
              std::string::npos)
        << outcome.boxes[0];
    EXPECT_EQ(outcome.after, outcome.earlier) << "the earlier report was not kept";
    // The hung office is gone; the next command starts one anew.
    EXPECT_FALSE(platform::office::sharedOffice().running());
}

}  // namespace

TEST(OfficeHang, AnOfficeStoppedOnceItAcceptsIsEndedAndSaidWhileTheWindowsAnswer) {
    platform::testing::testApplication();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    expectSaidAndKept(reportWithAHangingOffice(HangAt::Accept));
}

TEST(OfficeHang, AnOfficeStoppedAtTheWorkbooksSaveIsEndedAndSaidWhileTheWindowsAnswer) {
    platform::testing::testApplication();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const Outcome outcome = reportWithAHangingOffice(HangAt::Save);
    expectSaidAndKept(outcome);
    if (!outcome.boxes.empty()) {
        EXPECT_NE(outcome.boxes[0].find("已被结束"), std::string::npos) << outcome.boxes[0];
    }
}
