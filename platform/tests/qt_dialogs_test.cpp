// Tests of the Qt text border and the Qt dialogs service (offscreen, boxes answered by a timer).
#include "platform/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <vector>

#include "common/dialog_stub.h"
#include "common/fs.h"
#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"
#include "platform/testing/qt_widgets.h"

using namespace platform;

namespace {
// Each test calls this before it makes any widget or dialog.
QApplication& app() { return platform::testing::testApplication(); }
}  // namespace

// The plain literals are GBK bytes and the u8 ones UTF-8, so comparing toQString's result with the
// UTF-8 form checks the conversion in both directions.
TEST(QtText, GbkRoundTripsThroughQString) {
    app();
    std::string gbk = "绘图消息：";
    QString q = toQString(gbk);
    EXPECT_EQ(q, QString::fromUtf8(reinterpret_cast<const char*>(u8"绘图消息：")));
    EXPECT_EQ(fromQString(q), gbk);
    // Invalid bytes are shown, not dropped; characters without a GBK form become "?".
    EXPECT_EQ(toQString(std::string("a\xFF") + "b").size(), 3);
    // The emoji is two UTF-16 units, yet it becomes a single "?".
    EXPECT_EQ(fromQString(QString::fromUtf8(reinterpret_cast<const char*>(u8"a😀"))), "a?");
}

// messageBox blocks in its own event loop, so the zero-time timer fires only once the box is up;
// clicking Cancel there ends that loop and gives the answer.
TEST(QtDialogs, MessageBoxHasTheGivenTitleIconAndButtons) {
    app();
    QtDialogs dialogs;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                title = box->windowTitle();
                icon = box->icon();
                buttons = static_cast<int>(box->buttons().size());
                box->button(QMessageBox::Cancel)->click();
            }
        }
    });
    // Style 49 must give a warning icon and exactly two buttons, one of them Cancel.
    auto answer = dialogs.messageBox("数据库中未找到<转角>型材,请添加后再设置.", 49, "绘图消息：");
    EXPECT_EQ(answer, common::MessageAnswer::Cancel);
    EXPECT_EQ(title, toQString("绘图消息："));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, 2);
}

// Once the translation is installed, the standard buttons take Chinese texts, while the title,
// text and icon the program gives stay unchanged.
TEST(QtDialogs, StandardButtonsReadChineseWithQtsTranslation) {
    app();
    // The file comes with Debian's qt6-translations-l10n, which scripts/install-deps installs.
    ASSERT_TRUE(installQtTranslation()) << "qtbase_zh_CN.qm of Qt's translations folder is missing";
    QtDialogs dialogs;
    QString title, text, ok, cancel;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Reads the button texts while the box is up, then answers OK so that messageBox returns.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            ok = box->button(QMessageBox::Ok)->text();
            cancel = box->button(QMessageBox::Cancel)->text();
            // saveShot keeps the picture when LUMVEX_SHOT_DIR is set and otherwise grabs one and
            // discards it; true means the grab was saved.
            EXPECT_TRUE(platform::testing::saveShot(*box, "message_box_chinese_buttons"));
            box->button(QMessageBox::Ok)->click();
        }
    });
    EXPECT_EQ(dialogs.messageBox("保存时发现有重复的窗号,是否覆盖数据!",
                                 common::kIconWarning | common::kOkCancel, "绘图消息："),
              common::MessageAnswer::Ok);
    EXPECT_EQ(ok, QString::fromUtf8(reinterpret_cast<const char*>(u8"确定")));
    EXPECT_EQ(cancel, QString::fromUtf8(reinterpret_cast<const char*>(u8"取消")));
    // The system's own title, text and icon stay as they are.
    EXPECT_EQ(title, toQString("绘图消息："));
    EXPECT_EQ(text, toQString("保存时发现有重复的窗号,是否覆盖数据!"));
    EXPECT_EQ(icon, QMessageBox::Warning);

    // The input box's buttons too.
    QString inputOk;
    // This timer must be set before inputBox blocks, because it fires inside the input box's own
    // loop.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* input = qobject_cast<QInputDialog*>(w);
            if (!input || !input->isVisible()) continue;
            if (auto* buttons = input->findChild<QDialogButtonBox*>())
                inputOk = buttons->button(QDialogButtonBox::Ok)->text();
            EXPECT_TRUE(platform::testing::saveShot(*input, "input_box_chinese_buttons"));
            input->reject();
        }
    });
    // Rejecting the input box gives no value.
    EXPECT_FALSE(dialogs.inputBox("新建门窗工程", "", "请输入工程名称"));
    EXPECT_EQ(inputOk, QString::fromUtf8(reinterpret_cast<const char*>(u8"确定")));
}

// A message listing many files keeps its first line, lists the files in a scrolling area and stays
// with its buttons inside the screen's available area, whatever the length of the list; a question
// closing a list of a box with OK and Cancel stays below the list.
TEST(QtDialogs, AMessageListingManyFilesFitsTheScreenWithItsButtons) {
    app();
    installQtTranslation();
    QtDialogs dialogs;
    // Each case gives the picture's name, the heading line, how many file lines follow, the
    // message style, an optional closing question, the button to press and the answer that button
    // must give.
    const struct {
        const char* name;
        std::string heading;
        int items;
        int style;
        std::string question;  // the closing line of a box with OK and Cancel
        QDialogButtonBox::StandardButton pressed;
        common::MessageAnswer answer;
    } cases[] = {
        {"list_message_60_files", "以下文件没有计入:", 60, common::kOk | common::kIconWarning, "",
         QDialogButtonBox::Ok, common::MessageAnswer::Ok},
        {"list_message_question", "以下修改没有保存,关闭窗口将丢失这些修改:", 40,
         common::kOkCancel | common::kIconWarning, "是否不保存而关闭?", QDialogButtonBox::Cancel,
         common::MessageAnswer::Cancel},
        {"list_message_13_lines", "以下文件不是可读的门窗文件,没有列出:", 12, common::kIconWarning, "",
         QDialogButtonBox::Ok, common::MessageAnswer::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The message is the heading, then one line per file, then the question, joined by CR LF;
        // the 12-file case therefore has 13 lines.
        std::string text = c.heading;
        for (int i = 1; i <= c.items; ++i)
            text += "\r\n/home/用户/门窗数据/示例工程/外窗/DATA/C" + std::to_string(i) +
                    "  (不是门窗的材料数据文件)";
        if (!c.question.empty()) text += "\r\n" + c.question;
        QRect area, frame, buttonRect;
        QString title, heading, question, buttonText, lastItem;
        int listed = 0;
        bool scrolls = false, shown = false;
        // Runs inside the box's modal loop: records where the box and the chosen button lie and
        // what the heading, question and list show, then clicks the button with the mouse to end
        // the box.
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            // A failed ASSERT leaves only this callback, so shown stays false and the check after
            // messageBox reports it.
            ASSERT_NE(box, nullptr);
            shown = true;
            // The available area and the frame are both in screen coordinates; the button's
            // rectangle is mapped to global coordinates so it can be compared with them.
            area = box->screen()->availableGeometry();
            frame = box->frameGeometry();
            title = box->windowTitle();
            // The box's parts are found by their object names; the question label exists only when
            // a closing question was given.
            auto* label = box->findChild<QLabel*>(QStringLiteral("heading"));
            auto* closing = box->findChild<QLabel*>(QStringLiteral("question"));
            auto* list = box->findChild<QPlainTextEdit*>(QStringLiteral("list"));
            auto* buttons = box->findChild<QDialogButtonBox*>();
            ASSERT_TRUE(label && list && buttons);
            heading = label->text();
            question = closing ? closing->text() : QString();
            // The list holds one block per file line, so its count and last block show that the
            // heading and the question were kept out of it.
            listed = list->blockCount();
            lastItem = list->document()->lastBlock().text();
            scrolls = list->verticalScrollBar()->maximum() > 0;
            QPushButton* button = buttons->button(c.pressed);
            ASSERT_NE(button, nullptr);
            buttonText = button->text();
            buttonRect = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
            EXPECT_TRUE(platform::testing::saveShot(*box, c.name));
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        });
        // The answer must be the one that belongs to the pressed button.
        EXPECT_EQ(dialogs.messageBox(text, c.style, "提示信息:"), c.answer);
        ASSERT_TRUE(shown);
        EXPECT_EQ(title, toQString("提示信息:"));
        EXPECT_EQ(heading, toQString(c.heading));
        EXPECT_EQ(question, toQString(c.question));
        EXPECT_EQ(listed, c.items);
        EXPECT_EQ(lastItem, toQString("/home/用户/门窗数据/示例工程/外窗/DATA/C" + std::to_string(c.items) +
                                      "  (不是门窗的材料数据文件)"));
        // Of the three cases, the 60-file and 40-file lists must scroll and the 12-file list must
        // not.
        EXPECT_EQ(scrolls, c.items > 20) << "twenty lines shown, a longer list scrolls";
        EXPECT_TRUE(area.contains(frame))
            << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
            << " on " << area.width() << "x" << area.height();
        // Checked apart from the frame, so the button itself must lie within the available area.
        EXPECT_TRUE(area.contains(buttonRect));
        EXPECT_EQ(buttonText, toQString(c.pressed == QDialogButtonBox::Ok ? "确定" : "取消"));
    }
}

// The list box answered from the keyboard, as a user answers a message box: Enter takes the default
// 确定, Tab then Space takes 取消, and Escape closes the box, which a box with 确定 alone answers with
// OK and a question answers with Cancel.
TEST(QtDialogs, AMessageListingManyFilesIsAnsweredFromTheKeyboard) {
    app();
    installQtTranslation();
    QtDialogs dialogs;
    const struct {
        const char* name;
        int style;
        std::vector<Qt::Key> keys;
        common::MessageAnswer answer;
    } cases[] = {
        {"Enter on a question", common::kOkCancel, {Qt::Key_Return}, common::MessageAnswer::Ok},
        {"Tab, Space on a question",
         common::kOkCancel,
         {Qt::Key_Tab, Qt::Key_Space},
         common::MessageAnswer::Cancel},
        {"Escape on a question", common::kOkCancel, {Qt::Key_Escape}, common::MessageAnswer::Cancel},
        {"Escape on a box of OK alone", common::kOk, {Qt::Key_Escape}, common::MessageAnswer::Ok},
        {"Enter on a box of OK alone", common::kOk, {Qt::Key_Return}, common::MessageAnswer::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "以下文件没有计入:";
        // Thirty file lines, more than the list shows at once; the closing question is added only
        // for the OK and Cancel style.
        for (int i = 1; i <= 30; ++i)
            text += "\r\n/home/用户/门窗数据/示例工程/外窗/DATA/C" + std::to_string(i) + ".5";
        if (c.style == common::kOkCancel) text += "\r\n是否继续?";
        bool shown = false;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            // Waits inside the modal loop until the box is active, so the keys go to the widget
            // that really has focus.
            shown = QTest::qWaitForWindowActive(box, platform::testing::kWindowWaitMs);
            for (Qt::Key key : c.keys) {
                QWidget* focused = QApplication::focusWidget();
                // Without focus the keys would reach nothing; closing the box ends messageBox's
                // wait so the next case can run.
                if (!shown || focused == nullptr) {
                    ADD_FAILURE() << "the box has no keyboard focus";
                    box->close();
                    return;
                }
                QTest::keyClick(focused, key);
            }
        });
        // Every case adds the warning icon to its style; the answer comes from the keys alone.
        EXPECT_EQ(dialogs.messageBox(text, c.style | common::kIconWarning, "提示信息:"), c.answer);
        EXPECT_TRUE(shown);
    }
}

namespace {
// Answers the next folder browser with `folder` (a UTF-8 path), or cancels it when empty.
void answerFolderBrowser(const QString& folder, QString* title) {
    // The folder is captured by value because the timer fires after this function has returned;
    // the title is written through the pointer.
    QTimer::singleShot(0, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* browser = qobject_cast<QFileDialog*>(w);
            if (!browser || !browser->isVisible()) continue;
            *title = browser->windowTitle();
            if (folder.isEmpty()) {
                browser->reject();
            } else {
                // Selecting the folder and then invoking accept by name, through Qt's meta-object
                // system, ends the browser as if the user had chosen that folder.
                browser->selectFile(folder);
                QMetaObject::invokeMethod(browser, "accept");
            }
        }
    });
}
}  // namespace

TEST(QtDialogs, FolderBrowserGivesTheChosenFolderAsGbk) {
    app();
    // The stub answers any box raised during this test and records it, so the boxes can be
    // counted.
    common::DialogStub stub;  // answers the box about a name without GBK form
    QtDialogs dialogs;
    // A fresh temporary name is taken, its file removed, and a folder made in its place.
    std::string root = common::fs::temporaryFileName();
    common::fs::deleteFile(root);
    ASSERT_TRUE(common::fs::createFolder(root));
    ASSERT_TRUE(common::fs::createFolder(root + "/门窗数据"));
    const QString rootQ = toQString(root);
    QString title;

    answerFolderBrowser(rootQ + toQString("/门窗数据"), &title);
    // The chosen UTF-8 path comes back as the GBK string root + "/门窗数据".
    EXPECT_EQ(dialogs.browseFolder("门窗数据保存路径", root), root + "/门窗数据");
    EXPECT_EQ(title, toQString("门窗数据保存路径"));

    answerFolderBrowser(QString(), &title);
    // Cancelling gives no value and raises no box.
    EXPECT_EQ(dialogs.browseFolder("门窗数据保存路径", root), std::nullopt);
    EXPECT_TRUE(stub.boxes.empty());

    // A folder named with a character that GBK lacks would come back with "?" in its place.
    const QString emoji = rootQ + "/" + QString::fromUtf8(reinterpret_cast<const char*>(u8"数据😀"));
    ASSERT_TRUE(QDir().mkpath(emoji));
    answerFolderBrowser(emoji, &title);
    // The emoji folder is refused: no value comes back, and exactly one box is raised, whose style
    // is the warning icon alone.
    EXPECT_EQ(dialogs.browseFolder("门窗数据保存路径", root), std::nullopt);
    ASSERT_EQ(stub.boxes.size(), 1u);
    EXPECT_EQ(stub.boxes[0].style, common::kIconWarning);
    common::fs::deleteFolder(root);
}
