// The QApplication and dialogs of the exports, and the one-command-at-a-time flag.
#include "tavrin/host.h"

#include "platform/qt_app.h"
#include "platform/qt_dialogs.h"

namespace tavrin {

namespace {
bool running = false;
}

void prepareHost() {
    platform::ensureApplication("tavrin");
    platform::installQtDialogs();
}

CommandScope::CommandScope() : entered_(!running) { running = true; }

CommandScope::~CommandScope() {
    if (entered_) running = false;
}

bool commandRunning() { return running; }

}  // namespace tavrin
