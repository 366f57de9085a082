// The MaterialWindow: creates one material in the editor's current system, or modifies one, and
// writes it to MDB.edb with the link of an attached profile to its main profile.
#include "pelmor/material_window.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "common/dialogs.h"
#include "common/record_db.h"
#include "common/record_db_layouts.h"
#include "common/texts.h"
#include "pelmor/attachments.h"
#include "pelmor/material_editor.h"
#include "pelmor/material_ids.h"
#include "pelmor/material_list.h"
#include "platform/qt_text.h"

namespace pelmor {

using platform::fromQString;
using platform::toQString;
namespace mat = common::material;

namespace {

// Section data and weight per metre are measures of one profile: none is negative or beyond any
// profile a shop holds.
constexpr double kLargestMeasure = 100000;

}  // namespace

MaterialWindow::MaterialWindow(MaterialEditor* editor) : QDialog(editor), editor_(editor) {
    materialsFile_ = editor->paths().materialsFile();
    systemsFile_ = editor->paths().systemsFile();
    partsIni_ = editor->paths().partsIni();
    editorCategory_ = editor->currentCategory();
    editorSystem_ = editor->currentSystem();

    setWindowTitle(toQString("新建材料"));
    setFixedSize(327, 449);

    auto* categoryGroup = new QGroupBox(toQString("系统类别:"), this);
    categoryBox_ = new QComboBox(categoryGroup);
    (new QVBoxLayout(categoryGroup))->addWidget(categoryBox_);
    auto* systemGroup = new QGroupBox(toQString("型材系统:"), this);
    systemBox_ = new QComboBox(systemGroup);
    (new QVBoxLayout(systemGroup))->addWidget(systemBox_);

    auto* info = new QGroupBox(toQString("型材基本信息:"), this);
    auto* grid = new QGridLayout(info);
    int row = 0;
    // The first four fields take the whole width; the picture box stands beside the last four.
    auto addRow = [&](const char* label, QWidget* field) {
        grid->addWidget(new QLabel(toQString(label), info), row, 0);
        grid->addWidget(field, row, 1, 1, row < 4 ? 2 : 1);
        ++row;
    };
    nameEdit_ = new QLineEdit(info);
    codeEdit_ = new QLineEdit(info);
    partBox_ = new QComboBox(info);
    sideBox_ = new QComboBox(info);
    for (const char* side : kSideTexts) sideBox_->addItem(toQString(side));
    sectionAEdit_ = new QLineEdit(info);
    sectionBEdit_ = new QLineEdit(info);
    weightEdit_ = new QLineEdit(info);
    surfaceEdit_ = new QLineEdit(info);
    addRow("材料名称:", nameEdit_);
    addRow("材料代号:", codeEdit_);
    addRow("应用部位:", partBox_);
    addRow("边位关联:", sideBox_);
    addRow("截面数据A:", sectionAEdit_);
    addRow("截面数据B:", sectionBEdit_);
    addRow("米    重:", weightEdit_);
    addRow("表面处理:", surfaceEdit_);
    pictureBox_ = new PartPictureBox(info);
    grid->addWidget(pictureBox_, 4, 2, 4, 1, Qt::AlignRight | Qt::AlignVCenter);

    confirmButton_ = new QPushButton(toQString("确  定"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(confirmButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(categoryGroup);
    layout->addWidget(systemGroup);
    layout->addWidget(info, 1);
    layout->addLayout(buttons);

    pictureBox_->installEventFilter(this);
    connect(partBox_, &QComboBox::activated, this, [this] { onPartSelected(); });
    connect(confirmButton_, &QPushButton::clicked, this, [this] { confirmMaterialWindow(); });

    onMaterialWindowCreated();
}

MaterialWindow::~MaterialWindow() = default;

bool MaterialWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pictureBox_ && event->type() == QEvent::MouseButtonDblClick) {
        showPartPictureWindow();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

std::string MaterialWindow::category() const { return fromQString(categoryBox_->currentText()); }
std::string MaterialWindow::system() const { return fromQString(systemBox_->currentText()); }
std::string MaterialWindow::part() const { return fromQString(partBox_->currentText()); }

void MaterialWindow::onMaterialWindowCreated() {
    systemBox_->addItem(toQString(editorSystem_));
    systemBox_->setCurrentIndex(0);
    categoryBox_->addItem(toQString(editorCategory_));
    categoryBox_->setCurrentIndex(0);
    sideBox_->setCurrentIndex(0);
    fillApplicationParts();

    // The window takes the stored values over; the store is empty again for the next window.
    MaterialToEdit values = takeMaterialToEdit();
    modification_ = values.recordNumber != 0;
    if (modification_ || !values.name.empty()) {
        nameEdit_->setText(toQString(values.name));
        codeEdit_->setText(toQString(values.code));
        sectionAEdit_->setText(toQString(common::doubleToText(values.sectionA)));
        sectionBEdit_->setText(toQString(common::doubleToText(values.sectionB)));
        weightEdit_->setText(toQString(common::doubleToText(values.weightPerMetre)));
        surfaceEdit_->setText(toQString(values.surface));
        selectPart(values.part);
        // A material being modified keeps the part stored with it unless the user picks another.
        if (modification_ && partBox_->currentIndex() < 0) {
            partBox_->addItem(toQString(values.part));
            partBox_->setCurrentIndex(partBox_->count() - 1);
        }
    }
    if (modification_) {
        setWindowTitle(toQString("修改材料"));
        common::RecordDatabase& db = common::recordDatabase();
        if (db.openDatabase(materialsFile_) && values.recordNumber >= 1 &&
            values.recordNumber <= db.recordCount()) {
            db.goToRecord(values.recordNumber);
            int64_t side = static_cast<int64_t>(db.readNumber(mat::kSideIndex));
            if (side >= 0 && side < sideBox_->count()) sideBox_->setCurrentIndex(static_cast<int>(side));
            target_ = ShownMaterial{materialIdOf(db), values.name, values.code,
                                    std::pair(db.readText(mat::kCategory), db.readText(mat::kSystemName)),
                                    values.recordNumber};
            std::vector<int64_t> main = idListItems(db.readText(mat::kAttachmentIds));
            if (values.part == kAttachedPart && !main.empty() && main.front() != 0) {
                PendingAttachment pending;
                pending.mainMaterialId = main.front();
                pending.followsParentLength = db.readFlag(mat::kFollowsParentLength);
                pending.customLength = db.readNumber(mat::kCustomLength);
                pending.quantityMultiplier = static_cast<int32_t>(db.readNumber(mat::kQuantityMultiplier));
                // The main profile of its own system with that ID; none when the system holds no
                // material with it, or several (the write then says which).
                pending.mainRecord = materialsWithId(db, pending.mainMaterialId, target_->system->first,
                                                     target_->system->second)
                                         .one()
                                         .value_or(0);
                if (pending.mainRecord != 0) {
                    db.goToRecord(pending.mainRecord);
                    pending.mainName = db.readText(mat::kMaterialName);
                    pending.mainCode = db.readText(mat::kMaterialCode);
                }
                pending_ = pending;
            }
        }
        db.closeAllDatabases();
    }
    loadPartPicture();
    pictureBox_->setToolTip(toQString("双击显示大图片"));
}

void MaterialWindow::fillApplicationParts() {
    partBox_->clear();
    for (const std::string& part : applicationParts(partsIni_, category()))
        partBox_->addItem(toQString(part));
    partBox_->setCurrentIndex(partBox_->count() > 0 ? 0 : -1);
}

void MaterialWindow::selectPart(const std::string& part) {
    partBox_->setCurrentIndex(partBox_->findText(toQString(part), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void MaterialWindow::selectSide(const std::string& side) {
    int index = sideBox_->findText(toQString(side), Qt::MatchExactly | Qt::MatchCaseSensitive);
    sideBox_->setCurrentIndex(index < 0 ? 0 : index);
}

void MaterialWindow::onPartSelected() {
    loadPartPicture();
    if (part() == kAttachedPart) openAttachmentDialog();
}

void MaterialWindow::confirmMaterialWindow() {
    std::string chosenPart = part();
    if (chosenPart != kAuxiliaryLinePart) {
        if (nameEdit_->text().isEmpty() || codeEdit_->text().isEmpty() || sectionAEdit_->text().isEmpty() ||
            categoryBox_->currentText().isEmpty() || sideBox_->currentText().isEmpty() ||
            partBox_->currentText().isEmpty()) {
            common::messageBox("数据填写不完整,请填写完整后再确定!", common::kIconWarning, "提示消息：");
            return;
        }
        if (systemBox_->currentText().isEmpty()) {
            common::messageBox("当前没有选择型材系统!", common::kIconWarning, "提示消息：");
            return;
        }
    }
    if (chosenPart == kAttachedPart && !pending_) {
        if (common::messageBox("您没有选择依附的型材,是否请重新选择!",
                               common::kOkCancel | common::kIconWarning,
                               "提示消息：") == common::MessageAnswer::Ok)
            openAttachmentDialog();
        return;
    }
    std::optional<double> sectionA = typedNumber(sectionAEdit_, "截面数据A");
    std::optional<double> sectionB = sectionA ? typedNumber(sectionBEdit_, "截面数据B") : std::nullopt;
    std::optional<double> weight = sectionB ? typedNumber(weightEdit_, "米重") : std::nullopt;
    if (!weight) return;
    writeMaterialRecord(fromQString(nameEdit_->text()), fromQString(codeEdit_->text()), chosenPart, *sectionA,
                        *sectionB, *weight, fromQString(surfaceEdit_->text()));
}

std::optional<double> MaterialWindow::typedNumber(QLineEdit* edit, const char* field) {
    // An empty field is 0, as the completeness check above allows it.
    std::string typed = fromQString(edit->text());
    if (typed.empty()) return 0.0;
    const common::TypedNumber read = common::readTypedNumber(typed, {field, 0, kLargestMeasure});
    if (read.value) return read.value;
    common::messageBox(std::string("“") + field + "”必须填写数字,请重新填写!\r\n" + read.refusal,
                       common::kIconWarning, "提示消息：");
    edit->setFocus();
    edit->selectAll();
    return std::nullopt;
}

bool MaterialWindow::writeMaterialRecord(const std::string& name, const std::string& code,
                                         const std::string& part, double sectionA, double sectionB,
                                         double weightPerMetre, const std::string& surface) {
    // A new material goes into a system that still exists.
    if (!modification_ && !checkSystemForWrite(systemsFile_, category(), system(), "材料")) return false;
    common::RecordDatabase& db = common::recordDatabase();
    if (!openForWrite(materialsFile_)) return false;
    int32_t record = 0;
    int64_t id = 0;
    if (modification_) {
        // Still the material the window opened with: a freed ID may have gone to a new material.
        std::optional<int32_t> found = target_ ? findShownMaterial(db, *target_) : std::nullopt;
        if (!found) {
            db.closeAllDatabases();
            common::messageBox("要修改的材料<" + (target_ ? shownLabel(*target_) : std::string(" ")) +
                                   ">已不在材料数据中或已被修改,无法保存!",
                               common::kIconWarning, "提示消息：");
            return false;
        }
        record = *found;
        id = target_->id;
    }
    // Only an attached profile takes the link; for any other part a pending main profile is dropped.
    const bool link = pending_ && part == kAttachedPart;
    // The main profile chosen must still be the one shown: a freed ID may have gone to a new material.
    const bool mainShown = link && (!pending_->mainName.empty() || !pending_->mainCode.empty());
    const std::optional<int32_t> shownMain =
        mainShown ? findShownMaterial(
                        db, ShownMaterial{pending_->mainMaterialId, pending_->mainName, pending_->mainCode,
                                          std::pair(category(), system()), pending_->mainRecord})
                  : std::nullopt;
    if (mainShown && !shownMain) {
        db.closeAllDatabases();
        common::messageBox("要依附的主型材<" + pending_->mainName + " " + pending_->mainCode +
                               ">已不存在或已被修改,请重新选择!",
                           common::kIconWarning, "提示消息：");
        return false;
    }
    if (!modification_) {
        db.addBlankRecord();
        record = db.currentRecordNumber();
        id = common::newMaterialId(db, record);
    }
    db.goToRecord(record);
    bool wasAttached = db.readText(mat::kApplicationPart) == kAttachedPart;
    db.writeField(mat::kMaterialId, id);
    db.writeField(mat::kSystemName, system());
    db.writeField(mat::kCategory, category());
    db.writeField(mat::kMaterialName, name);
    db.writeField(mat::kMaterialCode, code);
    db.writeField(mat::kApplicationPart, part);
    db.writeField(mat::kSectionA, sectionA);
    db.writeField(mat::kSectionB, sectionB);
    db.writeField(mat::kWeightPerMetre, weightPerMetre);
    db.writeField(mat::kSurfaceTreatment, surface);
    db.writeField(mat::kSideIndex, static_cast<int32_t>(std::max(0, sideBox_->currentIndex())));

    if (link) {
        db.writeField(mat::kAttachmentIds, common::intToText(pending_->mainMaterialId));
        db.writeField(mat::kFollowsParentLength, pending_->followsParentLength);
        db.writeField(mat::kCustomLength, pending_->customLength);
        db.writeField(mat::kQuantityMultiplier, pending_->quantityMultiplier);
    } else if (wasAttached && part != kAttachedPart) {
        // Field 11 held the ID of its main profile; as a list of its own it would attach that profile.
        db.writeField(mat::kAttachmentIds, std::string());
    }
    MaterialColumns columns = materialColumns(db);
    std::string told;
    if (wasAttached && part != kAttachedPart) {
        // No longer an attached profile: no main profile may list it, or the calculation would still
        // cut it with every main profile and deleting one would delete it too. Its own list was just
        // emptied above.
        told += removeFromAttachmentLists(db, {record});
    }
    if (link) {
        // The main profile chosen: the one shown in the dialog, or else the one material of this
        // system with the ID its link names. The ID goes into a list only when it names this
        // material alone in its system.
        std::optional<int32_t> main = shownMain;
        if (!mainShown) {
            const MaterialIdHolders holders =
                materialsWithId(db, pending_->mainMaterialId, category(), system());
            main = holders.one();
            // Where one of them lists this material already, there is nothing to write.
            const bool listed = std::any_of(holders.records.begin(), holders.records.end(), [&](int32_t n) {
                db.goToRecord(n);
                return common::idListContains(db.readText(mat::kAttachmentIds), id);
            });
            if (holders.shared() && !listed)
                told += sharedIdText(
                    db, holders,
                    "<" + name + " " + code + ">没有加入其中任何一个的依附列表,请重新选择它依附的主型材。");
        }
        if (main) {
            db.goToRecord(*main);
            const std::string list = db.readText(mat::kAttachmentIds);
            const std::string mainLabel =
                db.readText(mat::kMaterialName) + " " + db.readText(mat::kMaterialCode);
            if (!common::idListContains(list, id)) {
                const MaterialIdHolders own = materialsWithId(db, id, category(), system());
                if (own.shared()) {
                    told += sharedIdText(db, own, "它们都没有加入主型材<" + mainLabel + ">的依附列表。");
                } else {
                    db.goToRecord(*main);
                    db.writeField(mat::kAttachmentIds, common::idListAppend(list, id));
                }
            }
        }
    }
    if (!closeAfterWrite(materialsFile_)) return false;
    tellSharedIds(told);

    pending_.reset();
    if (editor_) editor_->materialWritten(record, id, category(), system(), columns);
    if (modification_) close();
    return true;
}

}  // namespace pelmor
