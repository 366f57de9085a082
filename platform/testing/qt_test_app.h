// Test helper: the one QApplication of a widget test program, made on first use.
#pragma once

#include "platform/qt_app.h"

namespace platform::testing {

inline QApplication& testApplication() { return ensureApplication("lumvex_tests"); }

}  // namespace platform::testing
