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
#include "platform/office/office_process.h"
#include "platform/office/window_events.h"
#include "platform/qt_window_close.h"

namespace lumvex {

void endProgram() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) window->close();
    QApplication::exit(0);
}

std::vector<std::string> finishInterruptedWrites(const std::string& runDirectory,
                                                 std::vector<common::fs::UnsettledSave>* unsettled) {
    namespace fs = common::fs;
    std::vector<std::string> busy;
    auto finish = [&busy, unsettled](const std::string& folder) {
        if (!fs::finishStagedWrites(folder, unsettled)) busy.push_back(folder);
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

// Tells the user which files a save left half done that could not be settled: they are left as they
// are, the user checks them and saves again.
void sayUnsettledSaves(const std::vector<common::fs::UnsettledSave>& unsettled) {
    if (unsettled.empty()) return;
    std::string text = "以下文件的上一次保存没有完成,不能判断其中哪些内容是新的,程序没有改动它们:";
    for (const common::fs::UnsettledSave& save : unsettled) {
        if (save.targets.empty()) text += "\r\n" + save.folder + " 中的一次保存(它的记录已损坏)";
        for (const std::string& target : save.targets) text += "\r\n" + target;
    }
    common::messageBox(text + "\r\n请打开这些门窗核对后再保存一次。没有完成的保存留在所在文件夹的隐藏文件夹" +
                           common::fs::kStagingFolderName + "中。",
                       common::kIconWarning, "提示消息：");
}

std::vector<std::string> settleKilledOneClicks(const std::string& runDirectory) {
    const std::string reports =
        common::iniRead(common::fs::joinPath(runDirectory, "szwj.ini"), "mlsz", "bgml");
    if (!common::fs::checkDataFolder(reports).empty()) return {};
    return settleEarlierReports(reports);
}

void startProgram(const std::string& runDirectory) {
    // What the offices of this user's programs that were killed left in /tmp, the windows answering.
    platform::office::removeLeftOffices(platform::office::letWindowsAnswer);
    std::vector<common::fs::UnsettledSave> unsettled;
    if (const std::vector<std::string> busy = finishInterruptedWrites(runDirectory, &unsettled);
        !busy.empty()) {
        std::string text =
            "本程序的另一个副本正在以下文件夹中保存文件,这些文件夹中没有完成的保存这次没有整理:";
        for (const std::string& folder : busy) text += "\r\n" + folder;
        common::messageBox(text + "\r\n请等它保存完,或者关闭它以后重新启动本程序。", common::kIconWarning,
                           "提示消息：");
    }
    sayUnsettledSaves(unsettled);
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
            // Closed from the desktop also while a command's progress window or message blocks it;
            // the window goes once the command has returned (a modal window of no command, whose
            // loop may still use the window, keeps Qt's rule).
            platform::closeEvenWhenBlocked(*window, [window] { return window->commandRunning(); });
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
