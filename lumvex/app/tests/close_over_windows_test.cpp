// The main window closed from the desktop over a window that is still up: the box of a hand-over
// that failed late (said after 优化材料单's "保存为Word文档"), a right-click menu of the design list or
// the project tree, and the report notes (修改报表技术说明) of the real libnolvek.so. On the real
// platform (xcb) on a desktop of its own; the input goes through the window system, as a user's does.
// The program of the menus and of the notes runs in a child process, whose end the test sees.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/fs.h"
#include "lumvex/app/main_window.h"
#include "lumvex/app/project_picker.h"
#include "lumvex/app/start_up.h"
#include "lumvex/app/tests/design_pair.h"
#include "lumvex/app/tests/one_design_window.h"
#include "lumvex/app/tests/pinger.h"
#include "lumvex/app/tests/program_run.h"
#include "lumvex/app/tests/program_side.h"
#include "lumvex/model/design_state.h"
#include "platform/office/office.h"
#include "platform/program_ending.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_text.h"
#include "platform/qt_window_close.h"
#include "platform/testing/notes_template.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_typing.h"
#include "platform/testing/qt_widgets.h"
#include "tavrin/host.h"
#include "tavrin/plan_window.h"
#include "tavrin/tests/fixtures.h"

using namespace lumvex;
namespace fs = common::fs;

namespace {

const char* const kChildMark = "LUMVEX_CLOSE_OVER_WINDOWS_CHILD";

// A click through the window system at the widget's centre, on the window that holds it.
void clickThroughWindow(QWidget& widget, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* window = widget.window();
    QTest::mouseClick(window->windowHandle(), button, {}, widget.mapTo(window, widget.rect().center()));
}

// The OK of a box, clicked through the window system.
void clickOk(QMessageBox& box) {
    if (QAbstractButton* ok = box.button(QMessageBox::Ok)) clickThroughWindow(*ok);
}

xcb_window_t xId(QWidget& window) { return static_cast<xcb_window_t>(window.winId()); }

// ---- A late desktop failure during 优化材料单's Word save ----

// The first document handed to the desktop is held by its xdg-open until the test lets it end, then
// found to have no application; the later ones are shown at once.
class LateBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::testing::testApplication();
        platform::installQtDialogs();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        folder = fs::toOsPath(scratch.path).string();
        const std::string bin = scratch.path + "/bin";
        ASSERT_TRUE(fs::createFolder(bin));
        savedPath = std::getenv("PATH");
        setenv("PATH", (fs::toOsPath(bin).string() + ":" + savedPath).c_str(), 1);
        const std::string script = "#!/bin/sh\nif [ ! -e \"" + folder + "/first\" ]; then\n  : > \"" +
                                   folder + "/first\"\n  while [ ! -e \"" + folder +
                                   "/go\" ]; do sleep 0.05; done\n" + "  : > \"" + folder +
                                   "/late-ended\"\n  exit 3\nfi\nexit 0\n";
        ASSERT_TRUE(fs::writeWholeFile(bin + "/xdg-open", script));
        std::filesystem::permissions(fs::toOsPath(bin + "/xdg-open"), std::filesystem::perms::owner_all);
    }
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        platform::setSaveFileAnswer(nullptr);
        platform::office::setDocumentStepHook({});
        // The close marked the program as ending; nothing else in this process follows it.
        qApp->setProperty(platform::kProgramEndingProperty, false);
        resetDesignState();
    }

    tavrin::testing::ScratchFolder scratch;
    std::string folder, savedPath;
};

// The plans saved as a document twice; the first one's hand-over to the desktop fails only while the
// second save works with the office. The late box comes after the save and its question, takes the
// click sent through the window system, and the main window's close while it is up ends the program
// once it is answered.
TEST_F(LateBoxTest, ALateFailureDuringTheWordSaveIsSaidAfterItAndTheCloseEndsTheProgram) {
    lumvex::testing::OneCategoryRun made;
    ASSERT_TRUE(lumvex::testing::makeOneCategoryRun(std::getenv("LUMVEX_RUN_DIR"), scratch.path, made));
    ASSERT_TRUE(lumvex::testing::writeDesignPair(
        made.data + "/A/外窗", tavrin::testing::makeDesign("C1", 3, 1, 2, 1260.9, 1450, 2)));
    auto* window = new MainWindow(made.run);
    window->setAttribute(Qt::WA_DeleteOnClose);
    platform::closeEvenWhenBlocked(*window, [window] { return window->commandRunning(); });
    QPointer<MainWindow> program = window;
    ASSERT_TRUE(lumvex::testing::showWithTheOneDesignSelected(*window));
    const xcb_window_t mainId = xId(*window);

    const std::string doc = made.reports + "/下料单.doc";
    auto* plans = new tavrin::CuttingPlanWindow(
        {{"中梃", "ZT60", "第一页\r1 #方式\r", 0, 0, ""}, {"边框", "BK50", "第二页\r", 0, 0, ""}},
        made.run + "/szwj.ini");
    plans->show();
    plans->fillPlanSheets();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(plans, platform::testing::kWindowWaitMs));
    platform::setSaveFileAnswer(
        [&](const std::string&, const std::string&) -> std::optional<std::string> { return doc; });

    // The boxes in the order they came, and what the user did with the late one.
    const std::string question = "保存Word文档成功,是否打开此文档?";
    const std::string lateSaid =
        "报表已保存:" + doc + "\r\n但桌面没有能打开它的程序(xdg-open 没有打开它),请自行打开。";
    std::vector<std::string> said;
    bool lateDuringTheSave = false, mainWindowWent = false, clickTaken = false;
    int questions = 0;
    QPointer<QMessageBox> seen;
    QElapsedTimer shown;
    QTimer user;
    user.setInterval(50);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box->windowHandle() == nullptr || !box->windowHandle()->isExposed()) return;
        const std::string text = platform::fromQString(box->text());
        if (box != seen) {
            seen = box;
            shown.start();
            said.push_back(text);
            if (text == lateSaid) {
                // Within the save: its command still runs under the box, or the box came from one of
                // its waits, where the user's input is set aside. (Not the test's click as a whole:
                // after the command it runs the events that came meanwhile, and a box shown from
                // there comes after the save.)
                lateDuringTheSave = tavrin::commandRunning() || platform::inputSetAside();
                platform::testing::saveShot(*box, "late_box_after_the_word_save");
                // The main window's close from the desktop while the box is up.
                user.stop();
                lumvex::testing::Pinger desktop;
                if (desktop.connected()) desktop.askToClose(mainId);
                mainWindowWent = QTest::qWaitFor([&] { return program.isNull() || !program->isVisible(); },
                                                 platform::testing::kWindowWaitMs);
                user.start();
            }
        }
        if (shown.hasExpired(20000)) {
            // The clicks never reached it: closed for the test to go on, as no user could.
            box->done(QMessageBox::Cancel);
            return;
        }
        if (text == question) {
            // The first document goes to the desktop; the second stays.
            ++questions;
            QAbstractButton* answer = box->button(questions == 1 ? QMessageBox::Ok : QMessageBox::Cancel);
            if (answer != nullptr) clickThroughWindow(*answer);
            return;
        }
        clickOk(*box);
        if (text == lateSaid && box->isHidden()) clickTaken = true;
    });
    user.start();

    // The first save, its document handed to the desktop, taken as shown after the program's wait.
    clickThroughWindow(*plans->saveButton());
    ASSERT_TRUE(fs::isFile(doc));
    ASSERT_TRUE(fs::exists(scratch.path + "/first")) << "the document was not handed to the desktop";
    // The second save: as its office opens the document, the first hand-over ends finding no
    // application, and its end is seen while the save's calls wait on the office.
    platform::office::setDocumentStepHook([&](platform::office::DocumentStep step, const std::string&) {
        if (step != platform::office::DocumentStep::Save || fs::exists(scratch.path + "/go")) return;
        fs::writeWholeFile(scratch.path + "/go", "");
        for (int i = 0; i < 500 && !fs::exists(scratch.path + "/late-ended"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return plans->isVisible(); }, platform::testing::kWindowWaitMs));
    clickThroughWindow(*plans->saveButton());
    EXPECT_TRUE(fs::exists(scratch.path + "/late-ended")) << "the first hand-over never ended";
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.isNull(); }, platform::testing::kWindowWaitMs))
        << "the main window stayed after its close and the late box's answer";
    user.stop();

    EXPECT_EQ(said, (std::vector<std::string>{question, question, lateSaid}))
        << "the late failure was not said once, after the save and its question";
    EXPECT_FALSE(lateDuringTheSave) << "said within the save, where the user's input is set aside";
    EXPECT_TRUE(clickTaken) << "the late box did not take the click sent through the window system";
    EXPECT_TRUE(mainWindowWent) << "the main window's close was not taken while the late box was up";
    if (plans != nullptr) plans->close();
}

// ---- The program in a child process: a menu, or the report notes, open at the close ----

// What stays open when the main window is closed.
enum class OpenAtTheClose { ListMenu, TreeMenu, Notes };

struct ChildCase {
    OpenAtTheClose open;
    const char* name;
};
const ChildCase kChildCases[] = {{OpenAtTheClose::ListMenu, "ListMenu"},
                                 {OpenAtTheClose::TreeMenu, "TreeMenu"},
                                 {OpenAtTheClose::Notes, "Notes"}};

// Rows 18 to 21 of column A of the notes' template, read back through CSV by the program's office.
std::vector<std::string> notesInTemplate(const std::string& templatePath, const std::string& scratch) {
    return platform::testing::notesInTemplate(platform::office::sharedOffice(), templatePath, scratch);
}

// The program opens its project, then opens the case's window and closes the main window from the
// desktop over it; for the notes, the user then types them and confirms. Returns only once the
// program has ended; its expectations are its own.
TEST(CloseOverWindowsProgram, Side) {
    const char* which = std::getenv(kChildMark);
    if (which == nullptr) GTEST_SKIP() << "run by Open/CloseOverWindows.TheProgramEnds";
    OpenAtTheClose open = OpenAtTheClose::ListMenu;
    for (const ChildCase& c : kChildCases)
        if (std::string(which) == c.name) open = c.open;
    QApplication& app = platform::testing::testApplication();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    lumvex::testing::ProgramRun program;
    ASSERT_TRUE(program.ready);
    ASSERT_TRUE(lumvex::testing::writeDesignPair(
        program.made.data + "/A/外窗", tavrin::testing::makeDesign("C1", 3, 1, 2, 1260.9, 1450, 2)));

    startProgram(program.made.run);
    QPointer<ProjectPicker> picker = platform::testing::shownWindow<ProjectPicker>();
    ASSERT_FALSE(picker.isNull());
    QPointer<MainWindow> window;
    bool closedOver = false, mainWindowWent = false, notesConfirmed = false;
    std::vector<std::string> notesSaid;
    const std::vector<QString> notes{platform::toQString("铝型材表面不得划伤"),
                                     QStringLiteral("Glass 5+9A+5")};

    // Closes the main window from the desktop and waits for it to go from the screen.
    const auto closeMainWindow = [&] {
        lumvex::testing::Pinger desktop;
        if (desktop.connected()) desktop.askToClose(xId(*window));
        mainWindowWent = QTest::qWaitFor([&] { return window.isNull() || !window->isVisible(); },
                                         platform::testing::kWindowWaitMs);
        closedOver = true;
    };

    // The user: at each look, the window in front.
    QTimer user;
    user.setInterval(50);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (open != OpenAtTheClose::Notes) {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr || closedOver || !menu->isVisible()) return;
            user.stop();
            platform::testing::saveShot(
                *menu, open == OpenAtTheClose::ListMenu ? "close_over_list_menu" : "close_over_tree_menu");
            closeMainWindow();
            return;
        }
        QWidget* front = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(front)) {
            if (box->windowHandle() == nullptr || !box->windowHandle()->isExposed()) return;
            notesSaid.push_back(platform::fromQString(box->text()));
            platform::testing::saveShot(*box, "notes_saved_after_the_close");
            clickOk(*box);
            return;
        }
        if (front == nullptr || platform::fromQString(front->windowTitle()) != "报表技术说明" || closedOver)
            return;
        if (front->windowHandle() == nullptr || !front->windowHandle()->isExposed()) return;
        user.stop();
        closeMainWindow();
        // The notes, typed after the close, and confirmed.
        QList<QLineEdit*> edits = front->findChildren<QLineEdit*>();
        for (size_t i = 0; i < notes.size() && i < static_cast<size_t>(edits.size()); ++i) {
            clickThroughWindow(*edits[static_cast<int>(i)]);
            platform::testing::typeText(edits[static_cast<int>(i)], notes[i]);
        }
        platform::testing::saveShot(*front, "notes_typed_after_the_close");
        QPushButton* ok = nullptr;
        for (QPushButton* b : front->findChildren<QPushButton*>())
            if (platform::fromQString(b->text()) == "确 定") ok = b;
        ASSERT_NE(ok, nullptr);
        user.start();  // answers the boxes of the save
        notesConfirmed = true;
        clickThroughWindow(*ok);
    });

    QTimer::singleShot(0, [&] {
        window = lumvex::testing::openFirstProject(*picker);
        ASSERT_FALSE(window.isNull());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, platform::testing::kWindowWaitMs));
        user.start();
        switch (open) {
            case OpenAtTheClose::ListMenu: {
                QtDesignList* list = lumvex::testing::pickFirstDesign(*window);
                ASSERT_NE(list, nullptr);
                QWidget* viewport = list->viewport();
                // The menu opens on the press, and runs until the close ends it.
                QTest::mousePress(
                    window->windowHandle(), Qt::RightButton, {},
                    viewport->mapTo(window, list->visualItemRect(list->topLevelItem(0)).center()));
                break;
            }
            case OpenAtTheClose::TreeMenu: {
                QTreeWidget& tree = window->tree();
                const QPoint at =
                    tree.viewport()->mapTo(window, tree.visualItemRect(tree.topLevelItem(0)).center());
                QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
                QTest::mousePress(window->windowHandle(), Qt::RightButton, {}, at);
                break;
            }
            case OpenAtTheClose::Notes: {
                QAction* notesAction =
                    platform::testing::findAction(window->findChildren<QAction*>(), "修改报表技术说明");
                ASSERT_NE(notesAction, nullptr);
                notesAction->trigger();
                break;
            }
        }
    });
    // A program that does not end after its main window closed gives another code.
    QTimer::singleShot(180000, [] { QApplication::exit(3); });
    EXPECT_EQ(app.exec(), 0) << "the program did not end within 3 minutes";
    user.stop();
    EXPECT_TRUE(closedOver) << "the window to close over never came";
    EXPECT_TRUE(mainWindowWent) << "the main window's close was not taken";
    if (open != OpenAtTheClose::Notes) return;
    EXPECT_TRUE(notesConfirmed);
    EXPECT_EQ(notesSaid, std::vector<std::string>{"修改技术说明成功!"});
    EXPECT_EQ(notesInTemplate(fs::joinPath(fs::runDirectory(), "MCData/BZTK.xls"), program.scratch.path),
              (std::vector<std::string>{(QString::fromUtf16(u"1、") + notes[0]).toStdString(),
                                        (QString::fromUtf16(u"2、") + notes[1]).toStdString(),
                                        QString::fromUtf16(u"3、").toStdString(),
                                        QString::fromUtf16(u"4、").toStdString()}))
        << "the notes typed after the close were not saved";
}

class CloseOverWindows : public ::testing::TestWithParam<size_t> {};

// The main window closed over each window: the program ends by itself with exit code 0.
TEST_P(CloseOverWindows, TheProgramEnds) {
    if (std::getenv(kChildMark) != nullptr) GTEST_SKIP();
    const ChildCase& c = kChildCases[GetParam()];
    // The notes' template beside the program, as the program finds it: a copy of the shipped one
    // (only this case's entry touches it).
    const std::string mcData = fs::joinPath(fs::runDirectory(), "MCData");
    if (c.open == OpenAtTheClose::Notes) {
        std::filesystem::remove_all(fs::toOsPath(mcData));
        ASSERT_TRUE(fs::createFolder(mcData));
        ASSERT_TRUE(fs::copyFile(std::string(std::getenv("LUMVEX_RUN_DIR")) + "/MCData/BZTK.xls",
                                 mcData + "/BZTK.xls"));
    }
    const lumvex::testing::ChildEnd end = lumvex::testing::runProgramSide(
        "CloseOverWindowsProgram.Side", {std::string(kChildMark) + "=" + c.name});
    if (c.open == OpenAtTheClose::Notes) std::filesystem::remove_all(fs::toOsPath(mcData));
    lumvex::testing::expectEndedWell(end);
}

INSTANTIATE_TEST_SUITE_P(Open, CloseOverWindows, ::testing::Range<size_t>(0, std::size(kChildCases)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(kChildCases[info.param].name);
                         });

}  // namespace
