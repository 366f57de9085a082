// Lumvex: the design program. Shows the ProjectPicker; the main window, created hidden while the
// picker opens, appears once the chosen projects are loaded, and closing it ends the program.
#include <QApplication>

#include "common/fs.h"
#include "lumvex/app/start_up.h"
#include "platform/qt_dialogs.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Qt's own buttons and dialogs in Chinese, like every text of the program.
    platform::installQtTranslation();
    platform::installQtDialogs();
    lumvex::startProgram(common::fs::runDirectory());
    return app.exec();
}
