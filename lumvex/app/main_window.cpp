#include "lumvex/app/main_window.h"

#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/dialogs.h"
#include "common/fs.h"
#include "common/ini.h"
#include "common/texts.h"
#include "lumvex/app/loading_window.h"
#include "lumvex/app/project_picker.h"
#include "lumvex/editor/design_file.h"
#include "lumvex/model/design_state.h"
#include "platform/qt_text.h"

namespace lumvex {

namespace {

const char* const kDrawingTitle = "绘图消息：";
const int kWarning = common::kIconWarning;
const int kAskWarning = common::kIconWarning | common::kOkCancel;

namespace fs = common::fs;

QString q(const std::string& gbk) { return platform::toQString(gbk); }

}  // namespace

std::string designRowText(double width, double height, int32_t quantity) {
    return "( " + common::doubleToText(width) + " × " + common::doubleToText(height) + " )  -  " +
           common::intToText(quantity) + " 樘";
}

MainWindow::MainWindow(std::string runDirectory, QWidget* parent)
    : QMainWindow(parent), runDirectory_(std::move(runDirectory)) {
    setWindowTitle(q(kMainTitle));
    resize(1024, 740);

    auto* splitter = new QSplitter(this);
    auto* projects = new QGroupBox(q("工程目录"), splitter);
    tree_ = new QTreeWidget(projects);
    tree_->setHeaderHidden(true);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* projectsLayout = new QVBoxLayout(projects);
    projectsLayout->addWidget(tree_);

    tabs_ = new QTabWidget(splitter);
    lists_ = new QStackedWidget;
    templateList_ = new QListWidget;
    lists_->addWidget(templateList_);
    tabs_->addTab(lists_, q("门窗列表"));
    tabs_->addTab(new QWidget, q("门窗绘制"));
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 780});
    setCentralWidget(splitter);
    statusBar()->showMessage(QString());
    buildMenus();

    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { openTreeItem(); });
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { propagateTreeTick(*tree_, item); });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (tree_->currentItem() != nullptr && tree_->currentItem()->parent() == nullptr) createCategory(true);
    });
    connect(tree_, &QTreeWidget::customContextMenuRequested, this, &MainWindow::showTreeMenu);
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(q("文件(&F)"));
    file->addAction(q("新建门窗工程(&N)"), this, &MainWindow::createProject);
    file->addAction(q("新建门窗类别(&M)"), this, [this] { createCategory(); });
    file->addAction(q("删除门窗工程(&S)"), this, &MainWindow::deleteProject);
    file->addAction(q("删除门窗类别(&L)"), this, &MainWindow::deleteCategory);
    file->addAction(q("重新加载门窗工程(&J)"), this, &MainWindow::reloadProjects);
    file->addSeparator();
    file->addAction(q("退出(&X)"), this, &QWidget::close);
    buildOutputMenus();
}

QListWidget* MainWindow::makeCategoryList(const std::string& project, const std::string& category) {
    auto* view = new QListWidget;
    view->setViewMode(QListView::IconMode);
    view->setIconSize(QSize(296, 296));
    view->setResizeMode(QListView::Adjust);
    view->setMovement(QListView::Static);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->setProperty("tag", q(project + "|" + category));
    lists_->addWidget(view);
    // Every copy raises its events to the same handlers, which take it as the active list.
    connect(view, &QListWidget::itemSelectionChanged, this, [this, view] {
        activeCategoryList_ = view;
        showCountLine(*view);
    });
    connect(view, &QListWidget::customContextMenuRequested, this,
            [this, view](const QPoint& at) { showListMenu(view, at); });
    categoryLists_.push_back({project, category, view});
    return view;
}

void MainWindow::dropCategoryList(size_t index) {
    QListWidget* view = categoryLists_[index].view;
    if (activeCategoryList_ == view) activeCategoryList_ = nullptr;
    lists_->removeWidget(view);
    view->deleteLater();
    categoryLists_.erase(categoryLists_.begin() + static_cast<std::ptrdiff_t>(index));
}

void MainWindow::buildCategoryLists(const std::vector<ProjectSelection>& selections) {
    while (!categoryLists_.empty()) dropCategoryList(categoryLists_.size() - 1);
    for (const ProjectSelection& s : selections)
        for (const std::string& category : s.categories) makeCategoryList(s.project, category);
}

void MainWindow::fillProjectTree(const std::vector<ProjectSelection>& selections) {
    const QSignalBlocker blocker(tree_);
    tree_->clear();
    for (const ProjectSelection& s : selections) {
        QTreeWidgetItem* project = addTreeItem(*tree_, nullptr, s.project);
        for (const std::string& category : s.categories) addTreeItem(*tree_, project, category);
        project->setExpanded(true);
    }
}

int32_t MainWindow::countDesignFiles() const {
    const std::string data = dataFolder();
    if (data.empty()) return 0;
    int64_t count = 0;
    for (const CategoryList& c : categoryLists_)
        count += static_cast<int64_t>(common::fs::listFiles(data + "/" + c.project + "/" + c.category).size());
    return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

void MainWindow::loadProjects(const std::vector<ProjectSelection>& selections, QWidget* owner) {
    buildCategoryLists(selections);
    fillProjectTree(selections);
    loadFileCount_ = countDesignFiles();
    std::vector<CategoryFolder> folders;
    const std::string data = dataFolder();
    for (const CategoryList& c : categoryLists_)
        folders.push_back({data.empty() ? std::string() : data + "/" + c.project + "/" + c.category + "/", c.view});
    {
        LoadingWindow loading(std::move(folders), loadFileCount_, owner);
        loading.exec();
    }
    show();
    lists_->setCurrentWidget(templateList_);
}

void MainWindow::reloadProjects() {
    ProjectPicker picker(runDirectory_, nullptr,
                         [this](const std::vector<ProjectSelection>& s) { loadProjects(s, this); }, this);
    picker.exec();
}

void MainWindow::openTreeItem() {
    QTreeWidgetItem* item = tree_->currentItem();
    if (item == nullptr) return;
    const std::string ini = runDirectory_ + "/szwj.ini";
    if (item->parent() == nullptr) {
        const std::string project = itemText(item);
        setWindowTitle(q(std::string(kMainTitle) + " - " + project));
        designState.designFolder.clear();
        designState.dataFolder.clear();
        common::iniWrite(ini, "gcmc", "data", project);
        return;
    }
    const std::string project = itemText(item->parent());
    const std::string category = itemText(item);
    tabs_->setCurrentIndex(0);
    common::iniWrite(ini, "gcmc", "data", project + "→" + category);
    const std::string data = dataFolder();
    designState.designFolder = data.empty() ? std::string() : data + "/" + project + "/" + category + "/";
    setWindowTitle(q(std::string(kMainTitle) + " - " + project + " - " + category));
    designState.dataFolder = designState.designFolder.empty() ? std::string() : designState.designFolder + "DATA/";
    QWidget* shown = templateList_;
    for (const CategoryList& c : categoryLists_)
        if (c.project == project && c.category == category) shown = c.view;
    lists_->setCurrentWidget(shown);
}

std::string MainWindow::checkFolderName(const std::string& name) {
    std::string reason = common::fs::checkFileName(name);
    if (reason.empty() && name.find('|') != std::string::npos) reason = "名称中不能含有字符\"|\"!";
    return reason;
}

void MainWindow::createProject() {
    const auto name = common::dialogs().inputBox("新建门窗工程", "", "请输入工程名称");
    if (!name) return;
    const std::string data = dataFolder();
    if (data.empty()) return;
    if (common::fs::exists(data + "/" + *name)) {
        common::messageBox("工程名称不能重复!", kWarning, kDrawingTitle);
        return;
    }
    if (const std::string reason = checkFolderName(*name); !reason.empty()) {
        common::messageBox(reason, kWarning, kDrawingTitle);
        return;
    }
    if (!common::fs::createFolder(data + "/" + *name)) {
        common::messageBox("无法创建工程文件夹:" + data + "/" + *name, kWarning, kDrawingTitle);
        return;
    }
    const QSignalBlocker blocker(tree_);
    addTreeItem(*tree_, nullptr, *name);
}

void MainWindow::createCategory(bool fromDoubleClick) {
    QTreeWidgetItem* project = tree_->currentItem();
    if (project == nullptr) return;
    if (!fromDoubleClick && project->parent() != nullptr) {
        common::messageBox("请选择要新建类别的门窗工程!", kWarning, kDrawingTitle);
        return;
    }
    const auto name = common::dialogs().inputBox("新建门窗类别", "", "请输入门窗类别");
    if (!name) return;
    const std::string data = dataFolder();
    if (data.empty()) return;
    const std::string projectName = itemText(project);
    const std::string folder = data + "/" + projectName + "/" + *name;
    if (common::fs::exists(folder)) {
        common::messageBox("门窗类别名称不能重复!", kWarning, kDrawingTitle);
    } else if (const std::string reason = checkFolderName(*name); !reason.empty()) {
        common::messageBox(reason, kWarning, kDrawingTitle);
    } else if (!common::fs::createFolderPath(folder + "/DATA/")) {
        common::messageBox("无法创建类别文件夹:" + folder, kWarning, kDrawingTitle);
    } else {
        const QSignalBlocker blocker(tree_);
        addTreeItem(*tree_, project, *name);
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
    const std::string data = dataFolder();
    if (data.empty()) return;
    const std::string project = itemText(item);
    common::fs::deleteFolder(data + "/" + project);
    for (size_t i = categoryLists_.size(); i-- > 0;)
        if (categoryLists_[i].project == project) dropCategoryList(i);
    delete item;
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
    const std::string data = dataFolder();
    if (data.empty()) return;
    const std::string project = itemText(item->parent());
    const std::string category = itemText(item);
    common::fs::deleteFolder(data + "/" + project + "/" + category);
    for (size_t i = categoryLists_.size(); i-- > 0;)
        if (categoryLists_[i].project == project && categoryLists_[i].category == category) dropCategoryList(i);
    delete item;
}

QListWidget* MainWindow::findCategoryList() const {
    const QTreeWidgetItem* item = tree_->currentItem();
    if (item == nullptr || item->parent() == nullptr) return nullptr;
    const std::string project = itemText(item->parent());
    const std::string category = itemText(item);
    for (const CategoryList& c : categoryLists_)
        if (c.project == project && c.category == category) return c.view;
    return nullptr;
}

bool MainWindow::showDesignRow(QListWidget& list, const std::string& folder, const std::string& code, bool replace) {
    std::string bytes;
    DesignFile file;
    if (!common::fs::readWholeFile(folder + code, bytes) || !readDesignFile(bytes, file, DesignReadDepth::ListRow))
        return false;
    const QString name = q(code);
    const QString details = q(designRowText(file.header.width, file.header.height, file.header.quantity));
    QListWidgetItem* row = nullptr;
    if (replace)
        for (int i = 0; i < list.count() && row == nullptr; ++i)
            if (list.item(i)->data(Qt::UserRole).toString() == name) row = list.item(i);
    if (row == nullptr) row = new QListWidgetItem(&list);
    row->setIcon(QIcon(QPixmap::fromImage(thumbnailFromBmp(file.header.picture))));
    row->setText(name + "\n" + details);
    row->setData(Qt::UserRole, name);
    row->setData(Qt::UserRole + 1, details);
    return true;
}

void MainWindow::copyDesign() {
    QListWidget* list = findCategoryList();
    if (list == nullptr || list->currentItem() == nullptr || !list->currentItem()->isSelected()) return;
    const std::string code = platform::fromQString(list->currentItem()->data(Qt::UserRole).toString());
    if (code.empty() || designState.designFolder.empty()) return;
    const std::string copy = code + "(副本)";
    if (!fs::isFile(designState.designFolder + code) || !fs::isFile(designState.dataFolder + code)) {
        common::messageBox("门窗" + code + "复制失败:找不到它的文件!", kWarning, kDrawingTitle);
        return;
    }
    if (!fs::copyFile(designState.designFolder + code, designState.designFolder + copy) ||
        !fs::copyFile(designState.dataFolder + code, designState.dataFolder + copy)) {
        common::messageBox("门窗" + code + "复制失败:无法写入" + copy + "!", kWarning, kDrawingTitle);
        return;
    }
    if (!showDesignRow(*list, designState.designFolder, copy, false))
        common::messageBox("门窗" + copy + "的数据文件无法读取!", kWarning, kDrawingTitle);
}

void MainWindow::showCountLine(QListWidget& list) {
    statusBar()->showMessage(q("当前分类门窗总数量:" + common::intToText(list.count()) + " 个, 当前选中的有:" +
                               common::intToText(list.selectedItems().size()) + " 个"));
}

void MainWindow::showTreeMenu(const QPoint& at) {
    QTreeWidgetItem* item = tree_->currentItem();
    if (item == nullptr) return;
    QMenu menu(this);
    if (item->parent() == nullptr) {
        menu.setTitle(q("新门窗工程"));
        menu.addAction(q("新建门窗工程"), this, &MainWindow::createProject);
        menu.addAction(q("新建门窗类别"), this, [this] { createCategory(); });
        menu.addAction(q("删除门窗工程"), this, &MainWindow::deleteProject);
    } else {
        menu.setTitle(q("新门窗类别"));
        menu.addAction(q("删除门窗类别"), this, &MainWindow::deleteCategory);
    }
    menu.exec(tree_->viewport()->mapToGlobal(at));
}

void MainWindow::showListMenu(QListWidget* list, const QPoint& at) {
    activeCategoryList_ = list;
    if (list->selectedItems().isEmpty()) return;
    QMenu menu(this);
    menu.addAction(q("复制门窗"), this, &MainWindow::copyDesign);
    menu.addAction(q("删除门窗"));
    menu.addAction(q("预览材料信息"), this, &MainWindow::previewMaterials);
    menu.addAction(q("当前选择到报表"), this, [this] { exportSelectedToReport(outputContext()); });
    menu.addAction(q("当前选择优化"), this, [this] { optimiseSelectedInList(outputContext()); });
    menu.exec(list->viewport()->mapToGlobal(at));
}

}  // namespace lumvex
