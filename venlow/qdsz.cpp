// The export of libvenlow.so: QDSZ shows the SettingsDialog over szwj.ini modally.
#include "common/exports.h"
#include "common/fs.h"
#include "platform/program_ending.h"
#include "platform/qt_app.h"
#include "platform/qt_dialogs.h"
#include "venlow/settings_dialog.h"

extern "C" LUMVEX_EXPORT void QDSZ() {
    // Called from the program's user-interface thread, whose QApplication exists; a caller
    // without one still gets a working window.
    platform::ensureApplication("venlow");
    platform::installQtDialogs();
    venlow::SettingsDialog dialog(common::fs::joinPath(common::fs::runDirectory(), "szwj.ini"));
    // The user works in it: the main window's close waits for it to close.
    const platform::WindowInUse inUse;
    dialog.exec();
}
