// The program's windows answer the window manager while a report starts the office: on a desktop of
// its own (Xvfb with openbox), a helper of the test pings the main window and the report's progress
// window as a window manager does (_NET_WM_PING) while the office's start is held back, and waits for
// each answer before it lets the start go on. A window that stopped answering is one the desktop
// offers to end. Before the office is asked for anything, while a report's long list of designs is
// read, the windows' events run too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/ini.h"
#include "lumvex/app/main_window.h"
#include "lumvex/app/tests/design_pair.h"
#include "lumvex/app/tests/one_design_window.h"
#include "lumvex/app/tests/pinger.h"
#include "lumvex/model/design_state.h"
#include "platform/office/office.h"
#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_widgets.h"
#include "tavrin/tests/fixtures.h"

using namespace lumvex;
using lumvex::testing::Pinger;
using lumvex::testing::U8;
namespace fs = common::fs;

namespace {

// "工程列表选择到报表" with the real libtavrin.so: while the office's start is held back, the main
// window and the report's progress window answer each ping (three rounds); then the start goes on
// and the report is written.
TEST(WindowAnswers, WindowsAnswerTheWindowManagerWhileTheOfficeStarts) {
    platform::testing::testApplication();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ASSERT_FALSE(platform::office::sharedOffice().running());
    common::DialogStub dialogs;
    platform::office::setDesktopOpener([](const std::string&) { return true; });
    resetDesignState();
    tavrin::testing::ScratchFolder scratch;
    lumvex::testing::OneCategoryRun made;
    ASSERT_TRUE(lumvex::testing::makeOneCategoryRun(std::getenv("LUMVEX_RUN_DIR"), scratch.path, made));
    const std::string &run = made.run, &data = made.data, &reports = made.reports;
    ASSERT_TRUE(lumvex::testing::writeDesignPair(
        data + "/A/外窗", tavrin::testing::makeDesign("C1", 3, 1, 2, 1260.9, 1450, 2)));

    MainWindow window(run);
    ASSERT_TRUE(lumvex::testing::showWithTheOneDesignSelected(window));
    QAction* action = platform::testing::findAction(window.menuBar()->actions(), "工程列表选择到报表");
    ASSERT_NE(action, nullptr);

    // The office's start waits for this file (a seam of the office layer for tests).
    const std::string gate = fs::toOsPath(scratch.path).string() + "/office-may-start";
    setenv("LUMVEX_OFFICE_START_GATE", gate.c_str(), 1);
    const xcb_window_t mainWindow = static_cast<xcb_window_t>(window.winId());
    struct Round {
        bool mainAnswered = false, progressAnswered = false;
    };
    std::vector<Round> rounds(3);
    bool progressFound = false;
    std::thread helper([&] {
        Pinger pinger;
        if (pinger.connected()) {
            const xcb_window_t progress =
                pinger.waitForWindow(U8(u8"提取数据.........请稍候"), platform::testing::kWindowWaitMs);
            progressFound = progress != 0;
            for (Round& r : rounds) {
                r.mainAnswered = pinger.answers(mainWindow, platform::testing::kWindowWaitMs);
                if (progress != 0)
                    r.progressAnswered = pinger.answers(progress, platform::testing::kWindowWaitMs);
            }
        }
        std::ofstream(gate).put('\n');  // whatever came of it, the start goes on
    });
    action->trigger();
    helper.join();
    unsetenv("LUMVEX_OFFICE_START_GATE");

    EXPECT_TRUE(progressFound) << "the report's progress window was not shown while the office started";
    for (size_t i = 0; i < rounds.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(rounds[i].mainAnswered) << "the main window did not answer while the office started";
        EXPECT_TRUE(rounds[i].progressAnswered)
            << "the progress window did not answer while the office started";
    }
    // The start went on afterwards: the report is written and shown.
    EXPECT_TRUE(fs::isFile(reports + "/外窗.xls"));
    EXPECT_TRUE(platform::office::sharedOffice().running());
    platform::office::setDesktopOpener(nullptr);
    resetDesignState();
}

// After a failed start the windows answer while the office ends: the office (a script in its place,
// a seam of the office layer for tests) lives but makes no progress, so the start is given up and
// the office ended; it takes its end slowly (held back by the test's gate once it was asked to end),
// and meanwhile the main window and the progress window answer each ping. Then the report says
// why it was not written, once.
TEST(WindowAnswers, WindowsAnswerTheWindowManagerWhileTheOfficeEndsAfterAFailedStart) {
    platform::testing::testApplication();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    platform::office::sharedOffice().quit();
    common::DialogStub dialogs;
    platform::office::setDesktopOpener([](const std::string&) { return true; });
    resetDesignState();
    tavrin::testing::ScratchFolder scratch;
    lumvex::testing::OneCategoryRun made;
    ASSERT_TRUE(lumvex::testing::makeOneCategoryRun(std::getenv("LUMVEX_RUN_DIR"), scratch.path, made));
    ASSERT_TRUE(lumvex::testing::writeDesignPair(
        made.data + "/A/外窗", tavrin::testing::makeDesign("C1", 3, 1, 2, 1260.9, 1450, 2)));

    MainWindow window(made.run);
    ASSERT_TRUE(lumvex::testing::showWithTheOneDesignSelected(window));
    QAction* action = platform::testing::findAction(window.menuBar()->actions(), "工程列表选择到报表");
    ASSERT_NE(action, nullptr);

    // An office that lives and does nothing; asked to end, it marks that and goes on living.
    const std::string folder = fs::toOsPath(scratch.path).string();
    const std::string ending = folder + "/office-asked-to-end", gate = folder + "/office-may-end";
    const std::string script = folder + "/office";
    std::ofstream(script) << "#!/bin/sh\ntrap 'touch \"" << ending
                          << "\"' TERM\nwhile :; do sleep 600 & wait $!; done\n";
    chmod(script.c_str(), 0700);
    setenv("LUMVEX_OFFICE_START_WRAPPER", script.c_str(), 1);
    setenv("LUMVEX_OFFICE_END_GATE", gate.c_str(), 1);
    // The library's boxes are answered and kept.
    platform::testing::BoxAnswerer answerer;
    std::vector<std::string>& boxes = answerer.texts;

    const xcb_window_t mainWindow = static_cast<xcb_window_t>(window.winId());
    struct Round {
        bool mainAnswered = false, progressAnswered = false;
    };
    std::vector<Round> rounds(3);
    bool progressFound = false, endSeen = false;
    std::thread helper([&] {
        Pinger pinger;
        if (pinger.connected()) {
            const xcb_window_t progress =
                pinger.waitForWindow(U8(u8"提取数据.........请稍候"), platform::testing::kWindowWaitMs);
            progressFound = progress != 0;
            // The start is given up after a while without progress; then the office is asked to end.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
            while (!std::filesystem::exists(ending) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            endSeen = std::filesystem::exists(ending);
            for (Round& r : rounds) {
                r.mainAnswered = endSeen && pinger.answers(mainWindow, platform::testing::kWindowWaitMs);
                if (progress != 0 && endSeen)
                    r.progressAnswered = pinger.answers(progress, platform::testing::kWindowWaitMs);
            }
        }
        std::ofstream(gate).put('\n');  // whatever came of it, the office may end
    });
    action->trigger();
    helper.join();
    answerer.stop();
    unsetenv("LUMVEX_OFFICE_START_WRAPPER");
    unsetenv("LUMVEX_OFFICE_END_GATE");

    EXPECT_TRUE(progressFound) << "the report's progress window was not shown while the office started";
    ASSERT_TRUE(endSeen) << "the start that made no progress was not given up";
    for (size_t i = 0; i < rounds.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(rounds[i].mainAnswered) << "the main window did not answer while the office ended";
        EXPECT_TRUE(rounds[i].progressAnswered)
            << "the progress window did not answer while the office ended";
    }
    // Said once, why: the office made no progress; nothing written, no office left.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(platform::office::StartProgress::failureText(
                  platform::office::StartProgress::Verdict::Stalled)),
              std::string::npos)
        << boxes[0];
    EXPECT_FALSE(fs::isFile(made.reports + "/外窗.xls"));
    EXPECT_FALSE(platform::office::sharedOffice().running());
    platform::office::setDesktopOpener(nullptr);
    resetDesignState();
}

// "工程列表选择到报表" over a long list: the program checks each selected design, names the one it
// leaves out (its data file is damaged), and the report reads the others, all before the office is
// asked for anything. The windows' events run meanwhile (a timer of the test ticks in the event loop
// that answers the window manager's pings), in the program's check and in the report's reading
// alike. The office exits at once here (a script in its place, a seam of the office layer for
// tests), so the report ends at the office's start.
TEST(WindowAnswers, WindowsRunTheirEventsWhileTheDesignsOfALongListAreRead) {
    platform::testing::testApplication();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    platform::office::sharedOffice().quit();
    // The windows' events are run at most every few hundredths of a second: the pause before the
    // answer to the program's box (as a user takes to answer it) makes a run due when the report's
    // reading begins.
    struct AnsweredAfterAPause : common::DialogStub {
        common::MessageAnswer messageBox(const std::string& text, int style,
                                         const std::string& title) override {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return DialogStub::messageBox(text, style, title);
        }
    } dialogs;
    platform::office::setDesktopOpener([](const std::string&) { return true; });
    resetDesignState();
    tavrin::testing::ScratchFolder scratch;
    lumvex::testing::OneCategoryRun made;
    ASSERT_TRUE(lumvex::testing::makeOneCategoryRun(std::getenv("LUMVEX_RUN_DIR"), scratch.path, made));
    // Designs of a saved design's size: lists of a real window and its 300 x 300 picture.
    constexpr int kDesigns = 120;
    for (int i = 1; i <= kDesigns; ++i) {
        common::LoadedDesign design = tavrin::testing::makeDesign("C" + std::to_string(1000 + i), 12, 4, 10,
                                                                  1200.5 + i, 1500, 1 + i % 3);
        design.picture = tavrin::testing::smallPicture(300, 300);
        ASSERT_TRUE(lumvex::testing::writeDesignPair(made.category(), design));
    }
    const std::string damaged = made.category() + "/DATA/C1060";
    ASSERT_TRUE(fs::writeWholeFile(damaged, "cut"));
    const std::string script = scratch.path + "/office";
    ASSERT_TRUE(fs::writeWholeFile(script, "#!/bin/sh\nexit 3\n"));
    chmod(fs::toOsPath(script).c_str(), 0700);
    setenv("LUMVEX_OFFICE_START_WRAPPER", fs::toOsPath(script).c_str(), 1);

    MainWindow window(made.run);
    window.loadProjects({{"A", {"外窗"}}}, nullptr);
    window.tree().setCurrentItem(window.tree().topLevelItem(0)->child(0));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, platform::testing::kWindowWaitMs));
    window.tabs().setCurrentIndex(0);
    QtDesignList* list = window.findCategoryList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), kDesigns);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(0)).center());
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(list->selectedRows().size(), static_cast<size_t>(kDesigns));
    QAction* action = platform::testing::findAction(window.menuBar()->actions(), "工程列表选择到报表");
    ASSERT_NE(action, nullptr);

    // The library's boxes are answered and kept.
    platform::testing::BoxAnswerer answerer;
    std::vector<std::string>& said = answerer.texts;
    // The ticks of the preparation, until the report's progress window is shown as the office starts:
    // before the program's box those of its check, after it those of the report's reading.
    bool commandRuns = false, progressShown = false;
    int checkTicks = 0, readTicks = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!commandRuns || progressShown) return;
        for (QWidget* w : QApplication::topLevelWidgets())
            progressShown = progressShown || (w->isVisible() && platform::fromQString(w->windowTitle()) ==
                                                                    "提取数据.........请稍候");
        if (!progressShown) ++(dialogs.boxes.empty() ? checkTicks : readTicks);
    });
    ticker.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a run due at the first design
    commandRuns = true;
    action->trigger();
    ticker.stop();
    answerer.stop();
    unsetenv("LUMVEX_OFFICE_START_WRAPPER");

    EXPECT_GT(checkTicks, 0) << "the windows' events did not run while the program checked the designs";
    EXPECT_GT(readTicks, 0) << "the windows' events did not run while the report read the designs";
    EXPECT_TRUE(progressShown) << "the report did not go on to the office";
    // The design left out named once; the report's failed start said once; nothing written.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find(damaged), std::string::npos) << dialogs.boxes[0].text;
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(platform::office::StartProgress::failureText(
                  platform::office::StartProgress::Verdict::Died)),
              std::string::npos)
        << said[0];
    EXPECT_FALSE(fs::isFile(made.reports + "/外窗.xls"));
    platform::office::setDesktopOpener(nullptr);
    resetDesignState();
}

// 复制门窗 writes a design's pair through the staged writes as a save does, and waits for the same
// lock: here another copy of the program (a child process) holds the lock of the category's staging
// folder. While the command waits for it, the main window answers each ping of the window manager;
// the other copy lets go once the pings are answered, and the copy goes on.
TEST(WindowAnswers, WindowsAnswerTheWindowManagerWhileAWriteWaitsForAnotherCopysLock) {
    platform::testing::testApplication();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    common::DialogStub dialogs;
    resetDesignState();
    tavrin::testing::ScratchFolder scratch;
    lumvex::testing::OneCategoryRun made;
    ASSERT_TRUE(lumvex::testing::makeOneCategoryRun(std::getenv("LUMVEX_RUN_DIR"), scratch.path, made));
    const std::string category = made.data + "/A/外窗";
    ASSERT_TRUE(lumvex::testing::writeDesignPair(
        category, tavrin::testing::makeDesign("C1", 3, 1, 2, 1260.9, 1450, 2)));

    MainWindow window(made.run);
    window.loadProjects({{"A", {"外窗"}}}, nullptr);
    window.tree().setCurrentItem(window.tree().topLevelItem(0)->child(0));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, platform::testing::kWindowWaitMs));
    window.tabs().setCurrentIndex(0);
    QtDesignList* list = window.findCategoryList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 1);

    // The other copy holds the lock a save commits under until it is told to let go.
    ASSERT_TRUE(fs::createFolderPath(category + "/.lumvex-staging/"));
    int letGo[2], holding[2];
    ASSERT_EQ(::pipe(letGo), 0);
    ASSERT_EQ(::pipe(holding), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        const int fd =
            ::open(fs::toOsPath(category + "/.lumvex-staging/commit.lock").c_str(), O_RDWR | O_CREAT, 0666);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        char byte = 1;
        (void)!::write(holding[1], &byte, 1);
        (void)!::read(letGo[0], &byte, 1);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(holding[0], &byte, 1), 1);

    const xcb_window_t mainWindow = static_cast<xcb_window_t>(window.winId());
    std::atomic<bool> commandStarted = false, commandReturned = false;
    std::vector<int> answered;  // each round: 1 answered while the command waited, 0 not
    std::thread helper([&] {
        Pinger pinger;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(platform::testing::kWindowWaitMs);
        while (!commandStarted && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (int round = 0; round < 3 && pinger.connected() && commandStarted; ++round)
            answered.push_back(pinger.answers(mainWindow, platform::testing::kWindowWaitMs) &&
                               !commandReturned);
        char b = 1;
        (void)!::write(letGo[1], &b, 1);  // whatever came of it, the other copy lets go
    });
    const QPoint row = list->visualItemRect(list->topLevelItem(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* copy = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == platform::toQString("复制门窗")) copy = a;
        ASSERT_NE(copy, nullptr);
        menu->close();
        commandStarted = true;
        copy->trigger();
        commandReturned = true;
    });
    emit list->customContextMenuRequested(row);
    helper.join();
    int status = 0;
    ::waitpid(other, &status, 0);
    for (int fd : {letGo[0], letGo[1], holding[0], holding[1]}) ::close(fd);

    EXPECT_TRUE(commandReturned);
    EXPECT_EQ(answered, (std::vector<int>{1, 1, 1}))
        << "the main window did not answer while the copy waited";
    // The copy went on once the other copy let go; had the pings outlasted the wait, it would have
    // said who held it up and written nothing.
    bool heldUp = false;
    for (const auto& box : dialogs.boxes)
        heldUp = heldUp || box.text.find("本程序的另一个副本") != std::string::npos;
    EXPECT_EQ(dialogs.boxes.size(), heldUp ? 1u : 0u);
    EXPECT_EQ(fs::isFile(category + "/DATA/C1(副本)"), !heldUp);
    resetDesignState();
}

}  // namespace
