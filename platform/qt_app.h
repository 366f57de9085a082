// The one QApplication of a process: the program's own, or one made for a caller that has none.
#pragma once

#include <QApplication>
#include <string>

namespace platform {

// Makes a QApplication when the process has none yet (a library called by a program without one,
// a test program) and returns the one in use. Call it on the user-interface thread.
inline QApplication& ensureApplication(const char* name) {
    static int argc = 1;
    static std::string programName = name;
    static char* argv[] = {programName.data(), nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    return *qApp;
}

}  // namespace platform
