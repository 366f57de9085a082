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
#include "platform/office/office.h"
#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"
#include "tavrin/tests/fixtures.h"

extern char** environ;

using namespace lumvex;
namespace fs = common::fs;

namespace {

const char* const kChildMark = "LUMVEX_CLOSE_DURING_START_CHILD";
constexpr int kDesigns = 30;

template <class W>
W* shownWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<W*>(w); window != nullptr && window->isVisible()) return window;
    return nullptr;
}

QAction* menuAction(QMenuBar* bar, const char* menuTitle, const char* item) {
    for (QAction* top : bar->actions())
        if (top->menu() != nullptr && top->text() == platform::toQString(menuTitle))
            for (QAction* a : top->menu()->actions())
                if (a->text() == platform::toQString(item)) return a;
    return nullptr;
}

// A client of the X server of its own, as the window manager is: finds the progress window by its
// name, asks the main window to close as the window manager does (WM_DELETE_WINDOW), watches whether
// the main window is still shown and photographs the screen.
class Desktop {
  public:
    Desktop() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (!connected()) return;
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        protocols_ = atom("WM_PROTOCOLS");
        deleteWindow_ = atom("WM_DELETE_WINDOW");
        clientList_ = atom("_NET_CLIENT_LIST");
        name_ = atom("_NET_WM_NAME");
        utf8_ = atom("UTF8_STRING");
    }
    ~Desktop() { xcb_disconnect(connection_); }

    bool connected() const { return xcb_connection_has_error(connection_) == 0; }

    // The managed window named so (UTF-8), waited for up to `ms`; 0 when none came.
    xcb_window_t waitForWindow(const std::string& name, int ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            for (xcb_window_t w : property<xcb_window_t>(screen_->root, clientList_, XCB_ATOM_WINDOW))
                if (std::vector<char> n = property<char>(w, name_, utf8_);
                    std::string(n.begin(), n.end()) == name)
                    return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        return 0;
    }

    // The window manager's request to close the window; returns once the server has delivered it.
    void askToClose(xcb_window_t window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols_;
        message.data.data32[0] = deleteWindow_;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    // Whether the window is shown (mapped); false too once it is gone.
    bool shown(xcb_window_t window) {
        xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool mapped = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return mapped;
    }

    // The whole screen as the user sees it, into <dir>/<name>.png.
    void photograph(const std::string& dir, const std::string& name) {
        xcb_get_image_reply_t* reply =
            xcb_get_image_reply(connection_,
                                xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, 0, 0,
                                              screen_->width_in_pixels, screen_->height_in_pixels, ~0u),
                                nullptr);
        if (reply == nullptr) return;
        const int width = screen_->width_in_pixels, height = screen_->height_in_pixels;
        if (reply->depth == 24 && xcb_get_image_data_length(reply) >= width * height * 4) {
            QImage picture(xcb_get_image_data(reply), width, height, width * 4, QImage::Format_RGB32);
            picture.save(QString::fromStdString(dir + "/" + name + ".png"));
        }
        std::free(reply);
    }

  private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t a = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return a;
    }

    template <class T>
    std::vector<T> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        std::vector<T> values;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, name, type, 0, 4096), nullptr);
        if (reply != nullptr && reply->type == type) {
            const T* data = static_cast<const T*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / static_cast<int>(sizeof(T)));
        }
        std::free(reply);
        return values;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    xcb_atom_t protocols_ = 0, deleteWindow_ = 0, clientList_ = 0, name_ = 0, utf8_ = 0;
};

// The program in this process: returns only when it has ended; the test's expectations are its own.
TEST(CloseDuringStart, ProgramSide) {
    if (std::getenv(kChildMark) == nullptr) GTEST_SKIP() << "run by MainWindowClosedWhileTheOfficeStarts";
    QApplication& app = platform::testing::testApplication();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    common::DialogStub dialogs;
    std::vector<std::string> shown;
    platform::office::setDesktopOpener([&](const std::string& path) {
        shown.push_back(path);
        return true;
    });
    tavrin::testing::ScratchFolder scratch;
    lumvex::testing::OneCategoryRun made;
    ASSERT_TRUE(lumvex::testing::makeOneCategoryRun(std::getenv("LUMVEX_RUN_DIR"), scratch.path, made));
    for (int i = 1; i <= kDesigns; ++i)
        ASSERT_TRUE(lumvex::testing::writeDesignPair(
            made.category(),
            tavrin::testing::makeDesign("C" + std::to_string(i), 3, 1, 2, 1260.9 + i, 1450, 1 + i % 3)));
    // The office's start waits for this file (a seam of the office layer for tests).
    const std::string gate = fs::toOsPath(scratch.path).string() + "/office-may-start";
    setenv("LUMVEX_OFFICE_START_GATE", gate.c_str(), 1);

    startProgram(made.run);
    QPointer<ProjectPicker> picker = shownWindow<ProjectPicker>();
    ASSERT_FALSE(picker.isNull());
    QPointer<MainWindow> mainWindow;
    xcb_window_t mainId = 0;
    std::thread helper;
    bool progressFound = false, closedMidReport = false;
    QTimer::singleShot(0, [&] {
        picker->tree().topLevelItem(0)->setCheckState(0, Qt::Checked);
        QPushButton* ok = picker->findChild<QPushButton*>();
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
        mainWindow = shownWindow<MainWindow>();
        ASSERT_FALSE(mainWindow.isNull());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow, platform::testing::kWindowWaitMs));
        mainId = static_cast<xcb_window_t>(mainWindow->winId());
        // The category, then all its designs in the list, as the user picks them.
        QTreeWidget& tree = mainWindow->tree();
        QTreeWidgetItem* category = tree.topLevelItem(0)->child(0);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(category).center());
        mainWindow->tabs().setCurrentIndex(0);
        QtDesignList* list = mainWindow->findCategoryList();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->rowCount(), kDesigns);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->topLevelItem(0)).center());
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(list->selectedRows().size(), static_cast<size_t>(kDesigns));
        QAction* report = menuAction(mainWindow->menuBar(), "材料报表(&Y)", "工程列表选择到报表");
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
    // A program that does not end after its main window closed gives another code.
    QTimer::singleShot(180000, [] { QApplication::exit(3); });
    EXPECT_EQ(app.exec(), 0) << "the program did not end when its main window was closed";
    if (helper.joinable()) helper.join();
    unsetenv("LUMVEX_OFFICE_START_GATE");

    EXPECT_TRUE(progressFound) << "the report's progress window was not shown while the office started";
    EXPECT_TRUE(closedMidReport) << "the main window stayed while the report was written";
    // The report went on to its end: the workbook is written and handed to the desktop.
    EXPECT_TRUE(fs::isFile(made.reports + "/外窗.xls"));
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(dialogs.boxes.empty());
    platform::office::setDesktopOpener(nullptr);
}

// Office processes whose command line carries the pipe name of the given process.
int officesOf(pid_t pid) {
    const std::string mark = "lumvex_office_" + std::to_string(pid) + "_";
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "cmdline");
        std::string cmd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (cmd.find(mark) != std::string::npos) ++found;
    }
    return found;
}

// The program as a user runs it: a home and a runtime folder of its own.
TEST(CloseDuringStart, MainWindowClosedWhileTheOfficeStarts) {
    if (std::getenv(kChildMark) != nullptr) GTEST_SKIP();
    tavrin::testing::ScratchFolder user;
    const std::string folder = fs::toOsPath(user.path).string();
    const std::string home = folder + "/home", runtime = folder + "/runtime";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=CloseDuringStart.ProgramSide";
    std::vector<char*> argv{const_cast<char*>(self.c_str()), filter.data(), nullptr};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0)
            env.emplace_back(*e);
    env.push_back(std::string(kChildMark) + "=1");
    env.push_back("HOME=" + home);
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the program was ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the program's own expectations failed (its output is above)";
    EXPECT_EQ(officesOf(child), 0) << "an office of the program is still running";
}

}  // namespace
