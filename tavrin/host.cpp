// The QApplication and dialogs of the exports, and the one-command-at-a-time flag.
#include "tavrin/host.h"

#include "common/dialogs.h"
#include "platform/qt_app.h"
#include "platform/qt_dialogs.h"

namespace tavrin {

namespace {
// Shared by all scopes: set by the first entering scope and cleared only by that scope's
// destructor.
bool running = false;
}

void prepareHost() {
    platform::ensureApplication("tavrin");
    platform::installQtDialogs();
}

// entered_ is read before running is set, so a nested scope sees true and stays out. Only the
// entering scope holds CommandRunning.
CommandScope::CommandScope() : entered_(!running) {
    running = true;
    if (entered_) running_.emplace();
}

CommandScope::~CommandScope() {
    if (entered_) running = false;
}

bool commandRunning() { return running; }

void sayAnotherCommandRunning() {
    common::messageBox("上一个报表或优化命令还没有完成,这个命令没有执行。请等它完成后再试一次。",
                       common::kOk | common::kIconWarning, "提示信息:");
}

}  // namespace tavrin
