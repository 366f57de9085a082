// The export of libnolvek.so: BBSM shows the TechNotesEditor modally.
#include "common/exports.h"
#include "nolvek/tech_notes_editor.h"
#include "nolvek/tech_notes_writer.h"
#include "platform/program_ending.h"
#include "platform/qt_app.h"
#include "platform/qt_dialogs.h"

extern "C" __attribute__((visibility("default"))) void BBSM() {
    // Called from the program's user-interface thread, whose QApplication exists; a caller
    // without one still gets a working window.
    platform::ensureApplication("nolvek");
    platform::installQtDialogs();
    nolvek::TechNotesEditor editor(nolvek::techNotesTemplatePath());
    // The user works in it: the main window's close waits for it to close.
    const platform::WindowInUse inUse;
    editor.exec();
}
