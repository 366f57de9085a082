// Lumvex: the design program. Shows the ProjectPicker; the main window, created hidden while the
// picker opens, appears once the chosen projects are loaded.
#include <QApplication>

#include "common/fs.h"
#include "lumvex/app/main_window.h"
#include "lumvex/app/project_picker.h"
#include "platform/qt_dialogs.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::installQtDialogs();
    const std::string runDirectory = common::fs::runDirectory();

    lumvex::MainWindow* mainWindow = nullptr;
    auto* picker = new lumvex::ProjectPicker(
        runDirectory,
        [&] {
            if (mainWindow == nullptr) {
                mainWindow = new lumvex::MainWindow(runDirectory);
                mainWindow->setAttribute(Qt::WA_DeleteOnClose);
                mainWindow->hide();
            }
        },
        [&](const std::vector<lumvex::ProjectSelection>& selections) {
            mainWindow->loadProjects(selections, nullptr);
        });
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->show();
    return app.exec();
}
