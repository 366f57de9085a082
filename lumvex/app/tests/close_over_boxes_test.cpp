// The main window closed from the desktop while a box of its own actions is up: the input boxes of
// 新建门窗工程 and 新建门窗类别 (from the menu and from a double click on a project), the questions of
// 删除门窗工程 and 删除门窗类别 (from the menu and from the tree's right-click menu), 关于's 作者说明,
// the picker of 重新加载门窗工程, the question of a save over a design of the same code, the boxes of a
// copy and of an opening that fail, the dimension box of the drawing and the refusal of a bar's
// right-click menu. On the real platform (xcb) on a desktop of its own, the program in a child
// process: the box is opened as a user opens it, the close comes from the desktop, the box is
// answered through the window system, and the program ends with what the answer does done, or not
// done when the answer says no.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <cstdlib>
#include <string>

#include "common/fs.h"
#include "lumvex/app/main_window.h"
#include "lumvex/app/project_picker.h"
#include "lumvex/app/start_up.h"
#include "lumvex/app/tests/design_pair.h"
#include "lumvex/app/tests/pinger.h"
#include "lumvex/app/tests/program_run.h"
#include "lumvex/app/tests/program_side.h"
#include "lumvex/editor/design_file.h"
#include "lumvex/editor/editor_window.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_text.h"
#include "platform/testing/qt_menus.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_typing.h"
#include "platform/testing/qt_widgets.h"
#include "tavrin/tests/fixtures.h"

using namespace lumvex;
namespace fs = common::fs;

namespace {

const char* const kChildMark = "LUMVEX_CLOSE_OVER_BOXES_CHILD";

// ---- The user's hand: every press goes to the window that holds the widget, through the window
// system, as the user's mouse and keys do.

void clickAt(QWidget& widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* window = widget.window();
    QTest::mouseMove(window->windowHandle(), widget.mapTo(window, at));
    QTest::mouseClick(window->windowHandle(), button, {}, widget.mapTo(window, at));
}

void doubleClickAt(QWidget& widget, QPoint at) {
    QWidget* window = widget.window();
    QTest::mouseMove(window->windowHandle(), widget.mapTo(window, at));
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, widget.mapTo(window, at));
}

// Where the right button was pressed to open a right-click menu (the menu then runs its own loop from
// the press): the window, and the point in it; no window once it was let go.
struct RightPress {
    QPointer<QWindow> window;
    QPoint at;
};
RightPress rightPress;

// Set while a case's way chooses from a menu itself: the user's look then leaves that menu alone,
// and chooses the case's item only from the menu the way ends on.
bool wayIsChoosing = false;

void pressRightAt(QWidget& widget, QPoint at) {
    QWidget* window = widget.window();
    rightPress = {window->windowHandle(), widget.mapTo(window, at)};
    QTest::mouseMove(rightPress.window, rightPress.at);
    QTest::mousePress(rightPress.window, Qt::RightButton, {}, rightPress.at);
}

// The right button let go where it was pressed, as the user's finger leaves it: the menu it opened
// stays, nothing chosen.
void releaseRight() {
    if (rightPress.window.isNull()) return;
    QTest::mouseRelease(rightPress.window, Qt::RightButton, {}, rightPress.at);
    rightPress.window = nullptr;
}

// A project of the main window's tree, or one of its categories.
QTreeWidgetItem* treeItem(MainWindow& window, const char* project, const char* category = nullptr) {
    QTreeWidget& tree = window.tree();
    for (int p = 0; p < tree.topLevelItemCount(); ++p) {
        QTreeWidgetItem* item = tree.topLevelItem(p);
        if (itemText(item) != project) continue;
        if (category == nullptr) return item;
        for (int c = 0; c < item->childCount(); ++c)
            if (itemText(item->child(c)) == category) return item->child(c);
    }
    return nullptr;
}

QPoint itemCentre(QTreeWidget& tree, QTreeWidgetItem* item) { return tree.visualItemRect(item).center(); }

void clickTreeItem(MainWindow& window, QTreeWidgetItem* item) {
    if (item != nullptr) clickAt(*window.tree().viewport(), itemCentre(window.tree(), item));
}

// Opens a menu of the menu bar with a click on its title; the item is chosen once it is shown.
void openMenuBarMenu(MainWindow& window, const char* title) {
    QMenuBar* bar = window.menuBar();
    for (QAction* action : bar->actions())
        if (action->text() == platform::toQString(title)) clickAt(*bar, bar->actionGeometry(action).center());
}

// The category A/外窗 opened from the tree and its one design picked in its list.
QtDesignList* pickTheDesign(MainWindow& window) {
    clickTreeItem(window, treeItem(window, "A", "外窗"));
    QtDesignList* list = window.findCategoryList();
    if (list == nullptr || list->rowCount() != 1) return nullptr;
    clickAt(*list->viewport(), list->visualItemRect(list->topLevelItem(0)).center());
    return list;
}

// A window frame drawn on the canvas with toolbar 1's frame button and two clicks, as the user draws
// it over the picked design (whose code C1 the design information then shows).
void drawAFrame(MainWindow& window) {
    if (pickTheDesign(window) == nullptr) return;
    QToolButton* frames = window.editorControls().toolButton(1);
    clickAt(*frames, QPoint(8, frames->height() / 2));
    CanvasWidget* canvas = window.editorControls().canvasWidget();
    const QSize size = canvas->size();
    clickAt(*canvas, QPoint(size.width() / 5, size.height() / 5));
    clickAt(*canvas, QPoint(size.width() * 3 / 5, size.height() * 3 / 5));
}

// ---- The cases

// How the user answers the box.
enum class Answer {
    TypeAndReturn,  // types `typed` over the input box's text, then Return
    TypeAndOk,      // types `typed`, then clicks the OK button
    Ok,             // clicks OK (确定)
    Cancel,         // clicks Cancel (取消)
    Escape,         // presses Escape
};

struct BoxCase {
    const char* name;
    // The user's way to the box in the main window, which shows the project A with its category 外窗
    // and the category's one design C1.
    void (*open)(MainWindow& window, const lumvex::testing::OneCategoryRun& made);
    // An item then chosen from the menu that the way opened (GBK), or nullptr.
    const char* item;
    // The box: its window title, and the beginning of its text for a message box (GBK).
    const char* title;
    const char* text;
    Answer answer;
    const char* typed;  // GBK
    // What the answer did (or did not) as the program left it; empty when it is as it should be.
    std::string (*after)(const lumvex::testing::OneCategoryRun& made);
};

std::string folderThere(const std::string& folder, bool there) {
    return fs::isFolder(folder) == there ? std::string()
                                         : folder + (there ? " was not made" : " is still there");
}

// Whether the design C1 of the category reads back with that many elements.
std::string designHolds(const lumvex::testing::OneCategoryRun& made, size_t elements) {
    std::string bytes;
    DesignFile file;
    if (!fs::readWholeFile(made.category() + "/C1", bytes) || !readDesignFile(bytes, file))
        return "C1 cannot be read back";
    return file.elements.size() == elements ? std::string()
                                            : "C1 holds " + std::to_string(file.elements.size()) +
                                                  " elements, not " + std::to_string(elements);
}

const BoxCase kBoxCases[] = {
    {"FileNewProject", [](MainWindow& w, const auto&) { openMenuBarMenu(w, "文件(&F)"); }, "新建门窗工程(&N)",
     "新建门窗工程", nullptr, Answer::TypeAndReturn, "新工程",
     [](const auto& made) { return folderThere(made.data + "/新工程", true); }},
    {"FileNewCategory",
     [](MainWindow& w, const auto&) {
         clickTreeItem(w, treeItem(w, "A"));
         openMenuBarMenu(w, "文件(&F)");
     },
     "新建门窗类别(&M)", "新建门窗类别", nullptr, Answer::TypeAndOk, "内门",
     [](const auto& made) { return folderThere(made.data + "/A/内门/DATA", true); }},
    {"FileDeleteProject",
     [](MainWindow& w, const auto&) {
         clickTreeItem(w, treeItem(w, "A"));
         openMenuBarMenu(w, "文件(&F)");
     },
     "删除门窗工程(&S)", "提示信息:", "如果删除门窗工程", Answer::Ok, nullptr,
     [](const auto& made) { return folderThere(made.data + "/A", false); }},
    {"FileDeleteCategoryCancelled",
     [](MainWindow& w, const auto&) {
         clickTreeItem(w, treeItem(w, "A", "外窗"));
         openMenuBarMenu(w, "文件(&F)");
     },
     "删除门窗类别(&L)", "提示信息:", "此分类门窗数据将彻底清除", Answer::Cancel, nullptr,
     [](const auto& made) {
         return fs::isFile(made.category() + "/C1") ? std::string() : "the cancelled deletion removed C1";
     }},
    {"FileReload", [](MainWindow& w, const auto&) { openMenuBarMenu(w, "文件(&F)"); }, "重新加载门窗工程(&J)",
     "确定需要载入的数据....", nullptr, Answer::Ok, nullptr,
     // Nothing is loaded into the window that went (the test sees it never shown again), nothing
     // touched.
     [](const auto& made) { return folderThere(made.category(), true); }},
    {"AboutAuthor", [](MainWindow& w, const auto&) { openMenuBarMenu(w, "关于(&H)"); }, "作者说明",
     "关于窗口", nullptr, Answer::Ok, nullptr, [](const auto&) { return std::string(); }},
    {"TreeMenuDeleteCategory",
     [](MainWindow& w, const auto&) {
         QTreeWidgetItem* category = treeItem(w, "A", "外窗");
         clickTreeItem(w, category);
         // The menu opens on the press and runs its own loop until an item is chosen.
         pressRightAt(*w.tree().viewport(), itemCentre(w.tree(), category));
     },
     "删除门窗类别", "提示信息:", "此分类门窗数据将彻底清除", Answer::Ok, nullptr,
     [](const auto& made) { return folderThere(made.category(), false); }},
    {"TreeDoubleClickNewCategoryCancelled",
     [](MainWindow& w, const auto&) {
         doubleClickAt(*w.tree().viewport(), itemCentre(w.tree(), treeItem(w, "A")));
     },
     nullptr, "新建门窗类别", nullptr, Answer::Escape, nullptr,
     [](const auto& made) {
         return fs::listFolders(made.data + "/A") == std::vector<std::string>{"外窗"}
                    ? std::string()
                    : "the cancelled input made a category";
     }},
    {"ListMenuCopyFails",
     [](MainWindow& w, const auto& made) {
         QtDesignList* list = pickTheDesign(w);
         if (list == nullptr) return;
         // The design's material file went meanwhile: the copy cannot be made whole.
         fs::deleteFile(made.category() + "/DATA/C1");
         pressRightAt(*list->viewport(), list->visualItemRect(list->topLevelItem(0)).center());
     },
     "复制门窗", "绘图消息：", "门窗C1复制失败", Answer::Ok, nullptr,
     [](const auto& made) {
         return fs::exists(made.category() + "/C1(副本)") || fs::exists(made.category() + "/DATA/C1(副本)")
                    ? "a half copy was left"
                    : std::string();
     }},
    {"ListOpenDamagedDesign",
     [](MainWindow& w, const auto& made) {
         QtDesignList* list = pickTheDesign(w);
         if (list == nullptr) return;
         fs::writeWholeFile(made.category() + "/C1", "not a design");
         doubleClickAt(*list->viewport(), list->visualItemRect(list->topLevelItem(0)).center());
     },
     nullptr, "绘图消息：", "门窗文件已损坏,无法打开", Answer::Ok, nullptr,
     [](const auto& made) {
         std::string bytes;
         return fs::readWholeFile(made.category() + "/C1", bytes) && bytes == "not a design"
                    ? std::string()
                    : "the damaged file was changed";
     }},
    {"SaveOverTheSameCode",
     [](MainWindow& w, const auto&) {
         drawAFrame(w);
         QToolBar& bar = w.toolBar2();
         if (QWidget* save = bar.widgetForAction(bar.actions().at(0))) clickAt(*save, save->rect().center());
     },
     nullptr, "绘图消息：", "保存时发现有重复的窗号", Answer::Ok, nullptr,
     // The design as saved after the close: the frame drawn, four bars.
     [](const auto& made) { return designHolds(made, 4); }},
    {"CanvasDimension",
     [](MainWindow& w, const auto&) {
         drawAFrame(w);
         if (w.editor().dimensionBoxes.empty()) return;
         const CanvasQuad& text = w.editor().dimensionBoxes.front().textBox;
         const QPoint at(static_cast<int>((text.corner1.x + text.corner4.x) / 2),
                         static_cast<int>((text.corner1.y + text.corner4.y) / 2));
         clickAt(*w.editorControls().canvasWidget(), at);
     },
     nullptr, "绘图消息:", nullptr, Answer::TypeAndReturn, "1500",
     // The typed size went into the drawing, which was never saved: the program's end saves no
     // drawing, and C1 is as it was.
     [](const auto& made) { return designHolds(made, 0); }},
    {"CanvasMenuBarThroughTwice",
     [](MainWindow& w, const auto&) {
         drawAFrame(w);
         // A bar across the frame's middle with toolbar 1's bar button, picked with a click on it
         // and made through-length from its right-click menu; then its menu opened again.
         QToolButton* bars = w.editorControls().toolButton(2);
         clickAt(*bars, QPoint(8, bars->height() / 2));
         CanvasWidget* canvas = w.editorControls().canvasWidget();
         const QPoint middle(canvas->width() * 2 / 5, canvas->height() * 2 / 5);
         clickAt(*canvas, middle);
         for (const int along : {20, 40}) {
             // The pointer along the bar picks it.
             const QPoint onTheBar = middle + QPoint(0, along);
             clickAt(*canvas, onTheBar);
             pressRightAt(*canvas, onTheBar);
             if (along == 40) break;  // the case's item is chosen from this one
             // This menu's item is chosen here: waiting for the menu, the user's look must not.
             wayIsChoosing = true;
             auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
             releaseRight();
             if (menu == nullptr || !platform::testing::waitForMenuShown(menu)) return;
             QAction* through = platform::testing::findAction(menu->actions(), "设置杆件为通长(&T)");
             if (through != nullptr) clickAt(*menu, menu->actionGeometry(through).center());
             wayIsChoosing = false;
         }
     },
     "设置杆件为通长(&T)", "绘图消息：", "你选的杆件已经通长", Answer::Ok, nullptr,
     [](const auto& made) { return designHolds(made, 0); }},
};

const BoxCase& caseNamed(const std::string& name) {
    for (const BoxCase& c : kBoxCases)
        if (name == c.name) return c;
    return kBoxCases[0];
}

// Whether the window in front is the case's box, shown.
bool isTheBox(const BoxCase& c, QWidget* front) {
    if (front == nullptr || front->windowHandle() == nullptr || !front->windowHandle()->isExposed())
        return false;
    if (platform::fromQString(front->windowTitle()) != c.title) return false;
    if (c.text == nullptr) return true;
    auto* box = qobject_cast<QMessageBox*>(front);
    return box != nullptr && platform::fromQString(box->text()).rfind(c.text, 0) == 0;
}

// Sees whether the window it watches is shown.
class ShowWatch : public QObject {
  public:
    bool shown = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) shown = true;
        return false;
    }
};

// The window's title and, for a message box, its text (UTF-8), as a failure names them.
std::string shownText(QWidget& window) {
    std::string text = window.windowTitle().toStdString();
    if (auto* box = qobject_cast<QMessageBox*>(&window)) text += " \"" + box->text().toStdString() + "\"";
    return text;
}

// The box answered as the case says, through the window system.
void answerTheBox(const BoxCase& c, QWidget& box) {
    QWindow* handle = box.windowHandle();
    const auto clickButton = [&](QAbstractButton* button) {
        if (button != nullptr) clickAt(*button, button->rect().center());
    };
    if (c.answer == Answer::TypeAndReturn || c.answer == Answer::TypeAndOk) {
        QLineEdit* edit = box.findChild<QLineEdit*>();
        if (edit == nullptr) return;
        clickAt(*edit, edit->rect().center());
        QTest::keyClick(handle, Qt::Key_A, Qt::ControlModifier);
        platform::testing::typeText(edit, platform::toQString(c.typed));
    }
    if (c.answer == Answer::TypeAndReturn) return QTest::keyClick(handle, Qt::Key_Return);
    if (c.answer == Answer::Escape) return QTest::keyClick(handle, Qt::Key_Escape);
    const bool ok = c.answer != Answer::Cancel;
    if (auto* message = qobject_cast<QMessageBox*>(&box))
        return clickButton(message->button(ok ? QMessageBox::Ok : QMessageBox::Cancel));
    if (auto* buttons = box.findChild<QDialogButtonBox*>())
        return clickButton(buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel));
    // A dialog of its own (关于窗口, the picker): its one button.
    clickButton(box.findChild<QPushButton*>());
}

// The program opens its project, opens the case's box as the user does, its main window is closed
// from the desktop while the box is up, and the box is answered. Returns once the program has ended;
// its expectations are its own.
TEST(CloseOverBoxesProgram, Side) {
    const char* which = std::getenv(kChildMark);
    if (which == nullptr) GTEST_SKIP() << "run by Box/CloseOverBoxes.TheProgramEndsAfterTheAnswer";
    const BoxCase& c = caseNamed(which);
    QApplication& app = platform::testing::testApplication();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    lumvex::testing::ProgramRun program;
    ASSERT_TRUE(program.ready);
    // The boxes of the program itself, in Chinese, as its start installs them.
    platform::installQtTranslation();
    platform::installQtDialogs();
    // The drawing's profile settings, as the shipped run directory has them.
    ASSERT_TRUE(fs::copyFile(std::string(std::getenv("LUMVEX_RUN_DIR")) + "/Yybw.ini",
                             program.made.run + "/Yybw.ini"));
    ASSERT_TRUE(lumvex::testing::writeDesignPair(
        program.made.category(), tavrin::testing::makeDesign("C1", 3, 1, 2, 1260.9, 1450, 2)));

    startProgram(program.made.run);
    QPointer<ProjectPicker> picker = platform::testing::shownWindow<ProjectPicker>();
    ASSERT_FALSE(picker.isNull());
    QPointer<MainWindow> window;
    bool itemChosen = false, boxCame = false, mainWindowWent = false;
    std::string inFront = "nothing";  // UTF-8: the last other window in front, while the box did not come
    const char* shots = std::getenv("LUMVEX_SHOT_DIR");

    // After the close: the main window is never shown again, not even for a moment.
    ShowWatch watch;

    // The user: at each look, the window in front.
    QTimer user;
    user.setInterval(50);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (c.item != nullptr && !itemChosen && !wayIsChoosing) {
            QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu.isNull() || menu->windowHandle() == nullptr || !menu->windowHandle()->isExposed())
                return;
            QAction* item = platform::testing::findAction(menu->actions(), c.item);
            if (item == nullptr) return;
            itemChosen = true;
            releaseRight();
            // Chosen from an event of its own: the box then runs its loop there, and this look goes on.
            const QPoint at = menu->actionGeometry(item).center();
            QTimer::singleShot(0, [menu, at] {
                if (!menu.isNull()) clickAt(*menu, at);
            });
            return;
        }
        QWidget* front = QApplication::activeModalWidget();
        if (!isTheBox(c, front)) {
            if (front != nullptr) inFront = shownText(*front);
            return;
        }
        user.stop();
        boxCame = true;
        // The main window with the box up, as the user sees the screen, and the box.
        lumvex::testing::Pinger desktop;
        if (shots != nullptr) desktop.photograph(shots, std::string("close_over_box_") + c.name);
        platform::testing::saveShot(*front, (std::string("close_over_box_") + c.name + "_box").c_str());
        // The desktop's close of the main window, while the box is up.
        if (desktop.connected()) desktop.askToClose(static_cast<xcb_window_t>(window->winId()));
        mainWindowWent = QTest::qWaitFor([&] { return window.isNull() || !window->isVisible(); },
                                         platform::testing::kWindowWaitMs);
        if (mainWindowWent && !window.isNull()) window->installEventFilter(&watch);
        answerTheBox(c, *front);
        // A close that was lost leaves the program running with nothing more to do: it is ended.
        if (!mainWindowWent) QTimer::singleShot(0, [] { QApplication::exit(4); });
    });

    QTimer::singleShot(0, [&] {
        window = lumvex::testing::openFirstProject(*picker);
        ASSERT_FALSE(window.isNull());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, platform::testing::kWindowWaitMs));
        user.start();
        c.open(*window, program.made);
    });
    // A program that does not end after its main window closed gives another code.
    QTimer::singleShot(120000, [] { QApplication::exit(3); });
    const int code = app.exec();
    user.stop();
    ASSERT_TRUE(boxCame) << "the box " << platform::toQString(c.title).toStdString()
                         << " never came within 2 minutes; in front was " << inFront;
    EXPECT_TRUE(mainWindowWent) << "the main window's close was not taken while the box was up";
    EXPECT_EQ(code, 0) << (code == 3 ? "the program did not end within 2 minutes of its start"
                                     : "the program did not end by itself");
    EXPECT_FALSE(watch.shown) << "the main window came back after its close";
    EXPECT_EQ(c.after(program.made), "");
}

class CloseOverBoxes : public ::testing::TestWithParam<size_t> {};

// The main window closed over each box: the program ends by itself with exit code 0 once the box is
// answered, leaving no office.
TEST_P(CloseOverBoxes, TheProgramEndsAfterTheAnswer) {
    if (std::getenv(kChildMark) != nullptr) GTEST_SKIP();
    const BoxCase& c = kBoxCases[GetParam()];
    const lumvex::testing::ChildEnd end = lumvex::testing::runProgramSide(
        "CloseOverBoxesProgram.Side", {std::string(kChildMark) + "=" + c.name});
    lumvex::testing::expectEndedWell(end);
}

INSTANTIATE_TEST_SUITE_P(Box, CloseOverBoxes, ::testing::Range<size_t>(0, std::size(kBoxCases)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(kBoxCases[info.param].name);
                         });

}  // namespace
