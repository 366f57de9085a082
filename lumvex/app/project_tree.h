// The project tree shared by the ProjectPicker and the main window: projects of the data folder with
// their categories, the tick rules of its check boxes, and the first-run copy of the sample project.
#pragma once

#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace lumvex {

// One ticked project and its ticked categories, in tree order.
struct ProjectSelection {
    std::string project;
    std::vector<std::string> categories;
};

// The data folder of the settings ([mlsz] data of szwj.ini in the run directory), or an empty text
// when that folder is empty, relative or the root (such a folder is never listed, filled or deleted).
std::string usableDataFolder(const std::string& runDirectory);

// Why the data folder of the settings cannot be used, naming the file and the setting: szwj.ini
// missing, [mlsz] data missing or empty (a damaged file), or a folder that is relative, the root or
// not there. Empty when the folder can be used.
std::string dataFolderProblem(const std::string& runDirectory);
// Says dataFolderProblem in one warning box ("系统消息：") when there is one; true when the data
// folder can be used.
bool checkDataFolderSetting(const std::string& runDirectory);

// Runs once, when szwj.ini [Dyc] data is exactly "yes": writes "NO" first, then copies the sample
// data and report folders of the run directory into each of the two folders that does not exist yet.
void setUpFirstRun(const std::string& runDirectory);

// Clears the tree and lists every project folder of the data folder (image 0) with its category
// folders (image 1), every project expanded and every item unticked. An empty data folder text
// gives an empty tree.
void fillProjectPicker(QTreeWidget& tree, const std::string& dataFolder);

// After the user changed an item's check box: a project with categories gives its state to all of
// them; a category ticks its project when any category of that project is ticked and unticks it
// otherwise. A project without categories keeps only its own tick.
void propagateTreeTick(QTreeWidget& tree, QTreeWidgetItem* item);
// Some item with the same parent as `item` (itself included) is ticked.
bool anySiblingTicked(const QTreeWidget& tree, const QTreeWidgetItem* item);

// The ticked projects that have categories, with their ticked categories.
std::vector<ProjectSelection> collectSelections(const QTreeWidget& tree);

// The GBK text of an item (column 0).
std::string itemText(const QTreeWidgetItem* item);
// Adds a project (parent null, image 0) or category (image 1) item with an unticked check box.
QTreeWidgetItem* addTreeItem(QTreeWidget& tree, QTreeWidgetItem* parent, const std::string& text);

}  // namespace lumvex
