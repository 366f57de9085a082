// The main window: the project tree and the category lists of the loaded projects beside the tabs
// of design lists and drawing, and the project and category commands.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <QMainWindow>

#include "lumvex/app/material_preview.h"
#include "lumvex/app/project_tree.h"
#include "lumvex/app/report_commands.h"
#include "lumvex/editor/drawing_editor.h"
#include "lumvex/materials/profile_database.h"

class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QStackedWidget;

namespace lumvex {

inline const char* const kMainTitle = "Tarsel铝合金门窗设计软件 V1.5.0 版";

// One loaded category: its list view of designs. Project and category are kept beside the tag
// text, so a name holding "|" made outside the program still finds its own folder.
// The profile systems offered for one series, as the material database last filled them.
class SystemChoices : public SystemComboBox {
  public:
    void clearItems() override { items_.clear(); current_ = -1; }
    void addItem(const std::string& text) override { items_.push_back(text); }
    int itemCount() const override { return static_cast<int>(items_.size()); }
    std::string itemText(int index) const override { return items_.at(static_cast<size_t>(index)); }
    void setCurrentItem(int index) override { current_ = index; }
    int currentItem() const { return current_; }

  private:
    std::vector<std::string> items_;
    int current_ = -1;
};

struct CategoryList {
    std::string project;
    std::string category;
    QListWidget* view = nullptr;
    std::string tag() const { return project + "|" + category; }
};

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(std::string runDirectory, QWidget* parent = nullptr);

    // After the ProjectPicker closed: new category lists, the tree of the ticked items, the file
    // count, the LoadingWindow (modal over `owner`), then the window shown.
    void loadProjects(const std::vector<ProjectSelection>& selections, QWidget* owner);
    void buildCategoryLists(const std::vector<ProjectSelection>& selections);
    void fillProjectTree(const std::vector<ProjectSelection>& selections);
    // Plain files of every loaded category folder, whatever they hold.
    int32_t countDesignFiles() const;

    // Menu "重新加载门窗工程(&J)": the ProjectPicker, modal; returns once the choice is loaded.
    void reloadProjects();
    // Selection of a tree item: caption, current folders, [gcmc] and the shown list.
    void openTreeItem();
    void createProject();
    void createCategory(bool fromDoubleClick = false);
    void deleteProject();
    void deleteCategory();
    void copyDesign();
    // The list of the tree's current category, or null.
    QListWidget* findCategoryList() const;
    // Adds (replace false) or replaces the row of design `code` of a category list from its file.
    bool showDesignRow(QListWidget& list, const std::string& folder, const std::string& code, bool replace);
    void showCountLine(QListWidget& list);

    const std::string& runDirectory() const { return runDirectory_; }
    std::string dataFolder() const { return usableDataFolder(runDirectory_); }
    std::vector<CategoryList>& categoryLists() { return categoryLists_; }
    QTreeWidget& tree() { return *tree_; }
    QTabWidget& tabs() { return *tabs_; }
    QListWidget& templateList() { return *templateList_; }
    int32_t loadFileCount() const { return loadFileCount_; }
    // Category list views are made here only: tagged, and their events routed to the same handlers.
    QListWidget* makeCategoryList(const std::string& project, const std::string& category);

    // The report, optimisation, preview and CAD commands read the window through these.
    OutputContext outputContext();
    PreviewRequest previewRequest() const;
    void previewMaterials();
    DrawingEditor& editor() { return editor_; }
    // Casement window, casement door, sliding window, sliding door.
    std::array<SystemChoices, 4>& systemChoices() { return systemChoices_; }

  private:
    void buildOutputMenus();
    void dropCategoryList(size_t index);
    void showTreeMenu(const QPoint& at);
    void showListMenu(QListWidget* list, const QPoint& at);
    void buildMenus();
    // A name typed for a project or category: the reason it cannot become a folder, or empty.
    static std::string checkFolderName(const std::string& name);

    std::string runDirectory_;
    QTreeWidget* tree_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QStackedWidget* lists_ = nullptr;
    QListWidget* templateList_ = nullptr;
    std::vector<CategoryList> categoryLists_;
    QListWidget* activeCategoryList_ = nullptr;
    int32_t loadFileCount_ = 0;
    DrawingEditor editor_{runDirectory_};
    std::array<SystemChoices, 4> systemChoices_;
};

// The text of a design row: "( width × height )  -  quantity 樘" (GBK).
std::string designRowText(double width, double height, int32_t quantity);

}  // namespace lumvex
