// Test helper: the one QApplication of a widget test program, made on first use.
#pragma once

#include <QApplication>

namespace platform::testing {

inline QApplication& testApplication() {
    static int argc = 1;
    static char name[] = "lumvex_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)instance;
    return *qApp;
}

}  // namespace platform::testing
