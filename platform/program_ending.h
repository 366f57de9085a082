// Whether the user has closed the program while a command still runs: from then on the program only
// ends. Kept on the application object, so the program and every library it loaded read the same.
#pragma once

#include <QCoreApplication>
#include <QVariant>

namespace platform {

inline constexpr const char* kProgramEndingProperty = "lumvexProgramEnding";
// Set on a window whose close from the desktop is taken at once also while a command runs (the main
// window): while the office works the user's other input is set aside, never that close.
inline constexpr const char* kClosableWhileBusyProperty = "lumvexClosableWhileBusy";

// Called once the main window was closed while a command runs: the command is brought to its end
// (the office given only a few seconds more for each call, no box shown) and then the program ends.
inline void setProgramEnding() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->setProperty(kProgramEndingProperty, true);
}

inline bool programEnding() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && app->property(kProgramEndingProperty).toBool();
}

}  // namespace platform
