/*
 * Reads the data folder from szwj.ini and fills a QTreeWidget with its project folders and their
 * category folders as checkable items. It keeps project and category ticks in step and turns the
 * ticks into ProjectSelection lists. The picker and the main window both build items with
 * addTreeItem and read them with itemText, so items made either way read back alike. Tick changes
 * pass through propagateTreeTick with the tree's signals blocked, so its own setCheckState calls
 * do not come back as itemChanged.
 */
#include "lumvex/app/project_tree.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>

#include "common/dialogs.h"
#include "common/fs.h"
#include "common/ini.h"
#include "platform/qt_text.h"

namespace lumvex {

namespace {

std::string settingsFile(const std::string& runDirectory) {
    return common::fs::joinPath(runDirectory, "szwj.ini");
}

// Copies one sample folder into a target folder that does not exist yet.
void copySampleInto(const std::string& runDirectory, const char* sample, const std::string& target) {
    // Skips a target that checkDataFolder refuses or that already exists, so an existing folder is
    // never copied into.
    if (!common::fs::checkDataFolder(target).empty() || common::fs::exists(target)) return;
    // If the target cannot be created, nothing is copied.
    if (!common::fs::createFolderPath(target + "/")) return;
    common::fs::copyFolder(runDirectory + "/Lumvex/Zdyh/示例工程/" + sample, target);
}

// Every item of the tree in index order: each project followed by its categories.
std::vector<QTreeWidgetItem*> itemsInOrder(const QTreeWidget& tree) {
    // For a category, the items sharing its parent are the categories of its project; for a
    // project, they are the other projects.
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* project = tree.topLevelItem(i);
        items.push_back(project);
        for (int j = 0; j < project->childCount(); ++j) items.push_back(project->child(j));
    }
    return items;
}

// Only Qt::Checked in column 0 counts; a partial state counts as unticked.
bool ticked(const QTreeWidgetItem* item) { return item->checkState(0) == Qt::Checked; }

}  // namespace

std::string usableDataFolder(const std::string& runDirectory) {
    const std::string folder = common::iniRead(settingsFile(runDirectory), "mlsz", "data");
    // Only the text is judged here; unlike dataFolderProblem, this does not check that the folder
    // exists.
    return common::fs::checkDataFolder(folder).empty() ? folder : std::string();
}

std::string dataFolderProblem(const std::string& runDirectory) {
    const std::string ini = settingsFile(runDirectory);
    if (!common::fs::isFile(ini)) return "找不到设置文件" + ini + ",读不到数据目录的设置[mlsz] data!";
    const std::string folder = common::iniRead(ini, "mlsz", "data");
    if (folder.empty()) return "设置文件" + ini + "中没有数据目录的设置[mlsz] data,文件可能已损坏!";
    std::string reason = common::fs::checkDataFolder(folder);
    // Existence is checked only once the text itself passes, so each message carries one reason.
    if (reason.empty() && !common::fs::isFolder(folder)) reason = "文件夹不存在。";
    if (!reason.empty())
        return "设置文件" + ini + "中的数据目录[mlsz] data=“" + folder + "”不能使用:" + reason;
    return {};
}

bool checkDataFolderSetting(const std::string& runDirectory) {
    const std::string problem = dataFolderProblem(runDirectory);
    if (problem.empty()) return true;
    common::messageBox(problem, common::kIconWarning, "系统消息：");
    return false;
}

void setUpFirstRun(const std::string& runDirectory) {
    const std::string ini = settingsFile(runDirectory);
    // Only the exact text "yes" runs the setup; the "NO" written below, or any other value, skips
    // it.
    if (common::iniRead(ini, "Dyc", "data") != "yes") return;
    const std::string dataFolder = common::iniRead(ini, "mlsz", "data");
    const std::string reportFolder = common::iniRead(ini, "mlsz", "bgml");
    // The flag goes first, so the set-up runs at most once whatever the copies do.
    common::iniWrite(ini, "Dyc", "data", "NO");
    copySampleInto(runDirectory, "门窗数据", dataFolder);
    copySampleInto(runDirectory, "工程文件", reportFolder);
}

std::string itemText(const QTreeWidgetItem* item) { return platform::fromQString(item->text(0)); }

QTreeWidgetItem* addTreeItem(QTreeWidget& tree, QTreeWidgetItem* parent, const std::string& text) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
    item->setText(0, platform::toQString(text));
    // Adds the checkable flag to the item's default flags rather than replacing them.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    const auto icon = parent ? QStyle::SP_DirIcon : QStyle::SP_DriveHDIcon;
    item->setIcon(0, QApplication::style()->standardIcon(icon));
    return item;
}

void fillProjectPicker(QTreeWidget& tree, const std::string& dataFolder) {
    // Keeps clear and addTreeItem from firing itemChanged, which the picker connects to
    // propagateTreeTick, while the tree is rebuilt.
    const QSignalBlocker blocker(tree);
    tree.clear();
    if (dataFolder.empty()) return;
    for (const std::string& project : common::fs::listFolders(dataFolder)) {
        QTreeWidgetItem* item = addTreeItem(tree, nullptr, project);
        for (const std::string& category : common::fs::listFolders(common::fs::joinPath(dataFolder, project)))
            addTreeItem(tree, item, category);
        item->setExpanded(true);
    }
}

bool anySiblingTicked(const QTreeWidget& tree, const QTreeWidgetItem* item) {
    for (const QTreeWidgetItem* other : itemsInOrder(tree))
        if (other->parent() == item->parent() && ticked(other)) return true;
    return false;
}

void propagateTreeTick(QTreeWidget& tree, QTreeWidgetItem* item) {
    if (item == nullptr) return;
    const QSignalBlocker blocker(tree);
    // The project passes its own state to every category and keeps it; nothing above a project is
    // updated.
    if (item->childCount() > 0) {
        for (int i = 0; i < item->childCount(); ++i) item->child(i)->setCheckState(0, item->checkState(0));
        return;
    }
    // A project without categories has no parent to tick.
    if (item->parent() == nullptr) return;
    // Example: a project has categories A and B, and A is ticked. Unticking B leaves the project
    // ticked because A is still ticked; unticking A as well unticks the project.
    item->parent()->setCheckState(0, anySiblingTicked(tree, item) ? Qt::Checked : Qt::Unchecked);
}

std::vector<ProjectSelection> collectSelections(const QTreeWidget& tree) {
    std::vector<ProjectSelection> selections;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* project = tree.topLevelItem(i);
        // Projects without categories are skipped even when ticked. A ticked project whose
        // categories are all unticked is still returned, with an empty category list.
        if (project->childCount() == 0 || !ticked(project)) continue;
        ProjectSelection s{itemText(project), {}};
        for (int j = 0; j < project->childCount(); ++j)
            if (ticked(project->child(j))) s.categories.push_back(itemText(project->child(j)));
        selections.push_back(std::move(s));
    }
    return selections;
}

}  // namespace lumvex
