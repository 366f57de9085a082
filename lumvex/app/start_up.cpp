// The start and the end of the program.
#include "lumvex/app/start_up.h"

#include <QApplication>
#include <memory>

#include "common/fs.h"
#include "common/ini.h"
#include "lumvex/app/main_window.h"
#include "lumvex/app/project_picker.h"
#include "lumvex/materials/material_databases.h"

namespace lumvex {

void endProgram() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) window->close();
    QApplication::exit(0);
}

void finishInterruptedWrites(const std::string& runDirectory) {
    namespace fs = common::fs;
    fs::finishStagedWrites(runDirectory);
    fs::finishStagedWrites(fs::joinPath(runDirectory, "MCData"));  // the report notes' template
    const std::string ini = fs::joinPath(runDirectory, "szwj.ini");
    const std::string data = common::iniRead(ini, "mlsz", "data");
    if (fs::checkDataFolder(data).empty()) {
        for (const std::string& project : fs::listFolders(data)) {
            for (const std::string& category : fs::listFolders(fs::joinPath(data, project))) {
                const std::string folder = fs::joinPath(fs::joinPath(data, project), category);
                fs::finishStagedWrites(folder);
                fs::finishStagedWrites(fs::joinPath(folder, "DATA"));
            }
        }
    }
    const std::string reports = common::iniRead(ini, "mlsz", "bgml");
    if (fs::checkDataFolder(reports).empty()) {
        fs::finishStagedWrites(reports);
        for (const std::string& folder : fs::listFolders(reports))
            fs::finishStagedWrites(fs::joinPath(reports, folder));
    }
}

void startProgram(const std::string& runDirectory) {
    finishInterruptedWrites(runDirectory);
    reportDamagedMaterialDatabases(runDirectory);
    // Both live until the program ends; the picker's callbacks reach them through these.
    auto mainWindow = std::make_shared<MainWindow*>(nullptr);
    auto picker = std::make_shared<ProjectPicker*>(nullptr);
    *picker = new ProjectPicker(
        runDirectory,
        [runDirectory, mainWindow] {
            if (*mainWindow != nullptr) return;
            auto* window = new MainWindow(runDirectory);
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->hide();
            // The main window closed, however: nothing of the program stays behind it.
            QObject::connect(window, &QObject::destroyed, qApp, [] { endProgram(); });
            *mainWindow = window;
        },
        [mainWindow, picker](const std::vector<ProjectSelection>& selections) {
            (*mainWindow)->loadProjects(selections, *picker);
        });
    (*picker)->setAttribute(Qt::WA_DeleteOnClose);
    (*picker)->show();
}

}  // namespace lumvex
