// The QApplication and dialogs of the exports, and the one-command-at-a-time flag.
#include "tavrin/host.h"

#include <QApplication>

#include "platform/qt_dialogs.h"

namespace tavrin {

namespace {
bool running = false;
}

void prepareHost() {
    static int argc = 1;
    static char name[] = "tavrin";
    static char* argv[] = {name, nullptr};
    static QApplication* own = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)own;
    platform::installQtDialogs();
}

CommandScope::CommandScope() : entered_(!running) { running = true; }

CommandScope::~CommandScope() {
    if (entered_) running = false;
}

bool commandRunning() { return running; }

}  // namespace tavrin
