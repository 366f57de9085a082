// Test helpers: typing into real widgets as a user does, key by key, and opening a grid cell.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTest>

namespace platform::testing {

// Typed into the widget key by key; a character without a key of its own (二, a full-width space)
// arrives as an input method gives it, as a key event carrying the text.
inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// A double click as the user makes it: press and release, then the double click and its release
// (an item view takes a double click without a press before it for a first press).
inline void doubleClick(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// The cell opened with a double click, emptied, typed into key by key and closed with Return; the
// grid takes the text as its editor closes. False when no editor opened (a read-only cell).
inline bool typeIntoCell(QTableWidget& table, int row, int column, const QString& text) {
    doubleClick(table.viewport(), table.visualItemRect(table.item(row, column)).center());
    QWidget* editor = QApplication::focusWidget();
    if (editor == nullptr || editor == &table || !table.isAncestorOf(editor)) return false;
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    typeText(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    return true;
}

}  // namespace platform::testing
