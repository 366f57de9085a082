// Test helper for menus reached as the user reaches them: waiting until a menu is on the screen.
#pragma once

#include <QMenu>
#include <QTest>
#include <QWindow>

#include "platform/testing/qt_test_app.h"

namespace platform::testing {

// Whether the menu comes on the screen within the wait. A submenu opens on a short timer after the
// press on its item, so its window may not even exist yet when the click returns.
inline bool waitForMenuShown(QMenu* menu, int waitMs = kWindowWaitMs) {
    return QTest::qWaitFor(
        [menu] {
            const QWindow* window = menu->windowHandle();
            return menu->isVisible() && window != nullptr && window->isExposed();
        },
        waitMs);
}

}  // namespace platform::testing
