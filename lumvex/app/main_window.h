// The main window: the project tree, the component properties and the design information on the
// left; the tabs of design lists and drawing canvas on the right; two toolbars, the profile-system
// combo boxes, the menus and the status bar.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lumvex/app/material_preview.h"
#include "lumvex/app/project_tree.h"
#include "lumvex/app/report_commands.h"
#include "lumvex/editor/drawing_editor.h"
#include "lumvex/editor/qt_design_list.h"
#include "lumvex/materials/profile_database.h"

class QAction;
class QGroupBox;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform {
class QtGrid;
}

namespace lumvex {

class EditorControls;

inline const char* const kMainTitle = "Tarsel铝合金门窗设计软件 V1.5.0 版";

// A profile-system combo box: shows the systems of one series and keeps each item's GBK bytes, so
// a name survives unchanged whatever Qt makes of it.
class SystemCombo : public QComboBox, public SystemComboBox {
  public:
    explicit SystemCombo(QWidget* parent = nullptr) : QComboBox(parent) {}
    void clearItems() override;
    void addItem(const std::string& text) override;
    int itemCount() const override { return static_cast<int>(items_.size()); }
    std::string itemText(int index) const override;
    void setCurrentItem(int index) override { setCurrentIndex(index); }
    // The GBK text of the selected item; empty when none is.
    std::string currentSystem() const { return itemText(currentIndex()); }

  private:
    std::vector<std::string> items_;
};

// One loaded category: its list view of designs. Project and category are kept beside the tag
// text, so a name holding "|" made outside the program still finds its own folder.
struct CategoryList {
    std::string project;
    std::string category;
    QtDesignList* view = nullptr;
    std::string tag() const { return project + "|" + category; }
};

// "关于窗口": the program's name and version.
class AboutBox : public QDialog {
  public:
    explicit AboutBox(QWidget* parent = nullptr);
};

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(std::string runDirectory, QWidget* parent = nullptr);
    ~MainWindow() override;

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
    // Menu "删除门窗数据(&D)" and the list's "删除门窗": the selected designs of the current
    // category's list, without a question.
    void deleteDesigns();
    // The list of the tree's current category, or null.
    QtDesignList* findCategoryList() const;
    void showCountLine(QtDesignList& list);

    // Rows 1 to 5 of the design-information grid into the design header.
    void readDesignHeader();
    // The header read for a command that uses it (the save, the drawing report, the material preview
    // of the drawing): false, after the warning naming the field and its range, when a number of the
    // grid is refused; the command then computes nothing.
    bool readUsableDesignHeader();
    // Every value cell of the design-information grid read-only (locked) or editable.
    void lockHeaderGrid(bool locked = true);
    bool headerGridLocked() const;
    // Menu "保存(&B)" and toolbar 2's save button.
    void saveDesignCommand();
    // Toolbar 2, by the index of the pressed button: 3 save, 8 undo, 9 redo, 11 delete.
    void pressToolBar2(int index);
    // A double click on a design row: the design into the editor and the drawing tab shown.
    void openDesign(QtDesignList& list);

    const std::string& runDirectory() const { return runDirectory_; }
    std::string dataFolder() const { return usableDataFolder(runDirectory_); }
    // The data folder for a command that needs it; when it cannot be used, the user is told which
    // setting of which file is wrong and the text is empty.
    std::string commandDataFolder() const {
        return checkDataFolderSetting(runDirectory_) ? dataFolder() : std::string();
    }
    std::vector<CategoryList>& categoryLists() { return categoryLists_; }
    QTreeWidget& tree() { return *tree_; }
    QTabWidget& tabs() { return *tabs_; }
    QtDesignList& templateList() { return *templateList_; }
    QTableWidget& headerTable() { return *headerTable_; }
    platform::QtGrid& headerGrid() { return *headerGrid_; }
    EditorControls& editorControls() { return *controls_; }
    QToolBar& toolBar2() { return *toolBar2_; }
    QSplitter& columnSplitter() { return *columnSplitter_; }  // splitter bars 2 and 3
    QSplitter& mainSplitter() { return *mainSplitter_; }      // splitter bar 1
    QGroupBox& designGroup() { return *designGroup_; }
    int32_t loadFileCount() const { return loadFileCount_; }
    // Category list views are made here only: tagged, and their events routed to the same handlers.
    QtDesignList* makeCategoryList(const std::string& project, const std::string& category);

    // Runs a command that may let window events run meanwhile (a progress window, a library's
    // window, a box or a dialog). A close of this window during the command hides it; the window goes
    // only once the command has returned, so the command never reaches a deleted window, and the
    // program then ends.
    void runCommand(const std::function<void()>& command);
    // The handler of a user's action in this window, run as a command (runCommand): every item of
    // the window's own menus, toolbars and right-click menus and every double click on its tree or
    // lists goes through it, so that the desktop's close of the window is taken while a box, an
    // input box or a dialog of the action is up, the answer is done, and the program ends after it.
    std::function<void()> asCommand(std::function<void()> action);
    // Whether a command runs: a close now hides the window and leaves its end to the command's.
    bool commandRunning() const;

    // The report, optimisation, preview and CAD commands read the window through these.
    OutputContext outputContext();
    PreviewRequest previewRequest();
    void previewMaterials();
    void exportDrawingReport();
    DrawingEditor& editor() { return editor_; }
    // Casement window, casement door, sliding window, sliding door (combo boxes 1, 3, 2, 4).
    std::array<SystemCombo*, 4>& systemCombos() { return systemCombos_; }
    // Status bar part 0: messages and the count line.
    QString statusMessage() const;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildLayout();
    void buildToolBar2();
    void buildSystemTabs();
    void buildHeaderGrid();
    void buildMenus();
    void buildOutputMenus();
    void dropCategoryList(size_t index);
    // Deletes the tree item of a deleted project or category, leaving no item current.
    void removeCurrentTreeItem(QTreeWidgetItem* item);
    void showTreeMenu(const QPoint& at);
    void showListMenu(QtDesignList* list, const QPoint& at);
    void syncEditorLists();
    // The project of the tree's current category; empty when a project or nothing is current.
    std::string currentProjectOfCategory() const;
    // A name typed for a project or category: the reason it cannot become a folder, or empty.
    static std::string checkFolderName(const std::string& name);

    std::string runDirectory_;
    DrawingEditor editor_{runDirectory_};
    std::unique_ptr<EditorControls> controls_;
    QTreeWidget* tree_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QStackedWidget* lists_ = nullptr;
    QtDesignList* templateList_ = nullptr;
    QTableWidget* headerTable_ = nullptr;
    std::unique_ptr<platform::QtGrid> headerGrid_;
    QToolBar* toolBar2_ = nullptr;
    QSplitter* columnSplitter_ = nullptr;
    QSplitter* mainSplitter_ = nullptr;
    QGroupBox* designGroup_ = nullptr;
    std::array<SystemCombo*, 4> systemCombos_{};
    std::vector<CategoryList> categoryLists_;
    QtDesignList* activeCategoryList_ = nullptr;
    int32_t loadFileCount_ = 0;
};

// The text of a design row as the loader writes it: "( width × height )  -  quantity 樘" (GBK).
std::string designRowText(double width, double height, int32_t quantity);

}  // namespace lumvex
