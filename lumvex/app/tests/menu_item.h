// Tests: the item of a menu bar (or of one of its menus, at any depth) that has a given text.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <vector>

#include "platform/qt_text.h"

namespace lumvex::testing {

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

}  // namespace lumvex::testing
