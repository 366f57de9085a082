// The editor commands of the main window's menus against the real Pelmor, Venlow and Nolvek: each
// library's own modal window opens, is closed by a timer, and the call returns.
//
// The program runs alone in its own folder, so the binding finds no library beside it and takes the
// built ones from the library search path (the build's run directory, set by the test's environment).
// The libraries read their files beside the running program: fresh copies of the shipped database
// and INI files are put there for each test and removed afterwards; the data and report folders of
// szwj.ini are temporary ones.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "common/ini.h"
#include "lumvex/app/main_window.h"
#include "lumvex/model/design_state.h"
#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_widgets.h"

using namespace lumvex;
namespace fs = common::fs;

namespace {

std::vector<std::string> items(const SystemCombo& combo) {
    std::vector<std::string> out;
    for (int i = 0; i < combo.itemCount(); ++i) out.push_back(combo.itemText(i));
    return out;
}

// Closes every modal window as soon as it is up, noting its title and grabbing it first; `onShown`
// runs while the window is up. A watchdog fails the test and hides what is still open after a
// while, so nothing ever waits for a user who is not there.
class ModalCloser {
  public:
    ModalCloser() {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible() || modal == handled_) return;
            handled_ = modal;
            titles.push_back(platform::fromQString(modal->windowTitle()));
            if (onShown) onShown();
            EXPECT_TRUE(platform::testing::saveShot(*modal, shotName.c_str()));
            modal->close();
        });
        watchdog_.setSingleShot(true);
        QObject::connect(&watchdog_, &QTimer::timeout, [] {
            ADD_FAILURE() << "a modal window did not close";
            for (int i = 0; i < 10; ++i)
                if (QWidget* modal = QApplication::activeModalWidget()) modal->hide();
        });
    }
    // Runs `call` (which shows modal windows and returns when they are closed) under the closer.
    template <typename Call>
    void run(const std::string& name, Call call) {
        titles.clear();
        shotName = name;
        poll_.start(10);
        watchdog_.start(30000);
        call();
        watchdog_.stop();
        poll_.stop();
    }

    std::vector<std::string> titles;
    std::function<void()> onShown;
    std::string shotName;

  private:
    QTimer poll_, watchdog_;
    QPointer<QWidget> handled_;  // closed once; a window that stays open is left to the watchdog
};

class RealLibrariesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::testing::testApplication();
        resetDesignState();
        const char* shipped = std::getenv("LUMVEX_RUN_DIR");
        ASSERT_NE(shipped, nullptr);
        const char* searchPath = std::getenv("LD_LIBRARY_PATH");
        ASSERT_TRUE(searchPath != nullptr && std::string(searchPath).find(shipped) != std::string::npos)
            << "the run directory " << shipped << " must be on LD_LIBRARY_PATH";
        here = fs::runDirectory();
        for (const std::string& file : fs::listFiles(here))
            ASSERT_EQ(file.find(".so"), std::string::npos) << here << " must hold no library";

        fs::deleteFolder(here + "/MCData");
        ASSERT_TRUE(fs::copyFolder(std::string(shipped) + "/MCData", here + "/MCData"));
        for (const char* ini : {"szwj.ini", "Yybw.ini"})
            ASSERT_TRUE(fs::copyFile(std::string(shipped) + "/" + ini, here + "/" + ini));
        folders = fs::temporaryFileName();
        fs::deleteFile(folders);
        ASSERT_TRUE(fs::createFolderPath(folders + "/门窗数据/"));
        ASSERT_TRUE(fs::createFolderPath(folders + "/工程文件/"));
        ASSERT_TRUE(common::iniWrite(here + "/szwj.ini", "mlsz", "data", folders + "/门窗数据"));
        ASSERT_TRUE(common::iniWrite(here + "/szwj.ini", "mlsz", "bgml", folders + "/工程文件"));
    }
    void TearDown() override {
        fs::deleteFolder(here + "/MCData");
        fs::deleteFile(here + "/szwj.ini");
        fs::deleteFile(here + "/Yybw.ini");
        fs::deleteFolder(folders);
        resetDesignState();
    }

    std::string here, folders;
};

TEST_F(RealLibrariesTest, EditorMenusOpenEachLibrarysWindowAndReturn) {
    MainWindow window(here);
    // The program's own boxes go to the stub; each library shows its boxes through its own Qt
    // service, where the closer would catch and count them.
    common::DialogStub dialogs;
    window.show();

    // What the database gives the combo boxes at start: "材料数据编辑" must bring it back.
    std::array<SystemCombo*, 4>& combos = window.systemCombos();
    std::vector<std::vector<std::string>> fromDatabase;
    for (SystemCombo* combo : combos) {
        fromDatabase.push_back(items(*combo));
        ASSERT_FALSE(fromDatabase.back().empty());
        combo->clearItems();
    }

    const struct {
        const char* item;
        const char* title;
        const char* shot;
    } commands[] = {
        {"材料数据编辑", "材料数据编辑窗口", "pelmor_material_editor"},
        {"门窗参数设置", "系统设置", "venlow_settings"},
        {"修改报表技术说明", "报表技术说明", "nolvek_tech_notes"},
    };
    ModalCloser closer;
    for (const auto& command : commands) {
        SCOPED_TRACE(command.shot);
        QAction* action = platform::testing::findAction(window.menuBar()->actions(), command.item);
        ASSERT_NE(action, nullptr);
        int emptyCombosWhileOpen = 0;
        closer.onShown = [&] {
            for (SystemCombo* combo : combos) emptyCombosWhileOpen += combo->itemCount() == 0;
        };
        closer.run(command.shot, [&] { action->trigger(); });
        // One window, the library's own, closed before the call returned.
        EXPECT_EQ(closer.titles, std::vector<std::string>{command.title});
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(window.isVisible());
        if (command.item == commands[0].item) {
            // Refilled only once the editor has closed, each on its first system.
            EXPECT_EQ(emptyCombosWhileOpen, 4);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(items(*combos[i]), fromDatabase[i]);
                EXPECT_EQ(combos[i]->currentIndex(), 0);
            }
            EXPECT_EQ(designState.casementWindowSystem, fromDatabase[0][0]);
            EXPECT_EQ(designState.slidingDoorSystem, fromDatabase[3][0]);
        }
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
