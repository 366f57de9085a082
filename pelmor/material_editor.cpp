// The MaterialEditor: the window in which the fabricator picks a series, manages its profile systems
// and the materials of the selected system, its glass types and its accessory script.
#include "pelmor/material_editor.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/dialogs.h"
#include "common/record_db.h"
#include "common/record_db_layouts.h"
#include "common/texts.h"
#include "pelmor/attachments.h"
#include "pelmor/material_ids.h"
#include "pelmor/material_picker.h"
#include "pelmor/material_store.h"
#include "pelmor/material_window.h"
#include "pelmor/modal.h"
#include "platform/qt_text.h"

namespace pelmor {

using platform::fromQString;
using platform::toQString;
namespace mat = common::material;
namespace sys = common::profile_system;

namespace {

// Deletes every material of (category, system) and purges the file.
void deleteMaterialsOf(const std::string& path, const std::string& category, const std::string& system) {
    // Record numbers stay fixed through the loop because deleteRecord only marks a record; the
    // marked ones go when purgeDeleted runs after it.
    common::RecordDatabase& db = common::recordDatabase();
    if (!openForWrite(path)) return;
    for (int32_t n = 1; n <= db.recordCount(); ++n) {
        db.goToRecord(n);
        if (db.readText(mat::kSystemName) == system && db.readText(mat::kCategory) == category)
            db.deleteRecord();
    }
    db.purgeDeleted();
    closeAfterWrite(path);
}

}  // namespace

// Builds the window: category and system groups at a fixed width on the left, the material list
// above the glass and script panes on the right; the glass and script group boxes get only an
// empty layout here, filled later by setupGlassGrid and setupScriptEditor.
MaterialEditor::MaterialEditor(const std::string& runDirectory, QWidget* parent)
    : QDialog(parent), paths_(runDirectory) {
    setWindowTitle(toQString("材料数据编辑窗口"));
    resize(997, 557);

    auto* categoryGroup = new QGroupBox(toQString("系统类别:"), this);
    // Its items, the series categories, are added by openMaterialEditor.
    categoryBox_ = new QComboBox(categoryGroup);
    (new QVBoxLayout(categoryGroup))->addWidget(categoryBox_);

    auto* systemGroup = new QGroupBox(toQString("型材系统:"), this);
    systemList_ = new QListWidget(systemGroup);
    systemList_->setSelectionMode(QAbstractItemView::SingleSelection);
    (new QVBoxLayout(systemGroup))->addWidget(systemList_);

    auto* materialGroup = new QGroupBox(toQString("主型材数据:"), this);
    materialList_ = createMaterialList(materialGroup);
    // A custom context menu, so that a right click pops up the edit menu through showEditMenu.
    materialList_->setContextMenuPolicy(Qt::CustomContextMenu);
    (new QVBoxLayout(materialGroup))->addWidget(materialList_);

    glassGroup_ = new QGroupBox(toQString("玻璃数据编辑:"), this);
    (new QVBoxLayout(glassGroup_))->setContentsMargins(4, 4, 4, 4);
    scriptGroup_ = new QGroupBox(toQString("配件脚本编辑器:"), this);
    scriptGroup_->setFixedSize(432, 208);
    // An empty layout for setupScriptEditor to put the script editor into.
    new QVBoxLayout(scriptGroup_);

    auto* left = new QVBoxLayout;
    // Narrow enough to leave the glass grid its full width beside the script editor.
    categoryGroup->setFixedWidth(172);
    systemGroup->setFixedWidth(172);
    left->addWidget(categoryGroup);
    left->addWidget(systemGroup, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(glassGroup_, 1);
    bottom->addWidget(scriptGroup_);
    auto* right = new QVBoxLayout;
    right->addWidget(materialGroup, 1);
    right->addLayout(bottom);
    auto* main = new QHBoxLayout;
    main->addLayout(left);
    main->addLayout(right, 1);
    auto* outer = new QVBoxLayout(this);
    // buildMenus must come before setMenuBar, since it creates menuBar_.
    buildMenus();
    outer->setMenuBar(menuBar_);
    outer->addLayout(main);

    // QComboBox::activated fires only on a choice by the user, not when openMaterialEditor sets
    // the index in code.
    connect(categoryBox_, &QComboBox::activated, this, [this] { onCategorySelected(); });
    // A mouse press makes an item current before it selects it, so the system is taken up once the
    // selection has changed, whether by mouse or keyboard.
    connect(systemList_, &QListWidget::itemSelectionChanged, this, [this] {
        // A change that leaves no item selected does not reload the material list or the panes.
        if (hasSystem()) onSystemSelected();
    });
    connect(systemList_, &QListWidget::itemDoubleClicked, this, [this] { renameProfileSystem(); });
    // A double click opens the material window modal; the menu's modify item opens it non-modal.
    connect(materialList_, &QTreeWidget::itemDoubleClicked, this, [this] { openMaterialForEdit(true); });
    connect(materialList_, &QTreeWidget::itemSelectionChanged, this, [this] { updateAttachMenus(); });
    connect(materialList_, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showEditMenu(materialList_->viewport()->mapToGlobal(pos)); });

    // Runs after every widget and connection exists, because it fills the lists and loads the
    // first system; connectExtraMenus follows it.
    openMaterialEditor();
    connectExtraMenus();
}

MaterialEditor::~MaterialEditor() = default;

// Creates all menus and actions; only the system, material and picker actions are connected here,
// the others by connectExtraMenus.
void MaterialEditor::buildMenus() {
    menuBar_ = new QMenuBar(this);
    auto add = [this](QMenu* menu, const char* text) { return menu->addAction(toQString(text)); };

    QMenu* create = menuBar_->addMenu(toQString("新建(&X)"));
    newSystemAction_ = add(create, "新建系列(&J)");
    deleteSystemAction_ = add(create, "删除系列(&S)");
    create->addSeparator();
    newMaterialAction_ = add(create, "新建材料(&L)");

    editMenu_ = menuBar_->addMenu(toQString("编辑(&B)"));
    modifyMaterialAction_ = add(editMenu_, "修改材料(&X)");
    editMenu_->addSeparator();
    deleteMaterialAction_ = add(editMenu_, "删除材料(&S)");
    deleteAllMaterialsAction_ = add(editMenu_, "删除全部材料(&U)");
    editMenu_->addSeparator();
    referenceAndModifyAction_ = add(editMenu_, "引用数据并修改(&Y)");
    copyToSystemAction_ = add(editMenu_, "引用数据到当前系统(&X)");
    editMenu_->addSeparator();
    saveGlassAction_ = add(editMenu_, "保存玻璃数据(&I)");
    saveScriptAction_ = add(editMenu_, "保存配件脚本(&B)");

    QMenu* attach = menuBar_->addMenu(toQString("依附设置(&F)"));
    reattachAction_ = add(attach, "再次依附(&Z)");
    detachAction_ = add(attach, "解除依附(&N)");
    QMenu* view = menuBar_->addMenu(toQString("查看(&K)"));
    relationTableAction_ = add(view, "查看依附关系表(&C)");
    QMenu* help = menuBar_->addMenu(toQString("依附说明(&H)"));
    helpAction_ = add(help, "说明帮助(&S)");

    connect(newSystemAction_, &QAction::triggered, this, [this] { addProfileSystem(); });
    connect(deleteSystemAction_, &QAction::triggered, this, [this] { deleteProfileSystem(); });
    connect(newMaterialAction_, &QAction::triggered, this, [this] { newMaterial(); });
    connect(modifyMaterialAction_, &QAction::triggered, this, [this] { openMaterialForEdit(false); });
    connect(deleteMaterialAction_, &QAction::triggered, this, [this] { deleteMaterial(); });
    connect(deleteAllMaterialsAction_, &QAction::triggered, this, [this] { deleteAllMaterials(); });
    // Mode 1 fills a material window from a picked material; mode 0 copies into the current
    // system.
    connect(referenceAndModifyAction_, &QAction::triggered, this, [this] { openMaterialPicker(1); });
    connect(copyToSystemAction_, &QAction::triggered, this, [this] { openMaterialPicker(0); });
}

std::string MaterialEditor::currentCategory() const { return fromQString(categoryBox_->currentText()); }

// The list allows a single selection, so there is at most one selected item.
QListWidgetItem* MaterialEditor::selectedSystemItem() const {
    QList<QListWidgetItem*> selected = systemList_->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

bool MaterialEditor::hasSystem() const { return selectedSystemItem() != nullptr; }

std::string MaterialEditor::currentSystem() const {
    QListWidgetItem* item = selectedSystemItem();
    return item ? fromQString(item->text()) : std::string();
}

int32_t MaterialEditor::currentSystemRecord() const {
    QListWidgetItem* item = selectedSystemItem();
    // The number fillSystemList stored in the item's UserRole data.
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

// The blocker keeps itemSelectionChanged from firing, so the caller runs onSystemSelected itself,
// once; with row -1 item() yields null and nothing is selected.
void MaterialEditor::selectSystemRow(int row) {
    QSignalBlocker block(systemList_);
    systemList_->setCurrentRow(row);
    if (QListWidgetItem* item = systemList_->item(row)) item->setSelected(true);
}

void MaterialEditor::openMaterialEditor() {
    // An unusable file reads as no records at all: the user is told rather than shown empty lists.
    const std::vector<common::UnusableDatabaseFile> damaged =
        common::unusableDatabaseFiles({paths_.systemsFile(), paths_.materialsFile(), paths_.glassTypesFile(),
                                       paths_.scriptsFile(), paths_.picturesFile()});
    // The message appears before the lists are filled, so the user knows the empty or short lists
    // come from a damaged file.
    if (!damaged.empty())
        common::messageBox(common::unusableDatabasesText(damaged, "\r\n请用备份的文件替换后再编辑!"),
                           common::kIconError, "提示消息：");
    {
        // Signals are blocked while the categories are put in; index 0 becomes the category shown.
        QSignalBlocker block(categoryBox_);
        categoryBox_->clear();
        for (const char* category : kSeriesCategories) categoryBox_->addItem(toQString(category));
        categoryBox_->setCurrentIndex(0);
    }
    // The system list needs the category, and both panes must exist before onSystemSelected loads
    // them.
    fillSystemList();
    setupGlassGrid();
    setupScriptEditor();
    selectSystemRow(systemList_->count() > 0 ? 0 : -1);
    onSystemSelected();
    // No material row is selected yet, so both attachment actions start disabled.
    reattachAction_->setEnabled(false);
    detachAction_->setEnabled(false);
}

bool MaterialEditor::closeMaterialEditor() {
    const bool glassEdited = glassTypesEdited();
    const bool scriptEdited = accessoryScriptEdited();
    if (!glassEdited && !scriptEdited) return true;
    std::string lost;
    // Both a selected system and the system the panes came from are needed to save them.
    if (!hasSystem() || !shownSystem_) {
        // There is no system the edited panes could be saved to.
        if (glassEdited) lost += "\r\n玻璃数据";
        if (scriptEdited) lost += "\r\n配件脚本";
        common::messageBox("没有选择型材系统,以下修改没有保存:" + lost, common::kIconWarning, "提示消息：");
        return true;
    }
    // Each save is tried even when the other fails, so the message lists every pane that was lost.
    if (glassEdited && !saveGlassTypes()) lost += "\r\n玻璃数据";
    if (scriptEdited && !saveAccessoryScript()) lost += "\r\n配件脚本";
    if (lost.empty()) return true;
    // The user may always leave: a read-only or full disk must not keep the window open for ever.
    return common::messageBox("以下修改没有保存,关闭窗口将丢失这些修改:" + lost + "\r\n是否不保存而关闭?",
                              common::kOkCancel | common::kIconQuestion,
                              "提示消息：") == common::MessageAnswer::Ok;
}

void MaterialEditor::closeEvent(QCloseEvent* event) {
    // Once closing is allowed, closing_ keeps a later close or reject from asking again.
    if (!closing_ && !closeMaterialEditor()) {
        event->ignore();
        return;
    }
    closing_ = true;
    QDialog::closeEvent(event);
}

void MaterialEditor::reject() {
    // Escape closes the window the same way as its close button.
    if (!closing_ && !closeMaterialEditor()) return;
    closing_ = true;
    QDialog::reject();
}

void MaterialEditor::onCategorySelected() {
    // The system list is refilled for the new category and its first system selected and loaded.
    fillSystemList();
    selectSystemRow(systemList_->count() > 0 ? 0 : -1);
    onSystemSelected();
    saveAccessoryScript();
    saveGlassTypes();
}

void MaterialEditor::onSystemSelected() {
    // Set before the panes load, so their later saves go to the system they were loaded from; with
    // nothing selected it stays empty.
    shownSystem_.reset();
    if (hasSystem()) shownSystem_ = SystemKey{currentCategory(), currentSystem()};
    materialList_->clear();
    fillMaterialList();
    loadGlassTypes();
    loadAccessoryScript();
    highlightWholeScript();
}

void MaterialEditor::fillSystemList() {
    QSignalBlocker block(systemList_);
    systemList_->clear();
    std::string category = currentCategory();
    common::RecordDatabase& db = common::recordDatabase();
    // Each item keeps its record number in UserRole: category matches at records 3 and 7 give two
    // items holding 3 and 7. The numbers go stale once the file is purged, which findShownSystem
    // allows for.
    if (db.openDatabase(paths_.systemsFile())) {
        for (int32_t n = 1; n <= db.recordCount(); ++n) {
            db.goToRecord(n);
            if (db.readText(sys::kCategory) != category) continue;
            auto* item = new QListWidgetItem(toQString(db.readText(sys::kSystemName)), systemList_);
            item->setData(Qt::UserRole, n);
        }
    }
    // Closed even when opening failed, so the next caller starts with nothing open.
    db.closeAllDatabases();
}

void MaterialEditor::fillMaterialList() {
    if (!hasSystem()) {
        materialList_->clear();
        return;
    }
    fillMaterialRows(materialList_, paths_.materialsFile(), currentCategory(), currentSystem());
}

void MaterialEditor::addProfileSystem() {
    std::optional<std::string> name =
        common::dialogs().inputBox("新建型材系统名称:", "新建型材系统名称:", "");
    if (!name) return;
    std::string path = paths_.systemsFile();
    if (!openForWrite(path)) return;
    // The record is appended at the end of the file, so after refilling, its item is the last of
    // the category: with four systems listed before, row 4 of five.
    common::recordDatabase().addRecord({currentCategory(), *name});
    if (!closeAfterWrite(path)) return;
    fillSystemList();
    selectSystemRow(systemList_->count() - 1);
    // Selecting through selectSystemRow runs no signal, so the new system is loaded here.
    onSystemSelected();
}

// The record the list showed is tried first; on a mismatch the whole file is scanned. If the list
// showed record 5 and a purge moved the system to record 4, record 5 fails and the scan returns 4.
// On success the database stays open for the caller.
std::optional<int32_t> MaterialEditor::findShownSystem(int32_t record, const std::string& category,
                                                       const std::string& name) {
    common::RecordDatabase& db = common::recordDatabase();
    auto matches = [&](int32_t n) {
        db.goToRecord(n);
        return db.readText(sys::kCategory) == category && db.readText(sys::kSystemName) == name;
    };
    // Systems of one name are alike: when the row's record moved, the first of that name is the one.
    if (record >= 1 && record <= db.recordCount() && matches(record)) return record;
    for (int32_t n = 1; n <= db.recordCount(); ++n)
        if (matches(n)) return n;
    // Closed before the lists are refilled, since fillSystemList and fillMaterialList open the
    // files themselves.
    db.closeAllDatabases();
    common::messageBox("型材系统<" + name + ">已不在型材系统数据中,操作没有进行!\r\n列表已重新读取。",
                       common::kIconWarning, "提示消息：");
    fillSystemList();
    fillMaterialList();
    return std::nullopt;
}

void MaterialEditor::refuseChangedMaterial(const std::string& label) {
    // Closes any open database before the message, so the list can be read again.
    common::recordDatabase().closeAllDatabases();
    common::messageBox(
        "材料<" + label + ">已不在材料数据中或已被修改,操作没有进行!\r\n列表已重新读取,请重新选择。",
        common::kIconWarning, "提示消息：");
    fillMaterialList();
}

void MaterialEditor::renameProfileSystem() {
    if (!hasSystem()) return;
    // The row is kept to select the same position once the list is read again.
    int row = systemList_->row(selectedSystemItem());
    int32_t shownRecord = currentSystemRecord();
    std::string oldName = currentSystem();
    std::string category = currentCategory();
    std::optional<std::string> name = common::dialogs().inputBox("修改系列名称", "修改系列名称", oldName);
    if (!name) return;

    common::RecordDatabase& db = common::recordDatabase();
    std::string path = paths_.systemsFile();
    if (!openForWrite(path)) return;
    std::optional<int32_t> record = findShownSystem(shownRecord, category, oldName);
    // findShownSystem has already told the user and closed the databases.
    if (!record) return;
    db.goToRecord(*record);
    db.writeField(sys::kSystemName, *name);
    // If the new system name cannot be stored, the materials keep the old name.
    if (!closeAfterWrite(path)) return;

    path = paths_.materialsFile();
    // The materials follow the system by its name within the category.
    if (openForWrite(path)) {
        for (int32_t n = 1; n <= db.recordCount(); ++n) {
            db.goToRecord(n);
            if (db.readText(mat::kSystemName) == oldName && db.readText(mat::kCategory) == category)
                db.writeField(mat::kSystemName, *name);
        }
        closeAfterWrite(path);
    }
    fillSystemList();
    // The selection is restored without a signal, so the renamed system is loaded here.
    selectSystemRow(row);
    onSystemSelected();
}

void MaterialEditor::deleteProfileSystem() {
    if (!hasSystem()) return;
    int32_t shownRecord = currentSystemRecord();
    std::string name = currentSystem();
    std::string category = currentCategory();

    common::RecordDatabase& db = common::recordDatabase();
    std::string path = paths_.systemsFile();
    if (!openForWrite(path)) return;
    // The system is found again by its key now, since another copy of the program may have changed
    // the file.
    std::optional<int32_t> record = findShownSystem(shownRecord, category, name);
    if (!record) return;
    db.goToRecord(*record);
    db.deleteRecord();
    // Names may repeat: while another system of the series keeps this name, the materials are its own.
    bool nameStays = false;
    // isDeleted skips the record just marked; with two systems of one name, the other keeps the
    // name and the materials stay.
    for (int32_t n = 1; n <= db.recordCount() && !nameStays; ++n) {
        db.goToRecord(n);
        nameStays = !db.isDeleted() && db.readText(sys::kCategory) == category &&
                    db.readText(sys::kSystemName) == name;
    }
    db.purgeDeleted();
    // Materials are left alone when the system's deletion could not be stored.
    if (!closeAfterWrite(path)) return;

    if (!nameStays) deleteMaterialsOf(paths_.materialsFile(), category, name);
    fillSystemList();
    fillMaterialList();
}

void MaterialEditor::newMaterial() {
    if (!hasSystem()) {
        common::messageBox("当前没有选择型材系统!", common::kIconWarning, "提示消息：");
        return;
    }
    openMaterialWindow(true);
}

void MaterialEditor::openMaterialForEdit(bool modal) {
    QTreeWidgetItem* row = materialList_->currentItem();
    if (!row || !row->isSelected()) return;
    // The material as it is stored now, still the one the row shows.
    common::RecordDatabase& db = common::recordDatabase();
    std::optional<int32_t> record;
    // If the file cannot be opened the record stays empty and the row is refused like a changed
    // one.
    if (db.openDatabase(paths_.materialsFile())) record = findRowMaterial(db, row);
    if (!record) {
        refuseChangedMaterial(rowLabel(row));
        return;
    }
    MaterialToEdit values;
    values.name = db.readText(mat::kMaterialName);
    values.code = db.readText(mat::kMaterialCode);
    values.part = db.readText(mat::kApplicationPart);
    values.sectionA = db.readNumber(mat::kSectionA);
    values.sectionB = db.readNumber(mat::kSectionB);
    values.weightPerMetre = db.readNumber(mat::kWeightPerMetre);
    values.surface = db.readText(mat::kSurfaceTreatment);
    values.recordNumber = *record;
    // The row's index in the list, kept with the values for the window.
    values.listRow = materialList_->indexOfTopLevelItem(row);
    db.closeAllDatabases();
    // Stored before the window is created, because the window takes the values over as it is
    // created.
    storeMaterialToEdit(values);
    openMaterialWindow(modal);
}

MaterialWindow* MaterialEditor::openMaterialWindow(bool modal) {
    auto* window = new MaterialWindow(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // With WA_DeleteOnClose the window may be deleted inside runModal; the guard then reads null,
    // so a closed modal window returns null.
    QPointer<MaterialWindow> guard(window);
    if (modal) {
        runModal(window);
    } else {
        window->show();
    }
    return guard.data();
}

QList<MaterialWindow*> MaterialEditor::materialWindows() const {
    // The classes carry no meta-object of their own, so the type is told by the C++ type.
    QList<MaterialWindow*> windows;
    // children() also holds layouts, menus and other windows; only MaterialWindow objects pass the
    // cast.
    for (QObject* child : children())
        if (auto* window = dynamic_cast<MaterialWindow*>(child)) windows << window;
    return windows;
}

void MaterialEditor::deleteMaterial() {
    QTreeWidgetItem* row = materialList_->currentItem();
    if (!row || !row->isSelected()) return;

    common::RecordDatabase& db = common::recordDatabase();
    std::string path = paths_.materialsFile();
    // The record is found inside the write session, so the number deleted is the one just looked
    // up.
    if (!openForWrite(path)) return;
    // By the material's ID, at this moment: another copy of the program may have purged the file.
    std::optional<int32_t> record = findRowMaterial(db, row);
    if (!record) {
        refuseChangedMaterial(rowLabel(row));
        return;
    }
    db.goToRecord(*record);
    // Part, attachment list and key are read before the record is marked deleted.
    const std::string part = db.readText(mat::kApplicationPart);
    const std::string list = db.readText(mat::kAttachmentIds);
    const std::string category = db.readText(mat::kCategory);
    const std::string system = db.readText(mat::kSystemName);
    db.deleteRecord();

    // The attached profiles that go: no main profile that stays may list them any more, or a material
    // created later with a freed ID would become its attached profile. Each ID of a main profile's list
    // is the attached profile of its own system: an ID no material of the system holds deletes
    // nothing (another system's or series' material with it stays), and one that several hold
    // deletes none of them and is said.
    std::vector<int32_t> gone;
    std::string told;
    if (part == kAttachedPart) {
        // A deleted attached profile takes only its own record off the lists.
        gone.push_back(*record);
    } else if (!list.empty()) {
        // For a list holding IDs 12 and 15: if one material of the system holds 12, it is deleted;
        // if two hold 15, neither is, and both are named in the message.
        for (int64_t attached : idListItems(list)) {
            const MaterialIdHolders holders = materialsWithId(db, attached, category, system);
            if (holders.shared()) {
                told += sharedIdText(db, holders, "这些材料都没有随主型材<" + rowLabel(row) + ">删除。");
            } else if (std::optional<int32_t> n = holders.one()) {
                db.goToRecord(*n);
                db.deleteRecord();
                gone.push_back(*n);
            }
        }
    }
    // Every deleted record is taken off the lists of the main profiles that remain.
    if (!gone.empty()) told += removeFromAttachmentLists(db, gone);
    db.purgeDeleted();
    const bool stored = closeAfterWrite(path);
    fillMaterialList();
    // The message about shared IDs is shown only when the deletion was stored.
    if (stored) tellSharedIds(told);
}

void MaterialEditor::deleteAllMaterials() {
    if (!hasSystem()) {
        common::messageBox("请选择要全部删除的型材系统!", common::kIconWarning, "提示消息：");
        return;
    }
    // Deletes by the selected system's name within the category.
    deleteMaterialsOf(paths_.materialsFile(), currentCategory(), currentSystem());
    fillMaterialList();
}

void MaterialEditor::showEditMenu(const QPoint& position) {
    QTreeWidgetItem* row = materialList_->currentItem();
    // The edit menu pops up only over a selected row, like modify and delete.
    if (!row || !row->isSelected()) return;
    editMenu_->popup(position);
}

void MaterialEditor::openMaterialPicker(int mode) {
    // Only mode 0 needs a target system; mode 1 fills a material window.
    if (mode == 0 && !hasSystem()) {
        common::messageBox("请选择要引用到的型材系统!", common::kIconWarning, "提示信息:");
        return;
    }
    auto* picker = new MaterialPicker(this, mode);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->show();
}

void MaterialEditor::materialWritten(int32_t recordNumber, int64_t materialId, const std::string& category,
                                     const std::string& system, const MaterialColumns& columns) {
    const std::vector<QTreeWidgetItem*> rows = rowsWithId(materialList_, materialId, category, system);
    bool shown = hasSystem() && category == currentCategory() && system == currentSystem();
    if (!shown) {
        // The material is not of the system shown, so any row of its ID in the list is removed.
        qDeleteAll(rows);
        return;
    }
    // The row of this record; where materials of the system share the ID and none of their rows is at
    // this record any more (another copy purged the file), the list is read again.
    QTreeWidgetItem* row = rows.size() == 1 ? rows.front() : nullptr;
    for (QTreeWidgetItem* r : rows)
        if (rowRecordNumber(r) == recordNumber) row = r;
    // Several rows share the ID and none is at this record, so the list is read again instead of
    // guessing.
    if (!row && rows.size() > 1) {
        fillMaterialList();
        return;
    }
    // No row has the ID: the material is new to the shown system and gets a row.
    if (!row) row = addMaterialRow(materialList_, columns, recordNumber);
    setMaterialRow(row, columns, recordNumber, materialId);
    // Rewrites the row's columns, record number, ID and system from the written values.
    setRowSystem(row, category, system);
}

}  // namespace pelmor
