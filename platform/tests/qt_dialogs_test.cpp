// Tests of the Qt text border and the Qt dialogs service (offscreen, boxes answered by a timer).
#include "platform/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/qt_text.h"
#include "platform/testing/qt_test_app.h"

using namespace platform;

namespace {
QApplication& app() { return platform::testing::testApplication(); }
}  // namespace

TEST(QtText, GbkRoundTripsThroughQString) {
    app();
    std::string gbk = "绘图消息：";
    QString q = toQString(gbk);
    EXPECT_EQ(q, QString::fromUtf8(reinterpret_cast<const char*>(u8"绘图消息：")));
    EXPECT_EQ(fromQString(q), gbk);
    // Invalid bytes are shown, not dropped; characters without a GBK form become "?".
    EXPECT_EQ(toQString(std::string("a\xFF") + "b").size(), 3);
    EXPECT_EQ(fromQString(QString::fromUtf8(reinterpret_cast<const char*>(u8"a😀"))), "a?");
}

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
    auto answer = dialogs.messageBox("数据库中未找到<转角>型材,请添加后再设置.", 49, "绘图消息：");
    EXPECT_EQ(answer, common::MessageAnswer::Cancel);
    EXPECT_EQ(title, toQString("绘图消息："));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, 2);
}
