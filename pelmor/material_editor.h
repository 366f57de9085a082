// The MaterialEditor: the window in which the fabricator picks a series, manages its profile systems
// and the materials of the selected system, its glass types and its accessory script.
#pragma once

#include <QDialog>
#include <QList>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pelmor/database_paths.h"
#include "pelmor/material_list.h"

class QAction;
class QComboBox;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QMenuBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace pelmor {

class GlassGrid;
class ScriptEditor;
class MaterialWindow;

class MaterialEditor : public QDialog {
  public:
    explicit MaterialEditor(const std::string& runDirectory, QWidget* parent = nullptr);
    ~MaterialEditor() override;

    const DatabasePaths& paths() const { return paths_; }

    // The selection: the category is the combo box's text, the system the selected item's text
    // (empty with none selected; an empty name is a valid system, so ask hasSystem()).
    std::string currentCategory() const;
    std::string currentSystem() const;
    bool hasSystem() const;
    int32_t currentSystemRecord() const;  // the selected system's record number in MLData.edb, 0 for none

    // The (category, system) whose glass types and script the two panes were loaded from; nothing
    // when they were loaded while no system was selected. The panes are saved to this system only.
    struct SystemKey {
        std::string category;
        std::string system;
        bool operator==(const SystemKey&) const = default;
    };
    const std::optional<SystemKey>& shownSystem() const { return shownSystem_; }

    // Window events.
    void openMaterialEditor();
    // True when the window may close: only edited panes are saved; when a save fails or is refused
    // the user chooses between closing without it and staying.
    bool closeMaterialEditor();
    void onCategorySelected();
    void onSystemSelected();

    void fillSystemList();
    void fillMaterialList();

    // Profile systems.
    void addProfileSystem();
    void renameProfileSystem();
    void deleteProfileSystem();

    // Materials.
    void newMaterial();
    void openMaterialForEdit(bool modal);
    void deleteMaterial();
    void deleteAllMaterials();
    void showEditMenu(const QPoint& position);
    void openMaterialPicker(int mode);  // 0 copy into the current system, 1 fill a material window

    // A material window wrote record `recordNumber` of (category, system): its row is rewritten, or
    // added when the material belongs to the system shown, found by material ID.
    void materialWritten(int32_t recordNumber, int64_t materialId, const std::string& category,
                         const std::string& system, const MaterialColumns& columns);
    // Opens a material window owned by this window (modal or not); it takes over the stored
    // MaterialToEdit as it is created.
    MaterialWindow* openMaterialWindow(bool modal);
    // The material windows open at this moment.
    QList<MaterialWindow*> materialWindows() const;

    // Glass types and accessory script of the selected system. setupGlassGrid and setupScriptEditor
    // fill the two group boxes once; the load steps run whenever a system is selected; a save gives
    // false when it refused or could not be stored.
    void setupGlassGrid();
    void setupScriptEditor();
    void loadGlassTypes();
    void loadAccessoryScript();
    void highlightWholeScript();
    bool saveGlassTypes();
    bool saveAccessoryScript();
    // Whether the panes hold other glass types or another script than were last loaded or saved.
    bool glassTypesEdited() const;
    bool accessoryScriptEdited() const;
    // Attachment menus: their enabled state follows the selected row; the extra menu items of
    // attachments, the relation table, help and the two saves are connected by connectExtraMenus.
    void updateAttachMenus();
    void connectExtraMenus();

    // Widgets, for the parts of the editor built elsewhere and for tests.
    QComboBox* categoryBox() const { return categoryBox_; }
    QListWidget* systemList() const { return systemList_; }
    QTreeWidget* materialList() const { return materialList_; }
    QGroupBox* glassGroup() const { return glassGroup_; }
    QGroupBox* scriptGroup() const { return scriptGroup_; }
    QMenuBar* menuBar() const { return menuBar_; }
    QMenu* editMenu() const { return editMenu_; }

    QAction* newSystemAction() const { return newSystemAction_; }
    QAction* deleteSystemAction() const { return deleteSystemAction_; }
    QAction* newMaterialAction() const { return newMaterialAction_; }
    QAction* modifyMaterialAction() const { return modifyMaterialAction_; }
    QAction* deleteMaterialAction() const { return deleteMaterialAction_; }
    QAction* deleteAllMaterialsAction() const { return deleteAllMaterialsAction_; }
    QAction* referenceAndModifyAction() const { return referenceAndModifyAction_; }
    QAction* copyToSystemAction() const { return copyToSystemAction_; }
    QAction* saveGlassAction() const { return saveGlassAction_; }
    QAction* saveScriptAction() const { return saveScriptAction_; }
    QAction* reattachAction() const { return reattachAction_; }
    QAction* detachAction() const { return detachAction_; }
    QAction* relationTableAction() const { return relationTableAction_; }
    QAction* helpAction() const { return helpAction_; }

    // Filled by setupGlassGrid and setupScriptEditor inside their group boxes.
    GlassGrid* glassGrid_ = nullptr;
    ScriptEditor* scriptEditor_ = nullptr;

    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildMenus();
    void selectSystemRow(int row);  // selects without running onSystemSelected
    QListWidgetItem* selectedSystemItem() const;
    // The category and system the glass types and script are saved to.
    std::pair<std::string, std::optional<std::string>> paneSystem() const;
    // The glass grid's texts, to tell an edit.
    std::vector<std::string> glassTexts() const;
    // On the open MLData.edb: the record of the system (category, name) the list showed as
    // `record`, found by that key now; nothing, with a message and the lists read again, when the
    // system is gone (the databases are then closed).
    std::optional<int32_t> findShownSystem(int32_t record, const std::string& category,
                                           const std::string& name);
    // A row's material is gone or another now: closes the databases, says so naming it and reads
    // the list again.
    void refuseChangedMaterial(const std::string& label);
    // The record of the selected row's material, found now; nothing when no row is selected or,
    // refused as above, when the material is gone or another.
    std::optional<int32_t> selectedRowRecord();

    DatabasePaths paths_;
    QComboBox* categoryBox_ = nullptr;
    QListWidget* systemList_ = nullptr;
    QTreeWidget* materialList_ = nullptr;
    QGroupBox* glassGroup_ = nullptr;
    QGroupBox* scriptGroup_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QMenu* editMenu_ = nullptr;

    QAction* newSystemAction_ = nullptr;
    QAction* deleteSystemAction_ = nullptr;
    QAction* newMaterialAction_ = nullptr;
    QAction* modifyMaterialAction_ = nullptr;
    QAction* deleteMaterialAction_ = nullptr;
    QAction* deleteAllMaterialsAction_ = nullptr;
    QAction* referenceAndModifyAction_ = nullptr;
    QAction* copyToSystemAction_ = nullptr;
    QAction* saveGlassAction_ = nullptr;
    QAction* saveScriptAction_ = nullptr;
    QAction* reattachAction_ = nullptr;
    QAction* detachAction_ = nullptr;
    QAction* relationTableAction_ = nullptr;
    QAction* helpAction_ = nullptr;

    std::optional<SystemKey> shownSystem_;
    std::vector<std::string> loadedGlass_;  // the grid as last loaded or saved
    std::string loadedScript_;              // the script as last loaded or saved
    bool closing_ = false;
};

}  // namespace pelmor
