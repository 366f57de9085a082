// Files and folders handed to the desktop on the real platform (xcb under Xvfb): xdg-open takes the
// path as one argument and its exit code says whether the desktop showed it. A stand-in xdg-open
// first in PATH answers as the real one does when the desktop has no application (exit code 3).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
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
#include "lumvex/editor/design_file.h"
#include "lumvex/model/design_state.h"
#include "platform/office/office.h"
#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"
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

// "工程列表选择到报表" with the real libtavrin.so and the office: the workbook is saved, the desktop
// cannot show it, the user is told so, and the main window stays as it was.
TEST_F(DesktopHandOverTest, AWorkbookTheDesktopCannotShowIsSaidAndTheMainWindowStays) {
    standInXdgOpen(3);
    resetDesignState();
    const std::string shipped = std::getenv("LUMVEX_RUN_DIR");
    const std::string run = scratch.path + "/run";
    const std::string data = run + "/门窗数据";
    const std::string reports = run + "/工程文件";
    ASSERT_TRUE(fs::createFolderPath(data + "/A/外窗/DATA/"));
    ASSERT_TRUE(fs::createFolderPath(reports + "/"));
    ASSERT_TRUE(fs::copyFolder(shipped + "/MCData", run + "/MCData"));
    ASSERT_TRUE(fs::copyFile(shipped + "/szwj.ini", run + "/szwj.ini"));
    ASSERT_TRUE(common::iniWrite(run + "/szwj.ini", "mlsz", "data", data));
    ASSERT_TRUE(common::iniWrite(run + "/szwj.ini", "mlsz", "bgml", reports));
    DesignFileHeader header;
    header.code = "C1";
    header.width = 1260.9;
    header.height = 1450;
    header.quantity = 2;
    ASSERT_TRUE(fs::writeWholeFile(data + "/A/外窗/C1", writeDesignFile(header, {}, {})));
    ASSERT_TRUE(fs::writeWholeFile(
        data + "/A/外窗/DATA/C1",
        common::writeMaterialDataFile(tavrin::testing::makeDesign("C1", 3, 1, 2, 1260.9, 1450, 2))));

    MainWindow window(run);
    window.loadProjects({{"A", {"外窗"}}}, nullptr);
    window.tree().setCurrentItem(window.tree().topLevelItem(0)->child(0));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.tabs().setCurrentIndex(0);
    QtDesignList* list = window.findCategoryList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());

    // Tavrin's message boxes are read and closed as the user would.
    std::vector<std::string> boxes;
    QTimer answerer;
    answerer.setInterval(20);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes.push_back(platform::fromQString(box->text()));
            box->close();
        }
    });
    answerer.start();
    QAction* action = nullptr;
    for (QAction* top : window.menuBar()->actions())
        if (top->menu() != nullptr)
            for (QAction* a : top->menu()->actions())
                if (a->text() == platform::toQString("工程列表选择到报表")) action = a;
    ASSERT_NE(action, nullptr);
    action->trigger();
    answerer.stop();

    const std::string workbook = reports + "/外窗.xls";
    EXPECT_TRUE(fs::isFile(workbook));
    EXPECT_EQ(handedArguments(), fs::toOsPath(workbook).string() + "\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("报表已保存:" + workbook), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("没有能打开它的程序"), std::string::npos) << boxes[0];
    QApplication::processEvents();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    resetDesignState();
}

}  // namespace
