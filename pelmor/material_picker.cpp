// The MaterialPicker: materials of any system, either copied into the editor's current system
// (mode 0) or taken as the starting values of a new material (mode 1).
#include "pelmor/material_picker.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/dialogs.h"
#include "common/record_db.h"
#include "common/record_db_layouts.h"
#include "pelmor/material_editor.h"
#include "pelmor/material_list.h"
#include "pelmor/material_window.h"
#include "platform/qt_text.h"

namespace pelmor {

using platform::fromQString;
using platform::toQString;
namespace mat = common::material;
namespace sys = common::profile_system;

// The dialog has a fixed size and the editor as parent. Signals are connected before
// onPickerCreated fills the boxes; mode 0 makes rows checkable, any other mode works on the one
// selected row.
MaterialPicker::MaterialPicker(MaterialEditor* editor, int mode)
    : QDialog(editor), editor_(editor), mode_(mode) {
    setWindowTitle(toQString("材料选择"));
    setFixedSize(622, 482);

    auto* filter = new QGroupBox(toQString("项目筛选"), this);
    auto* filterLayout = new QGridLayout(filter);
    categoryBox_ = new QComboBox(filter);
    systemBox_ = new QComboBox(filter);
    filterLayout->addWidget(new QLabel(toQString("系统类别:"), filter), 0, 0);
    filterLayout->addWidget(categoryBox_, 0, 1);
    filterLayout->addWidget(new QLabel(toQString("型材系统:"), filter), 0, 2);
    filterLayout->addWidget(systemBox_, 0, 3);
    filterLayout->addWidget(new QLabel(toQString("说明:\r\n 如引用了依附型材,需重新设置依附关系."), filter),
                            0, 4);
    filterLayout->setColumnStretch(1, 1);
    filterLayout->setColumnStretch(3, 1);

    auto* materials = new QGroupBox(toQString("材料数据"), this);
    materialList_ = createMaterialList(materials);
    (new QVBoxLayout(materials))->addWidget(materialList_);

    selectAllButton_ = new QPushButton(toQString("全 选"), this);
    confirmButton_ = new QPushButton(toQString("确  定"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(selectAllButton_);
    buttons->addWidget(confirmButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filter);
    layout->addWidget(materials, 1);
    layout->addLayout(buttons);

    // activated comes only from a user's choice. A new category refills the systems first, because
    // the materials shown depend on the system picked there.
    connect(categoryBox_, &QComboBox::activated, this, [this] {
        fillPickerSystems();
        fillPickerMaterials();
    });
    connect(systemBox_, &QComboBox::activated, this, [this] { fillPickerMaterials(); });
    connect(selectAllButton_, &QPushButton::clicked, this, [this] { checkAllRows(); });
    connect(confirmButton_, &QPushButton::clicked, this, [this] { confirmPicker(); });

    onPickerCreated();
}

// Select all is enabled only in mode 0. The blocker keeps the category box quiet while it is
// cleared and refilled; the first category is then shown, and its systems and materials follow.
void MaterialPicker::onPickerCreated() {
    selectAllButton_->setEnabled(mode_ == 0);
    {
        QSignalBlocker block(categoryBox_);
        categoryBox_->clear();
        for (const char* category : kSeriesCategories) categoryBox_->addItem(toQString(category));
        categoryBox_->setCurrentIndex(0);
    }
    fillPickerSystems();
    fillPickerMaterials();
}

// Each system item carries its record number in the systems file as item data. Without an editor
// or an openable file the box stays empty with index -1, which fillPickerMaterials takes as no
// system.
void MaterialPicker::fillPickerSystems() {
    QSignalBlocker block(systemBox_);
    systemBox_->clear();
    std::string category = fromQString(categoryBox_->currentText());
    common::RecordDatabase& db = common::recordDatabase();
    if (editor_ && db.openDatabase(editor_->paths().systemsFile())) {
        for (int32_t n = 1; n <= db.recordCount(); ++n) {
            db.goToRecord(n);
            if (db.readText(sys::kCategory) == category)
                systemBox_->addItem(toQString(db.readText(sys::kSystemName)), n);
        }
    }
    db.closeAllDatabases();
    systemBox_->setCurrentIndex(systemBox_->count() > 0 ? 0 : -1);
}

// With no system selected the list is only cleared; rows are checkable only in mode 0.
void MaterialPicker::fillPickerMaterials() {
    if (!editor_ || systemBox_->currentIndex() < 0) {
        materialList_->clear();
        return;
    }
    fillMaterialRows(materialList_, editor_->paths().materialsFile(),
                     fromQString(categoryBox_->currentText()), fromQString(systemBox_->currentText()),
                     mode_ == 0);
}

// The mode is checked here as well as by the disabled button.
void MaterialPicker::checkAllRows() {
    if (mode_ != 0) return;
    for (int i = 0; i < materialList_->topLevelItemCount(); ++i)
        materialList_->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void MaterialPicker::confirmPicker() {
    if (mode_ == 0) {
        copyMaterialsToSystem();
    } else {
        copyPickedIntoMaterialWindow();
    }
}

void MaterialPicker::copyMaterialsToSystem() {
    // The ticked rows by material ID with the name and code they show: the file may have been purged
    // since the list was read, and a record number would then name another material, or none; a
    // freed ID may have gone to a new material.
    std::vector<const QTreeWidgetItem*> ticked;
    for (int i = 0; i < materialList_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = materialList_->topLevelItem(i);
        if (row->checkState(0) == Qt::Checked) ticked.push_back(row);
    }
    // Nothing ticked, or no editor, closes the dialog without a message.
    if (ticked.empty() || !editor_) {
        close();
        return;
    }
    // The target is the editor's system at this moment; with none selected nothing can receive them.
    if (!editor_->hasSystem()) {
        common::messageBox("请选择要引用到的型材系统!", common::kIconWarning, "提示信息:");
        return;
    }
    std::string system = editor_->currentSystem();
    std::string category = editor_->currentCategory();
    std::string path = editor_->paths().materialsFile();
    // The system check comes before the materials file is opened, because checkSystemForWrite
    // opens and closes the shared database itself.
    if (!checkSystemForWrite(editor_->paths().systemsFile(), category, system, "引用的材料")) return;
    common::RecordDatabase& db = common::recordDatabase();
    if (!openForWrite(path)) return;
    std::string missing;
    for (const QTreeWidgetItem* row : ticked) {
        // A row whose material is gone or changed is collected by its shown label and skipped; the
        // rest are still copied.
        std::optional<int32_t> record = findRowMaterial(db, row);
        if (!record) {
            missing += "\r\n" + rowLabel(row);
            continue;
        }
        db.goToRecord(*record);
        // Index field - 1 holds field `field`. The source record's fields are copied, then system
        // and category are replaced by the editor's, attachment IDs are cleared, and a new ID is
        // taken for the record number the added record will get.
        std::vector<common::FieldValue> values(15);
        for (int field = mat::kMaterialName; field <= mat::kSurfaceTreatment; ++field)
            values[static_cast<size_t>(field - 1)] = db.readField(field);
        values[mat::kSystemName - 1] = system;
        values[mat::kCategory - 1] = category;
        values[mat::kSideIndex - 1] = db.readField(mat::kSideIndex);
        values[mat::kAttachmentIds - 1] = std::string();
        for (int field = mat::kFollowsParentLength; field <= mat::kQuantityMultiplier; ++field)
            values[static_cast<size_t>(field - 1)] = db.readField(field);
        values[mat::kMaterialId - 1] = common::newMaterialId(db, db.recordCount() + 1);
        db.addRecord(values);
    }
    // When the write could not be stored, the editor's list is not refilled and the picker stays
    // open.
    if (!closeAfterWrite(path)) return;
    editor_->fillMaterialList();
    if (!missing.empty())
        common::messageBox("以下材料已不在材料数据中或已被修改,没有引用:" + missing, common::kIconWarning,
                           "提示信息:");
    close();
}

// The material window is asked for before the selection is checked, and its result is used only
// after the material has been found again.
void MaterialPicker::copyPickedIntoMaterialWindow() {
    if (!editor_) return;
    MaterialWindow* window = editor_->openMaterialWindow(false);
    QTreeWidgetItem* row = materialList_->currentItem();
    if (!row || !row->isSelected()) {
        common::messageBox("没有选择要引用的材料,请选择后再试!", common::kIconWarning, "提示信息:");
        return;
    }
    // The material as it is stored now, found by its ID, still the one the row shows.
    std::optional<MaterialColumns> columns;
    common::RecordDatabase& db = common::recordDatabase();
    if (db.openDatabase(editor_->paths().materialsFile())) {
        if (std::optional<int32_t> record = findRowMaterial(db, row)) {
            db.goToRecord(*record);
            columns = materialColumns(db);
        }
    }
    db.closeAllDatabases();
    // The picker list is refilled from the file so the user picks again from what is stored now.
    if (!columns) {
        common::messageBox("要引用的材料已不在材料数据中或已被修改:\r\n" + rowLabel(row) + "\r\n请重新选择!",
                           common::kIconWarning, "提示信息:");
        fillPickerMaterials();
        return;
    }
    if (!window) return;
    // Column indices follow the MaterialColumns order: 2 is the part, 3 the side text.
    auto text = [&](size_t c) { return toQString((*columns)[c]); };
    window->nameEdit()->setText(text(0));
    window->codeEdit()->setText(text(1));
    window->selectPart((*columns)[2]);
    window->selectSide((*columns)[3]);
    window->sectionAEdit()->setText(text(4));
    window->sectionBEdit()->setText(text(5));
    window->weightEdit()->setText(text(6));
    window->surfaceEdit()->setText(text(7));
    window->loadPartPicture();
    close();
}

}  // namespace pelmor
