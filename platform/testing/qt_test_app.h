// Test helper: the one QApplication of a widget test program, made on first use.
#pragma once

#include "platform/qt_app.h"

namespace platform::testing {

inline QApplication& testApplication() { return ensureApplication("lumvex_tests"); }

// How long a test waits for a window to be shown or activated, in milliseconds: long enough for a
// machine busy with other work, as the wait ends as soon as the window is there.
constexpr int kWindowWaitMs = 60000;

}  // namespace platform::testing
