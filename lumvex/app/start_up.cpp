// The start and the end of the program.
#include "lumvex/app/start_up.h"

#include <QApplication>
#include <memory>

#include "common/dialogs.h"
#include "common/fs.h"
#include "common/ini.h"
#include "lumvex/app/earlier_reports.h"
#include "lumvex/app/main_window.h"
#include "lumvex/app/project_picker.h"
#include "lumvex/materials/material_databases.h"

namespace lumvex {

void endProgram() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) window->close();
    QApplication::exit(0);
}

std::vector<std::string> finishInterruptedWrites(const std::string& runDirectory) {
    namespace fs = common::fs;
    std::vector<std::string> busy;
    auto finish = [&busy](const std::string& folder) {
        if (!fs::finishStagedWrites(folder)) busy.push_back(folder);
    };
    finish(runDirectory);
    finish(fs::joinPath(runDirectory, "MCData"));  // the report notes' template
    const std::string ini = fs::joinPath(runDirectory, "szwj.ini");
    const std::string data = common::iniRead(ini, "mlsz", "data");
    if (fs::checkDataFolder(data).empty()) {
        for (const std::string& project : fs::listFolders(data)) {
            for (const std::string& category : fs::listFolders(fs::joinPath(data, project))) {
                const std::string folder = fs::joinPath(fs::joinPath(data, project), category);
                finish(folder);
                finish(fs::joinPath(folder, "DATA"));
            }
        }
    }
    const std::string reports = common::iniRead(ini, "mlsz", "bgml");
    if (fs::checkDataFolder(reports).empty()) {
        finish(reports);
        for (const std::string& folder : fs::listFolders(reports)) finish(fs::joinPath(reports, folder));
    }
    return busy;
}

std::vector<std::string> settleKilledOneClicks(const std::string& runDirectory) {
    const std::string reports =
        common::iniRead(common::fs::joinPath(runDirectory, "szwj.ini"), "mlsz", "bgml");
    if (!common::fs::checkDataFolder(reports).empty()) return {};
    return settleEarlierReports(reports);
}

void startProgram(const std::string& runDirectory) {
    if (const std::vector<std::string> busy = finishInterruptedWrites(runDirectory); !busy.empty()) {
        std::string text = "另一个程序正在以下文件夹中保存文件,这些文件夹中没有完成的保存这次没有整理:";
        for (const std::string& folder : busy) text += "\r\n" + folder;
        common::messageBox(text + "\r\n请等那个程序保存完,或者关闭它以后重新启动本程序。",
                           common::kIconWarning, "提示消息：");
    }
    if (const std::vector<std::string> left = settleKilledOneClicks(runDirectory); !left.empty()) {
        std::string text;
        for (const std::string& line : left) text += (text.empty() ? "" : "\r\n") + line;
        common::messageBox(text, common::kIconWarning, "提示消息：");
    }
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
