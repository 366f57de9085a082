// The export of libnolvek.so: BBSM shows the TechNotesEditor modally.
#include <QApplication>

#include "common/exports.h"
#include "nolvek/tech_notes_editor.h"
#include "nolvek/tech_notes_writer.h"
#include "platform/qt_dialogs.h"

extern "C" __attribute__((visibility("default"))) void BBSM() {
    // Called from the program's user-interface thread, whose QApplication exists; a caller
    // without one still gets a working window.
    static int argc = 1;
    static char name[] = "nolvek";
    static char* argv[] = {name, nullptr};
    static QApplication* own = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)own;
    platform::installQtDialogs();
    nolvek::TechNotesEditor editor(nolvek::techNotesTemplatePath());
    editor.exec();
}
