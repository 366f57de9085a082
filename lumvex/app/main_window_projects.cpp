// The main window's projects and categories: the reload of the picker, a new or deleted project or
// category, and the tree's right-click menu that offers them.
#include <QMenu>
#include <QStackedWidget>
#include <QTreeWidget>

#include "common/dialogs.h"
#include "common/fs.h"
#include "common/texts.h"
#include "lumvex/app/main_window.h"
#include "lumvex/app/main_window_boxes.h"
#include "lumvex/app/project_picker.h"
#include "platform/qt_text.h"

namespace lumvex {

namespace {

using namespace main_window_boxes;

namespace fs = common::fs;

// Shorthand that showTreeMenu uses for its menu title and action texts, passing each literal
// through platform::toQString.
QString q(const char* gbk) { return platform::toQString(gbk); }

}  // namespace

void MainWindow::reloadProjects() {
    // The LoadingWindow belongs to the picker, as at start.
    ProjectPicker* owner = nullptr;
    // The picker gets no prepareMainWindow callback, because the main window already exists. Its
    // onClosed hands the ticked selections to loadProjects together with the picker that produced
    // them.
    ProjectPicker picker(
        runDirectory_, nullptr,
        [this, &owner](const std::vector<ProjectSelection>& s) { loadProjects(s, owner); }, this);
    // Set only after construction, because the lambda cannot name the picker while it is still
    // being built. The lambda captures owner by reference, so finish, which runs from done or
    // closeEvent during exec, sees the picker's address.
    owner = &picker;
    picker.exec();
}

// Gives at most one reason: '|' is checked only when fs::checkFileName has none. The report
// commands join data file paths with '|', so a folder name containing it would split a path in
// their lists.
std::string MainWindow::checkFolderName(const std::string& name) {
    std::string reason = fs::checkFileName(name);
    if (reason.empty() && common::containsCharacter(name, '|')) reason = "名称中不能含有字符\"|\"!";
    return reason;
}

void MainWindow::createProject() {
    const auto name = common::dialogs().inputBox("新建门窗工程", "", "请输入工程名称");
    if (!name) return;
    // The name is judged before the disk: "" or ".." name a folder that is there, yet that is not
    // why they are refused.
    if (const std::string reason = checkFolderName(*name); !reason.empty()) {
        common::messageBox(reason, kWarning, kDrawingTitle);
        return;
    }
    // An empty result from commandDataFolder ends the command here, with no box from this method.
    const std::string data = commandDataFolder();
    if (data.empty()) return;
    if (fs::exists(data + "/" + *name)) {
        common::messageBox("工程名称不能重复!", kWarning, kDrawingTitle);
        return;
    }
    if (!fs::createFolder(data + "/" + *name)) {
        common::messageBox("无法创建工程文件夹:" + data + "/" + *name, kWarning, kDrawingTitle);
        return;
    }
    // Blocks the tree's signals, such as itemChanged from addTreeItem's setCheckState, so the
    // window's handlers don't react while the new unticked project is appended at the end of the
    // top level.
    const QSignalBlocker blocker(tree_);
    addTreeItem(*tree_, nullptr, *name);
}

void MainWindow::createCategory(bool fromDoubleClick) {
    QTreeWidgetItem* project = tree_->currentItem();
    if (project == nullptr) return;
    // When fromDoubleClick is true this check is skipped, so the current item is used as the
    // project whatever its level.
    if (!fromDoubleClick && project->parent() != nullptr) {
        common::messageBox("请选择要新建类别的门窗工程!", kWarning, kDrawingTitle);
        return;
    }
    const auto name = common::dialogs().inputBox("新建门窗类别", "", "请输入门窗类别");
    if (!name) return;
    if (const std::string reason = checkFolderName(*name); !reason.empty()) {
        common::messageBox(reason, kWarning, kDrawingTitle);
        // The project is also expanded when the name is refused, matching the end of the method.
        // It stays as it was only on a cancelled dialog or an empty data folder.
        project->setExpanded(true);
        return;
    }
    const std::string data = commandDataFolder();
    if (data.empty()) return;
    const std::string projectName = itemText(project);
    const std::string folder = data + "/" + projectName + "/" + *name;
    if (fs::exists(folder)) {
        common::messageBox("门窗类别名称不能重复!", kWarning, kDrawingTitle);
    } else if (!fs::createFolderPath(folder + "/DATA/")) {
        common::messageBox("无法创建类别文件夹:" + folder, kWarning, kDrawingTitle);
    } else {
        const QSignalBlocker blocker(tree_);
        addTreeItem(*tree_, project, *name);
        // Registers the category's list under the project and category names, the same pair
        // deleteCategory matches when it drops lists.
        makeCategoryList(projectName, *name);
    }
    project->setExpanded(true);
}

void MainWindow::deleteProject() {
    QTreeWidgetItem* item = tree_->currentItem();
    if (item == nullptr) return;
    if (item->parent() != nullptr) {
        common::messageBox("请选择要删除的门窗工程!", kWarning, kDrawingTitle);
        return;
    }
    if (common::messageBox("如果删除门窗工程,则下属分类将全部删除!是否继续删除?", kAskWarning, "提示信息:") !=
        common::MessageAnswer::Ok)
        return;
    const std::string data = commandDataFolder();
    if (data.empty()) return;
    const std::string project = itemText(item);
    fs::deleteFolder(data + "/" + project);
    // Runs downward so that dropCategoryList(i) can remove entry i without shifting entries not
    // yet visited. For example, with 3 entries i takes 2, 1, 0, and dropping 1 leaves entry 0
    // where it was. The i-- > 0 test stops after 0 without unsigned wrap-around.
    for (size_t i = categoryLists_.size(); i-- > 0;)
        if (categoryLists_[i].project == project) dropCategoryList(i);
    removeCurrentTreeItem(item);
}

void MainWindow::deleteCategory() {
    QTreeWidgetItem* item = tree_->currentItem();
    if (item == nullptr) return;
    if (item->parent() == nullptr) {
        common::messageBox("请选择要删除的门窗类别!", kWarning, kDrawingTitle);
        return;
    }
    if (common::messageBox("此分类门窗数据将彻底清除!是否继续删除?", kAskWarning, "提示信息:") !=
        common::MessageAnswer::Ok)
        return;
    const std::string data = commandDataFolder();
    if (data.empty()) return;
    const std::string project = itemText(item->parent());
    const std::string category = itemText(item);
    fs::deleteFolder(data + "/" + project + "/" + category);
    // Both names must match, since the same category name can exist under several projects.
    for (size_t i = categoryLists_.size(); i-- > 0;)
        if (categoryLists_[i].project == project && categoryLists_[i].category == category)
            dropCategoryList(i);
    removeCurrentTreeItem(item);
}

void MainWindow::removeCurrentTreeItem(QTreeWidgetItem* item) {
    // Qt would make a neighbour current and open it: its caption, [gcmc] and folders would follow
    // without the user choosing it. The tree is left without a current item and the list tab shows
    // the empty list until the user picks one.
    const QSignalBlocker blocker(tree_);
    // Deleting a QTreeWidgetItem detaches it from the tree and deletes its children, so a
    // project's categories go with it.
    delete item;
    tree_->setCurrentItem(nullptr);
    tree_->clearSelection();
    lists_->setCurrentWidget(templateList_);
}

// The menu is built from the current item, not from the item at `at`; the point only places the
// menu, mapped from viewport to global coordinates. A project gets new project, new category and
// delete project; a category gets only delete category.
void MainWindow::showTreeMenu(const QPoint& at) {
    QTreeWidgetItem* item = tree_->currentItem();
    if (item == nullptr) return;
    QMenu menu(this);
    if (item->parent() == nullptr) {
        menu.setTitle(q("新门窗工程"));
        menu.addAction(q("新建门窗工程"), this, asCommand([this] { createProject(); }));
        menu.addAction(q("新建门窗类别"), this, asCommand([this] { createCategory(); }));
        menu.addAction(q("删除门窗工程"), this, asCommand([this] { deleteProject(); }));
    } else {
        menu.setTitle(q("新门窗类别"));
        menu.addAction(q("删除门窗类别"), this, asCommand([this] { deleteCategory(); }));
    }
    menu.exec(tree_->viewport()->mapToGlobal(at));
}

}  // namespace lumvex
