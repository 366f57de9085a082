// Files and folders handed to the desktop on the real platform (xcb under Xvfb, with a window
// manager where there is one): xdg-open takes the path as one argument and its exit code says
// whether the desktop showed it. A stand-in xdg-open first in PATH answers as the real one does when
// the desktop has no application (exit code 3), at once or only after a while.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/ini.h"
#include "common/material_data_file.h"
#include "lumvex/app/main_window.h"
#include "lumvex/app/tests/design_pair.h"
#include "lumvex/app/tests/fixed_window.h"
#include "lumvex/app/tests/one_design_window.h"
#include "lumvex/app/tests/pinger.h"
#include "lumvex/model/design_state.h"
#include "platform/cad/cad_drawing.h"
#include "platform/office/office.h"
#include "platform/qt_text.h"
#include "platform/qt_window_close.h"
#include "platform/testing/qt_menus.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_widgets.h"
#include "tavrin/tests/fixtures.h"

using namespace lumvex;
namespace fs = common::fs;

namespace {

class DesktopHandOverTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The real one is installed with the program's packages, before any stand-in is put first.
        realXdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open")).toStdString();
        platform::testing::testApplication();
    }
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        bin = scratch.path + "/bin";
        ASSERT_TRUE(fs::createFolder(bin));
        savedPath = std::getenv("PATH");
        setenv("PATH", (fs::toOsPath(bin).string() + ":" + savedPath).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

    // An xdg-open that writes each of its arguments on a line of its own and ends with the code:
    // at once, or after `delay` seconds (sleep's form), as the real one may under load on a desktop
    // that runs the application in its foreground. It leaves the file "ended" as it ends.
    void standInXdgOpen(int exitCode, const char* delay = nullptr) {
        const std::string folder = fs::toOsPath(scratch.path).string();
        std::string script =
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" + folder + "/args\"\n";
        if (delay != nullptr) script += "sleep " + std::string(delay) + "\n";
        script += ": > \"" + folder + "/ended\"\nexit " + std::to_string(exitCode) + "\n";
        const std::string path = bin + "/xdg-open";
        ASSERT_TRUE(fs::writeWholeFile(path, script));
        std::filesystem::permissions(fs::toOsPath(path), std::filesystem::perms::owner_all);
    }
    std::string handedArguments() {
        std::string text;
        fs::readWholeFile(scratch.path + "/args", text);
        fs::deleteFile(scratch.path + "/args");
        return text;
    }

    // Past the wait of 5 s for xdg-open, as seen on a loaded desktop.
    static constexpr const char* kLateSeconds = "6.5";
    static inline std::string realXdgOpen;
    tavrin::testing::ScratchFolder scratch;
    std::string bin, savedPath;
};

TEST_F(DesktopHandOverTest, XdgOpenIsInstalled) { EXPECT_FALSE(realXdgOpen.empty()); }

// A file and a folder whose names a shell would split or run; the desktop's answer decides.
TEST_F(DesktopHandOverTest, ThePathIsOneArgumentAndTheExitCodeDecides) {
    const std::string folder = scratch.path + "/工程 文件;echo x";
    ASSERT_TRUE(fs::createFolder(folder));
    const std::string file = folder + "/C1 $(id).xls";
    ASSERT_TRUE(fs::writeWholeFile(file, "x"));
    const struct {
        int exitCode;
        bool shown;
    } cases[] = {{0, true}, {1, false}, {3, false}, {4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        standInXdgOpen(c.exitCode);
        for (const std::string& path : {file, folder}) {
            const std::string osPath = fs::toOsPath(path).string();
            const int before = platform::office::shownOnDesktopCount();
            EXPECT_EQ(platform::office::openOnDesktop(osPath), c.shown);
            EXPECT_EQ(platform::office::shownOnDesktopCount(), before + (c.shown ? 1 : 0));
            EXPECT_EQ(handedArguments(), osPath + "\n");
        }
    }
    // No xdg-open at all.
    fs::deleteFile(bin + "/xdg-open");
    setenv("PATH", fs::toOsPath(bin).c_str(), 1);
    EXPECT_FALSE(platform::office::openOnDesktop(fs::toOsPath(file).string()));
}

// A window the user closes from the desktop while the desktop is being asked stays: the command that
// shows its result goes on with the windows it left. The main window's close is taken at once.
TEST_F(DesktopHandOverTest, WindowsClosedWhileTheDesktopIsAskedStayButTheMainWindow) {
    const std::string flag = fs::toOsPath(scratch.path).string() + "/closed";
    // Answers once the windows have been asked to close.
    const std::string script = "#!/bin/sh\nwhile [ ! -e \"" + flag + "\" ]; do sleep 0.05; done\nexit 3\n";
    ASSERT_TRUE(fs::writeWholeFile(bin + "/xdg-open", script));
    std::filesystem::permissions(fs::toOsPath(bin + "/xdg-open"), std::filesystem::perms::owner_all);
    auto* other = new QWidget;
    auto* main = new QWidget;
    for (QWidget* window : {other, main}) {
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(300, 200);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, platform::testing::kWindowWaitMs));
    }
    platform::closeEvenWhenBlocked(*main, [] { return true; });
    QPointer<QWidget> kept = other, closed = main;
    const xcb_window_t otherId = static_cast<xcb_window_t>(other->winId());
    const xcb_window_t mainId = static_cast<xcb_window_t>(main->winId());
    bool mainWentMeanwhile = false;
    // The window manager's close of both, as the user clicks their close buttons.
    std::thread desktop([&] {
        lumvex::testing::Pinger pinger;
        if (pinger.connected()) {
            pinger.askToClose(otherId);
            pinger.askToClose(mainId);
            for (int i = 0; i < 500 && pinger.shown(mainId); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            mainWentMeanwhile = !pinger.shown(mainId);
        }
        fs::writeWholeFile(scratch.path + "/closed", "");
    });
    EXPECT_FALSE(platform::office::openOnDesktop(fs::toOsPath(scratch.path).string()));
    desktop.join();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(mainWentMeanwhile) << "the main window's close waited for the desktop's answer";
    EXPECT_TRUE(closed.isNull());
    ASSERT_FALSE(kept.isNull()) << "the close of another window was taken";
    EXPECT_TRUE(kept->isVisible());
    EXPECT_TRUE(kept->close()) << "closed as usual afterwards";
}

// A desktop that runs the application in xdg-open's foreground: the hand-over counts as shown once
// xdg-open has run for the program's wait. When it then ends finding no application, the caller's
// words are said once, after what others undo for it (also asked for after the end, then at once);
// the count stays. When it ends well (the application closed), nothing is said or undone.
TEST_F(DesktopHandOverTest, AHandOverThatFailsAfterTheWaitIsSaidOnceAfterItsUndoing) {
    const std::string folder = fs::toOsPath(scratch.path).string();
    for (int exitCode : {3, 0}) {
        SCOPED_TRACE(exitCode);
        // Runs until the test lets it end.
        const std::string script = "#!/bin/sh\nwhile [ ! -e \"" + folder +
                                   "/go\" ]; do sleep 0.05; done\n: > \"" + folder + "/ended\"\nexit " +
                                   std::to_string(exitCode) + "\n";
        ASSERT_TRUE(fs::writeWholeFile(bin + "/xdg-open", script));
        std::filesystem::permissions(fs::toOsPath(bin + "/xdg-open"), std::filesystem::perms::owner_all);
        std::vector<std::string> done;
        const int before = platform::office::shownOnDesktopCount();
        EXPECT_TRUE(platform::office::openOnDesktop(folder, [&] { done.push_back("said"); }));
        const int number = platform::office::shownOnDesktopCount();
        EXPECT_EQ(number, before + 1);
        platform::office::whenNotShownAfterAll(number, [&] { done.push_back("undone"); });
        EXPECT_TRUE(done.empty());

        ASSERT_TRUE(fs::writeWholeFile(scratch.path + "/go", ""));
        ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(scratch.path + "/ended"); },
                                    platform::testing::kWindowWaitMs));
        if (exitCode != 0) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !done.empty(); }, platform::testing::kWindowWaitMs));
        }
        QTest::qWait(500);
        platform::office::whenNotShownAfterAll(number, [&] { done.push_back("undone later"); });
        const std::vector<std::string> expected =
            exitCode != 0 ? std::vector<std::string>{"undone", "said", "undone later"}
                          : std::vector<std::string>{};
        EXPECT_EQ(done, expected);
        EXPECT_EQ(platform::office::shownOnDesktopCount(), number);
        fs::deleteFile(scratch.path + "/go");
        fs::deleteFile(scratch.path + "/ended");
    }
}

// The boxes that name that file or folder.
std::vector<common::DialogStub::Box> boxesAbout(const std::vector<common::DialogStub::Box>& boxes,
                                                const std::string& path) {
    std::vector<common::DialogStub::Box> about;
    for (const auto& box : boxes)
        if (box.text.find(path) != std::string::npos) about.push_back(box);
    return about;
}

// The chain of items from the menu bar down to the item of that text; empty when there is none.
std::vector<QAction*> menuPath(const QList<QAction*>& actions, const QString& wanted) {
    for (QAction* a : actions) {
        if (a->text() == wanted) return {a};
        if (a->menu() != nullptr)
            if (std::vector<QAction*> inner = menuPath(a->menu()->actions(), wanted); !inner.empty()) {
                inner.insert(inner.begin(), a);
                return inner;
            }
    }
    return {};
}

// Chooses the item as the user does: its menu opened in the bar, each submenu on the way, a click.
void chooseFromMenu(MainWindow& window, const char* item) {
    QMenuBar* bar = window.menuBar();
    const std::vector<QAction*> path = menuPath(bar->actions(), platform::toQString(item));
    ASSERT_GE(path.size(), 2u) << item;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(path[0]).center());
    for (size_t i = 1; i < path.size(); ++i) {
        QMenu* menu = path[i - 1]->menu();
        ASSERT_TRUE(platform::testing::waitForMenuShown(menu));
        const QPoint at = menu->actionGeometry(path[i]).center();
        // A submenu opens for the pointer of the X server, which the test's own events do not move.
        QCursor::setPos(menu->mapToGlobal(at));
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
    }
}

// Whether the window is on the screen for the X server (a window the window manager has iconified
// is not).
bool viewable(QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) return false;
    xcb_connection_t* connection = x11->connection();
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, static_cast<xcb_window_t>(window.winId())),
        nullptr);
    const bool shown = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return shown;
}

// Each time the window is minimised.
struct Minimisings : QObject {
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange && static_cast<QWidget*>(watched)->isMinimized())
            ++count;
        return false;
    }
};

// The real libtavrin.so and the office, the desktop without an application for anything. A workbook
// left open for the user ("工程列表选择到报表"), the one-click folder ("所有数据输出成功!是否查看?"
// answered 确定), the drawing report and the drawing to CAD are saved, and the user is told in the
// words of each command that the desktop could not show them: at once when xdg-open says so at once,
// and as well when it says so only after the program has taken it as shown (a desktop that runs the
// application in xdg-open's foreground, under load). The main window that made way for the workbook
// comes back then; it stays minimised when the workbook was shown.
TEST_F(DesktopHandOverTest, WhatTheDesktopCannotShowIsSaidOnceAndTheMainWindowComesBack) {
    resetDesignState();
    lumvex::testing::OneCategoryRun made;
    ASSERT_TRUE(lumvex::testing::makeOneCategoryRun(std::getenv("LUMVEX_RUN_DIR"), scratch.path, made));
    const std::string &run = made.run, &data = made.data, &reports = made.reports;
    ASSERT_TRUE(lumvex::testing::writeDesignPair(
        data + "/A/外窗", tavrin::testing::makeDesign("C1", 3, 1, 2, 1260.9, 1450, 2)));
    // The program's own boxes; Tavrin's are its own message boxes, answered below.
    common::DialogStub dialogs;
    platform::cad::setDxfApplicationCheck([] { return true; });

    MainWindow window(run);
    ASSERT_TRUE(lumvex::testing::showWithTheOneDesignSelected(window));
    // The design C1 in the editor, drawn: a frame with a bar and two fixed panes.
    lumvex::testing::drawFixedWindow();
    Minimisings minimisings;
    window.installEventFilter(&minimisings);

    // Tavrin's message boxes are read and answered as the user would: 确定 to every question. The box
    // that says a late failure is grabbed before it is answered.
    QTimer answerer;
    answerer.setInterval(20);
    std::string lateBox;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        dialogs.boxes.push_back(
            {platform::fromQString(box->text()), 0, platform::fromQString(box->windowTitle())});
        if (!lateBox.empty() && dialogs.boxes.back().text == lateBox)
            platform::testing::saveShot(*box, "hand_over_late_failure_box");
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
        else
            box->close();
    });
    answerer.start();

    const std::string workbook = reports + "/外窗.xls", oneClick = reports + "/A-外窗(工艺单)",
                      drawing = reports + "/C1.xls", cad = reports + "/CAD.dxf";
    const std::string workbookSaid =
        "报表已保存:" + workbook + "\r\n但桌面没有能打开它的程序(xdg-open 没有打开它),请自行打开。";
    const std::string folderSaid =
        "报表已保存:" + oneClick + "\r\n但桌面打不开这个文件夹(xdg-open 没有打开它),请自行打开。";
    const std::string drawingSaid = "报表已保存: " + drawing + "\r\n无法打开工作簿：" + drawing;
    const std::string cadSaid = "图形已保存到“" + cad + "”, 但不能启动打开DXF文件的程序。";
    const struct {
        const char* item;
        int exitCode;
        bool late;          // xdg-open ends only after the program's wait for it
        std::string shown;  // what was saved and handed to the desktop
        std::string said;   // the one box about it, empty when none
        const char* title;
        bool makesWay;  // the main window is minimised for it while it counts as shown
    } cases[] = {
        {"输出编辑图形到报表", 3, true, drawing, drawingSaid, "绘图消息：", false},
        {"图形->CAD", 3, true, cad, cadSaid, "系统消息：", false},
        {"工程列表选择到报表", 3, false, workbook, workbookSaid, "提示信息:", false},
        {"工程列表选择建立", 3, false, oneClick, folderSaid, "提示信息:", false},
        {"工程列表选择到报表", 3, true, workbook, workbookSaid, "提示信息:", true},
        {"工程列表选择到报表", 4, true, workbook, workbookSaid, "提示信息:", true},
        {"工程列表选择到报表", 0, true, workbook, "", "", true},
        {"工程列表选择建立", 3, true, oneClick, folderSaid, "提示信息:", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " exit " + std::to_string(c.exitCode) + (c.late ? " late" : ""));
        standInXdgOpen(c.exitCode, c.late ? kLateSeconds : nullptr);
        lateBox = c.late && c.makesWay ? c.said : "";
        dialogs.boxes.clear();
        minimisings.count = 0;
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, platform::testing::kWindowWaitMs));

        chooseFromMenu(window, c.item);
        // The one-click reports end in the optimisation settings, confirmed with "确 定".
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == platform::toQString("型材优化预览及修改"))
                for (auto* button : w->findChildren<QPushButton*>())
                    if (button->text() == platform::toQString("确 定"))
                        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        // Until the stand-in has ended and a little longer, for a box that would come late.
        ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(scratch.path + "/ended"); },
                                    platform::testing::kWindowWaitMs));
        fs::deleteFile(scratch.path + "/ended");
        if (!c.said.empty()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !boxesAbout(dialogs.boxes, c.shown).empty(); },
                                        platform::testing::kWindowWaitMs));
        }
        QTest::qWait(1000);

        EXPECT_TRUE(fs::exists(c.shown));
        EXPECT_EQ(handedArguments(), fs::toOsPath(c.shown).string() + "\n");
        const std::vector<common::DialogStub::Box> said = boxesAbout(dialogs.boxes, c.shown);
        if (c.said.empty()) {
            EXPECT_TRUE(said.empty()) << said[0].text;
        } else {
            ASSERT_EQ(said.size(), 1u) << "said once";
            EXPECT_EQ(said[0].text, c.said);
            EXPECT_EQ(said[0].title, c.title);
        }
        const bool shown = c.exitCode == 0;
        EXPECT_EQ(minimisings.count, c.makesWay && c.late ? 1 : 0);
        EXPECT_EQ(window.isMinimized(), c.makesWay && shown);
        EXPECT_TRUE(window.isVisible());
        if (!(c.makesWay && shown)) {
            EXPECT_TRUE(viewable(window)) << "left iconified";
        }
        if (c.makesWay && c.late && !shown)
            platform::testing::saveShot(
                window, c.exitCode == 3 ? "hand_over_no_application_late" : "hand_over_failed_late");
        if (window.isMinimized()) window.showNormal();
    }
    answerer.stop();
    window.removeEventFilter(&minimisings);
    platform::cad::setDxfApplicationCheck(nullptr);
    resetDesignState();
}

// A desktop that finds no application for the workbook of "工程列表选择到报表" only after the program
// took it as shown, while the next "工程列表选择到报表" works with the office: the words of the late
// failure wait for the end of that command (within it the user's input is set aside), then come in a
// box that takes the user's click; the command under them went on to its end; and the main window's
// close from the desktop then ends the program's window.
TEST_F(DesktopHandOverTest, ALateFailureDuringTheNextCommandIsSaidAfterItInABoxThatTakesTheClick) {
    resetDesignState();
    lumvex::testing::OneCategoryRun made;
    ASSERT_TRUE(lumvex::testing::makeOneCategoryRun(std::getenv("LUMVEX_RUN_DIR"), scratch.path, made));
    ASSERT_TRUE(lumvex::testing::writeDesignPair(
        made.data + "/A/外窗", tavrin::testing::makeDesign("C1", 3, 1, 2, 1260.9, 1450, 2)));
    common::DialogStub dialogs;
    const std::string folder = fs::toOsPath(scratch.path).string();
    // The first hand-over runs until the test lets it end, then finds no application; the later ones
    // show at once.
    const std::string script =
        "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + folder + "/args\"\n" + "if [ ! -e \"" + folder +
        "/first\" ]; then\n  : > \"" + folder + "/first\"\n" + "  while [ ! -e \"" + folder +
        "/go\" ]; do sleep 0.05; done\n" + "  : > \"" + folder + "/late-ended\"\n  exit 3\nfi\nexit 0\n";
    ASSERT_TRUE(fs::writeWholeFile(bin + "/xdg-open", script));
    std::filesystem::permissions(fs::toOsPath(bin + "/xdg-open"), std::filesystem::perms::owner_all);

    auto* window = new MainWindow(made.run);
    window->setAttribute(Qt::WA_DeleteOnClose);
    platform::closeEvenWhenBlocked(*window, [window] { return window->commandRunning(); });
    QPointer<MainWindow> program = window;
    ASSERT_TRUE(lumvex::testing::showWithTheOneDesignSelected(*window));

    // The late words, the moment they come and whether the user's click took them.
    const std::string workbook = made.reports + "/外窗.xls";
    const std::string lateSaid =
        "报表已保存:" + workbook + "\r\n但桌面没有能打开它的程序(xdg-open 没有打开它),请自行打开。";
    bool secondRuns = false, saidDuringTheCommand = false, clickTaken = false;
    int lateBoxes = 0;
    QTimer answerer;
    answerer.setInterval(20);
    QPointer<QMessageBox> clicked;
    QElapsedTimer clicking;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        if (box != clicked) {
            clicked = box;
            clicking.start();
            if (platform::fromQString(box->text()) == lateSaid) {
                ++lateBoxes;
                saidDuringTheCommand = secondRuns;
                platform::testing::saveShot(*box, "hand_over_late_failure_after_the_command");
            }
        } else if (clicking.hasExpired(5000)) {
            // The clicks were set aside: closed for the test to go on, as no user could.
            box->done(QMessageBox::Ok);
            return;
        }
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (ok == nullptr) return;
        const bool late = platform::fromQString(box->text()) == lateSaid;
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
        if (late && !clicking.hasExpired(5000)) clickTaken = clickTaken || box->isHidden();
    });
    answerer.start();

    // The first report, taken as shown once its xdg-open has run for the program's wait.
    chooseFromMenu(*window, "工程列表选择到报表");
    ASSERT_EQ(handedArguments(), fs::toOsPath(workbook).string() + "\n");
    if (window->isMinimized()) window->showNormal();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, platform::testing::kWindowWaitMs));
    // The next report: as its office opens the template, the first xdg-open ends finding no
    // application, and its end is seen while the report's calls wait on the office.
    platform::office::setDocumentStepHook([&](platform::office::DocumentStep step, const std::string&) {
        if (step != platform::office::DocumentStep::Open || !secondRuns) return;
        fs::writeWholeFile(scratch.path + "/go", "");
        for (int i = 0; i < 500 && !fs::exists(scratch.path + "/late-ended"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    secondRuns = true;
    chooseFromMenu(*window, "工程列表选择到报表");
    secondRuns = false;
    platform::office::setDocumentStepHook({});
    EXPECT_TRUE(fs::exists(scratch.path + "/late-ended")) << "the first hand-over never ended";
    // The command went on to its end: its workbook shown.
    EXPECT_EQ(handedArguments(), fs::toOsPath(workbook).string() + "\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return lateBoxes > 0 && QApplication::activeModalWidget() == nullptr; },
                                platform::testing::kWindowWaitMs));
    answerer.stop();
    EXPECT_EQ(lateBoxes, 1) << "the late failure was not said once";
    EXPECT_FALSE(saidDuringTheCommand) << "said within the next command, where the input is set aside";
    EXPECT_TRUE(clickTaken) << "the box did not take the user's click";

    // The main window's close from the desktop ends it.
    if (window->isMinimized()) window->showNormal();
    const xcb_window_t mainId = static_cast<xcb_window_t>(window->winId());
    lumvex::testing::Pinger desktop;
    ASSERT_TRUE(desktop.connected());
    desktop.askToClose(mainId);
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.isNull(); }, platform::testing::kWindowWaitMs))
        << "the main window stayed after its close";
    resetDesignState();
}

// The main window closed from the desktop while the settings (系统设置 > 门窗参数设置) are open: the
// settings stay for the user to finish, and what they refuse (a kerf of 7000) is still said in a box
// over them; the main window goes once they are closed.
TEST_F(DesktopHandOverTest, SettingsOpenWhenTheMainWindowClosesStillSayWhatTheyRefuse) {
    resetDesignState();
    lumvex::testing::OneCategoryRun made;
    ASSERT_TRUE(lumvex::testing::makeOneCategoryRun(std::getenv("LUMVEX_RUN_DIR"), scratch.path, made));
    ASSERT_TRUE(lumvex::testing::writeDesignPair(
        made.data + "/A/外窗", tavrin::testing::makeDesign("C1", 3, 1, 2, 1260.9, 1450, 2)));
    common::DialogStub dialogs;
    auto* window = new MainWindow(made.run);
    window->setAttribute(Qt::WA_DeleteOnClose);
    platform::closeEvenWhenBlocked(*window, [window] { return window->commandRunning(); });
    QPointer<MainWindow> program = window;
    ASSERT_TRUE(lumvex::testing::showWithTheOneDesignSelected(*window));
    const xcb_window_t mainId = static_cast<xcb_window_t>(window->winId());

    // Within the settings' own loop: the main window's close from the desktop, then a refused kerf
    // confirmed; each box over the settings is read and answered with a click.
    bool settingsShown = false, mainWindowWent = false;
    std::vector<std::string> said;
    QTimer user;
    user.setInterval(50);
    QPointer<QDialog> settings;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* front = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(front)) {
            said.push_back(platform::fromQString(box->text()));
            platform::testing::saveShot(*box, "settings_refusal_after_the_close");
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            if (ok != nullptr) QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
            return;
        }
        auto* dialog = qobject_cast<QDialog*>(front);
        if (dialog == nullptr || dialog->findChild<QLineEdit*>(QStringLiteral("yhsz/jf")) == nullptr) return;
        if (settings.isNull()) {
            settings = dialog;
            settingsShown = true;
            user.stop();
            lumvex::testing::Pinger desktop;
            if (desktop.connected()) desktop.askToClose(mainId);
            mainWindowWent =
                QTest::qWaitFor([&] { return !window->isVisible(); }, platform::testing::kWindowWaitMs);
            QLineEdit* kerf = dialog->findChild<QLineEdit*>(QStringLiteral("yhsz/jf"));
            QTest::mouseClick(kerf, Qt::LeftButton, {}, kerf->rect().center());
            QTest::keyClick(kerf, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(kerf, QStringLiteral("7000"));
            user.start();
            auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("ok"));
            QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
            // Then the user leaves the settings without saving.
            QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
        }
    });
    user.start();
    chooseFromMenu(*window, "门窗参数设置");
    user.stop();
    EXPECT_TRUE(settingsShown);
    EXPECT_TRUE(mainWindowWent) << "the main window's close was not taken";
    ASSERT_EQ(said.size(), 1u) << "the refusal was not said over the settings";
    EXPECT_NE(said[0].find("锯缝"), std::string::npos) << said[0];
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.isNull(); }, platform::testing::kWindowWaitMs))
        << "the main window stayed once the settings were closed";
    resetDesignState();
}

}  // namespace
