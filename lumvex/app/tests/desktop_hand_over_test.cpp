// Files and folders handed to the desktop on the real platform (xcb under Xvfb): xdg-open takes the
// path as one argument and its exit code says whether the desktop showed it. A stand-in xdg-open
// first in PATH answers as the real one does when the desktop has no application (exit code 3).
#include <gtest/gtest.h>

#include <QApplication>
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
#include <cstdlib>
#include <filesystem>

#include "common/fs.h"
#include "common/ini.h"
#include "common/material_data_file.h"
#include "lumvex/app/main_window.h"
#include "lumvex/app/tests/design_pair.h"
#include "lumvex/model/design_state.h"
#include "platform/office/office.h"
#include "platform/qt_text.h"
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

    // An xdg-open that writes each of its arguments on a line of its own and ends with the code.
    void standInXdgOpen(int exitCode) {
        const std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" +
                                   fs::toOsPath(scratch.path).string() + "/args\"\nexit " +
                                   std::to_string(exitCode) + "\n";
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

// A window the user closes while the desktop is being asked stays: the command that shows its
// result goes on with the windows it left.
TEST_F(DesktopHandOverTest, WindowsClosedWhileTheDesktopIsAskedStay) {
    const std::string flag = fs::toOsPath(scratch.path).string() + "/closed";
    // Answers once the window has been closed.
    const std::string script = "#!/bin/sh\nwhile [ ! -e \"" + flag + "\" ]; do sleep 0.05; done\nexit 3\n";
    ASSERT_TRUE(fs::writeWholeFile(bin + "/xdg-open", script));
    std::filesystem::permissions(fs::toOsPath(bin + "/xdg-open"), std::filesystem::perms::owner_all);
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, platform::testing::kWindowWaitMs));
    QPointer<QWidget> kept = window;
    bool closeRefused = false;
    QTimer::singleShot(0, [&] {
        closeRefused = !kept->close();
        fs::writeWholeFile(scratch.path + "/closed", "");
    });
    EXPECT_FALSE(platform::office::openOnDesktop(fs::toOsPath(scratch.path).string()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closeRefused);
    ASSERT_FALSE(kept.isNull());
    EXPECT_TRUE(kept->isVisible());
    EXPECT_TRUE(kept->close()) << "closed as usual afterwards";
}

// The real libtavrin.so and the office, the desktop without an application for anything: a
// workbook left open for the user ("工程列表选择到报表") and the one-click folder
// ("所有数据输出成功!是否查看?" answered 确定) are saved, the user is told the desktop could not show them,
// and the main window stays as it was.
TEST_F(DesktopHandOverTest, WhatTheDesktopCannotShowIsSaidAndTheMainWindowStays) {
    standInXdgOpen(3);
    resetDesignState();
    lumvex::testing::OneCategoryRun made;
    ASSERT_TRUE(lumvex::testing::makeOneCategoryRun(std::getenv("LUMVEX_RUN_DIR"), scratch.path, made));
    const std::string &run = made.run, &data = made.data, &reports = made.reports;
    ASSERT_TRUE(lumvex::testing::writeDesignPair(
        data + "/A/外窗", tavrin::testing::makeDesign("C1", 3, 1, 2, 1260.9, 1450, 2)));

    MainWindow window(run);
    window.loadProjects({{"A", {"外窗"}}}, nullptr);
    window.tree().setCurrentItem(window.tree().topLevelItem(0)->child(0));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, platform::testing::kWindowWaitMs));
    window.tabs().setCurrentIndex(0);
    QtDesignList* list = window.findCategoryList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(0)).center());

    // Tavrin's message boxes are read and answered as the user would: 确定 to every question.
    std::vector<std::string> boxes;
    QTimer answerer;
    answerer.setInterval(20);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        boxes.push_back(platform::fromQString(box->text()));
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
        else
            box->close();
    });
    const std::string oneClick = reports + "/A-外窗(工艺单)";
    const struct {
        const char* item;
        std::string shown;  // what was saved and handed to the desktop
        const char* said;
    } cases[] = {
        {"工程列表选择到报表", reports + "/外窗.xls", "没有能打开它的程序"},
        {"工程列表选择建立", oneClick, "打不开这个文件夹"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        boxes.clear();
        QAction* action = platform::testing::findAction(window.menuBar()->actions(), c.item);
        ASSERT_NE(action, nullptr);
        answerer.start();
        action->trigger();
        // The one-click reports end in the optimisation settings, confirmed with "确 定".
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == platform::toQString("型材优化预览及修改"))
                for (auto* button : w->findChildren<QPushButton*>())
                    if (button->text() == platform::toQString("确 定"))
                        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        answerer.stop();

        EXPECT_TRUE(fs::exists(c.shown));
        EXPECT_EQ(handedArguments(), fs::toOsPath(c.shown).string() + "\n");
        ASSERT_FALSE(boxes.empty());
        EXPECT_NE(boxes.back().find("报表已保存:" + c.shown), std::string::npos) << boxes.back();
        EXPECT_NE(boxes.back().find(c.said), std::string::npos) << boxes.back();
        QApplication::processEvents();
        EXPECT_FALSE(window.isMinimized());
        EXPECT_TRUE(window.isVisible());
    }
    resetDesignState();
}

}  // namespace
