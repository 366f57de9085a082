// Tests: the item of a menu bar that has a given text, and the shown top-level window of a class.
#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <vector>

#include "platform/qt_text.h"

namespace lumvex::testing {

// The item with the text in any menu of the bar, at any depth.
inline QAction* menuItem(QMenuBar* bar, const char* text) {
    std::vector<QMenu*> menus;
    for (QAction* top : bar->actions())
        if (top->menu() != nullptr) menus.push_back(top->menu());
    for (size_t i = 0; i < menus.size(); ++i)
        for (QAction* a : menus[i]->actions()) {
            if (a->menu() != nullptr) menus.push_back(a->menu());
            if (a->text() == platform::toQString(text)) return a;
        }
    return nullptr;
}

// The item of the bar's menu titled `menuTitle` that has the text `item`.
inline QAction* menuAction(QMenuBar* bar, const char* menuTitle, const char* item) {
    for (QAction* top : bar->actions())
        if (top->menu() != nullptr && top->text() == platform::toQString(menuTitle))
            for (QAction* a : top->menu()->actions())
                if (a->text() == platform::toQString(item)) return a;
    return nullptr;
}

// The shown top-level window of class W; nullptr when none is shown.
template <class W>
W* shownWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<W*>(w); window != nullptr && window->isVisible()) return window;
    return nullptr;
}

}  // namespace lumvex::testing
