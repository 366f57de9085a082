// Attached profiles: the AttachmentDialog that links an attached profile to a main profile, re-attach
// and detach, the menu state that allows them, and the AttachmentTable listing every link of a system.
#include "pelmor/attachments.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include "common/dialogs.h"
#include "common/record_db_layouts.h"
#include "common/texts.h"
#include "pelmor/material_ids.h"
#include "pelmor/material_list.h"
#include "platform/qt_text.h"

namespace pelmor {

namespace field = common::material;

// The item data role of a candidate row that holds its material ID.
constexpr int kMaterialIdRole = Qt::UserRole + 1;

namespace {

const char* const kInfoTitle = "提示信息:";

QString lines(const char* gbk) {
    return platform::toQString(gbk).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

bool isMainProfilePart(const std::string& part) {
    return part != kAttachedPart && part != kAuxiliaryLinePart;
}

}  // namespace

bool reattachProfile(const std::string& path, const ShownMaterial& parentShown, const ShownMaterial& attached,
                     bool follow, double customLength, int32_t multiplier) {
    common::RecordDatabase& db = common::recordDatabase();
    if (!openForWrite(path)) return false;
    const int64_t attachedMaterialId = attached.id;
    std::optional<int32_t> child = findShownMaterial(db, attached);
    std::optional<int32_t> parent = findShownMaterial(db, parentShown);
    if (!child || !parent) {
        db.closeAllDatabases();
        std::string gone;
        if (!child) gone = "依附型材<" + shownLabel(attached) + ">";
        if (!parent)
            gone += std::string(gone.empty() ? "" : "和") + "主型材<" + shownLabel(parentShown) + ">";
        common::messageBox(gone + "已不存在或已被修改,依附关系没有保存!", common::kIconWarning, kInfoTitle);
        return false;
    }
    db.goToRecord(*child);
    // The ID goes into the main profile's list only when it names this attached profile alone.
    const MaterialIdHolders holders = materialsWithId(db, attachedMaterialId, db.readText(field::kCategory),
                                                      db.readText(field::kSystemName));
    if (holders.shared()) {
        const std::string told = sharedIdText(db, holders, "依附关系没有保存。");
        db.closeAllDatabases();
        tellSharedIds(told);
        return false;
    }
    db.goToRecord(*child);
    db.writeField(field::kFollowsParentLength, follow);
    db.writeField(field::kCustomLength, customLength);
    db.writeField(field::kQuantityMultiplier, multiplier);
    db.goToRecord(*parent);
    std::string list = db.readText(field::kAttachmentIds);
    if (!common::idListContains(list, attachedMaterialId))
        db.writeField(field::kAttachmentIds, common::idListAppend(list, attachedMaterialId));
    return closeAfterWrite(path);
}

bool detachProfile(const std::string& path, const ShownMaterial& attached) {
    common::RecordDatabase& db = common::recordDatabase();
    if (!openForWrite(path)) return false;
    std::optional<int32_t> record = findShownMaterial(db, attached);
    if (record) db.goToRecord(*record);
    if (!record || db.readText(field::kApplicationPart) != kAttachedPart) {
        db.closeAllDatabases();
        common::messageBox(record ? "材料<" + shownLabel(attached) + ">不是依附型材,没有解除依附!"
                                  : "依附型材<" + shownLabel(attached) + ">已不存在或已被修改,没有解除依附!",
                           common::kIconWarning, kInfoTitle);
        return false;
    }
    // The attached record's own list is emptied before its ID is taken out of the main profiles'
    // lists.
    db.writeField(field::kAttachmentIds, std::string());
    const std::string told = removeFromAttachmentLists(db, {*record});
    // When closing fails, the shared-ID texts are not shown and false is returned.
    if (!closeAfterWrite(path)) return false;
    tellSharedIds(told);
    return true;
}

// Takes each given record's ID out of the main profiles' lists and returns the texts for the IDs
// it left in place. A record whose ID is shared within its category and system is skipped and its
// text is added to the result. detachProfile shows that result only after closing.
std::string removeFromAttachmentLists(common::RecordDatabase& db, const std::vector<int32_t>& records) {
    std::string told;
    std::vector<std::pair<int32_t, int64_t>> leaving;  // record and ID
    for (int32_t record : records) {
        db.goToRecord(record);
        const int64_t id = materialIdOf(db);
        const MaterialIdHolders own =
            materialsWithId(db, id, db.readText(field::kCategory), db.readText(field::kSystemName));
        if (own.shared()) {
            told += sharedIdText(db, own, "主型材依附列表中的这个编号没有改动,请检查依附关系。");
            continue;
        }
        leaving.emplace_back(record, id);
    }
    // When every given record was skipped, leaving is empty and no record is scanned.
    const int32_t count = db.recordCount();
    for (int32_t n = 1; n <= count && !leaving.empty(); ++n) {
        db.goToRecord(n);
        const std::string list = db.readText(field::kAttachmentIds);
        // Deleted records, attached profiles and records with an empty list have no list to
        // change.
        if (db.isDeleted() || db.readText(field::kApplicationPart) == kAttachedPart || list.empty()) continue;
        const std::string category = db.readText(field::kCategory);
        const std::string system = db.readText(field::kSystemName);
        std::string kept = list;
        for (const auto& [record, id] : leaving) {
            if (!common::idListContains(kept, id)) continue;
            // An ID is removed only when, within this main profile's category and system, it reads
            // as the leaving record. When holders are found, their one() decides; when none are,
            // findMaterialById does. An ID that reads as another material stays in the list.
            const MaterialIdHolders here = materialsWithId(db, id, category, system);
            const std::optional<int32_t> reads =
                here.records.empty() ? common::findMaterialById(db, id, category, system) : here.one();
            if (reads == record) kept = common::idListRemove(kept, id);
        }
        // An unchanged list is not written. The record is made current again because the ID
        // lookups above may have moved the database off it.
        if (kept == list) continue;
        db.goToRecord(n);
        db.writeField(field::kAttachmentIds, kept);
    }
    return told;
}

// With no row or no system selected, the actions keep their current state. Otherwise both are
// enabled only for a row whose part is the attached part. A null action is left alone.
void updateAttachMenus(QAction* reattach, QAction* detach, bool rowAndSystemSelected,
                       const std::string& rowPart) {
    if (!rowAndSystemSelected) return;
    bool attached = rowPart == kAttachedPart;
    if (reattach) reattach->setEnabled(attached);
    if (detach) detach->setEnabled(attached);
}

AttachmentDialog::AttachmentDialog(AttachmentRequest request, std::string path,
                                   std::function<void(const PendingAttachment&)> onChosen, QWidget* owner)
    : QDialog(owner), request_(std::move(request)), path_(std::move(path)), onChosen_(std::move(onChosen)) {
    setWindowTitle(platform::toQString("依附型材设置"));
    setFixedSize(621, 371);

    auto* parents = new QGroupBox(platform::toQString("主材料数据"), this);
    parents->setGeometry(8, 6, 605, 236);
    list_ = createMaterialList(parents, {"型材名称", "型材代号", "应用部位", "边位关联", "截面数据A",
                                         "截面数据B", "米    重", "表面处理"});
    list_->setGeometry(8, 20, 589, 208);

    auto* link = new QGroupBox(platform::toQString("自定义长度"), this);
    link->setGeometry(8, 248, 605, 72);
    follow_ = new QCheckBox(platform::toQString("是否随主型材长度"), link);
    follow_->setGeometry(12, 28, 150, 24);
    auto* lengthLabel = new QLabel(platform::toQString("自定义长度:"), link);
    lengthLabel->setGeometry(180, 28, 80, 24);
    length_ = new QLineEdit(link);
    length_->setGeometry(262, 28, 110, 24);
    auto* multiplierLabel = new QLabel(platform::toQString("依附数量:"), link);
    multiplierLabel->setGeometry(392, 28, 70, 24);
    multiplier_ = new QLineEdit(QStringLiteral("1"), link);
    multiplier_->setGeometry(464, 28, 110, 24);
    // Ticking the follow box disables the custom length box, whose text confirmAttachment then
    // ignores.
    connect(follow_, &QCheckBox::toggled, this, [this](bool on) { length_->setEnabled(!on); });

    auto* ok = new QPushButton(platform::toQString("确  定"), this);
    ok->setGeometry(513, 330, 100, 30);
    connect(ok, &QPushButton::clicked, this, [this] { confirmAttachment(); });

    // Called last, because it sets the tooltips of the boxes created above.
    fillParentCandidates();
}

void AttachmentDialog::fillParentCandidates() {
    length_->setToolTip(
        lines("自定义长度说明:\r\n例:+数值(表示主型材增加的数值)，-数值(表示主型材减小的数值)"
              "\r\n不设置自定义长度,系统将按截面A的尺寸取值"));
    multiplier_->setToolTip(
        lines("依附数量说明:\r\n相对于依附型材数量的乘数.\r\n例如:本数值为2,依附窗框数量为20支,"
              "则此依附的数量为20*2=40"));
    follow_->setToolTip(
        lines("是否随主型材长度说明:\r\n如选择此参数,则依附的型材长度与被依附的材料长度相等,"
              "\r\n且忽略自定义长度的设置."));
    listParentCandidates();
}

void AttachmentDialog::listParentCandidates() {
    fillMaterialRows(list_, path_, request_.category, request_.system, false, isMainProfilePart);
    // Each row also keeps the material's ID, by which the choice is found again when it is written.
    common::RecordDatabase& db = common::recordDatabase();
    // When the database does not open, the rows carry no ID, and confirmAttachment reads 0 as the
    // chosen main profile's ID. The database is closed in both cases.
    if (db.openDatabase(path_)) {
        for (int i = 0; i < list_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list_->topLevelItem(i);
            // rowRecordNumber gives the record a row was filled from; that record's material ID is
            // stored under kMaterialIdRole in column 0.
            db.goToRecord(rowRecordNumber(item));
            item->setData(0, kMaterialIdRole, static_cast<qlonglong>(materialIdOf(db)));
        }
    }
    db.closeAllDatabases();
}

void AttachmentDialog::confirmAttachment() {
    QTreeWidgetItem* item = list_->currentItem();
    // A current item that is no longer selected counts as no choice.
    if (!item || !item->isSelected()) {
        common::messageBox("你没有选择要依附的型材", common::kIconWarning, kInfoTitle);
        return;
    }
    int64_t parentId = item->data(0, kMaterialIdRole).toLongLong();
    // When shownMaterialOf gives nothing, the main profile is described by the stored ID and by
    // the name and code in columns 0 and 1.
    const ShownMaterial parentShown = shownMaterialOf(item).value_or(
        ShownMaterial{parentId, platform::fromQString(item->text(0)), platform::fromQString(item->text(1))});
    bool follow = follow_->isChecked();
    // Both boxes are read as typed, or refused naming the box; an empty custom length is none.
    auto refuse = [](QLineEdit* box, const std::string& why) {
        common::messageBox(why, common::kIconWarning, kInfoTitle);
        box->setFocus();
        box->selectAll();
    };
    double custom = 0.0;
    // The custom length is read only when the follow box is unticked and the length box holds
    // text, and it must lie between -100000 and 100000. Otherwise it stays 0.
    if (const std::string typed = platform::fromQString(length_->text()); !follow && !typed.empty()) {
        const common::TypedNumber read = common::readTypedNumber(typed, {"自定义长度", -100000, 100000});
        if (!read.value) return refuse(length_, read.refusal);
        custom = *read.value;
    }
    const common::TypedNumber multiplierRead =
        common::readTypedNumber(platform::fromQString(multiplier_->text()), {"依附数量", 0, 99999, true});
    if (!multiplierRead.value) return refuse(multiplier_, multiplierRead.refusal);
    const auto multiplier = static_cast<int32_t>(*multiplierRead.value);
    // Mode 1, set by openReattach, writes at once through reattachProfile, which reports its own
    // refusals, and the dialog closes either way. Any other mode writes nothing and only hands the
    // choice to onChosen_.
    if (request_.mode == 1) {
        if (request_.attachedMaterialId)
            reattachProfile(path_, parentShown,
                            {*request_.attachedMaterialId, request_.attachedName, request_.attachedCode,
                             std::pair(request_.category, request_.system), request_.attachedRecord},
                            follow, custom, multiplier);
    } else {
        // The record as it is numbered now, found by the main profile's ID.
        common::RecordDatabase& db = common::recordDatabase();
        std::optional<int32_t> parent =
            db.openDatabase(path_) ? findShownMaterial(db, parentShown) : std::nullopt;
        db.closeAllDatabases();
        if (!parent) {
            common::messageBox(
                "要依附的主型材<" + shownLabel(parentShown) + ">已不存在或已被修改,请重新选择!",
                common::kIconWarning, kInfoTitle);
            // The candidates are listed again from the current records, and the dialog stays open
            // for another choice.
            listParentCandidates();
            return;
        }
        if (onChosen_)
            onChosen_(PendingAttachment{*parent, parentId, follow, custom, multiplier, parentShown.name,
                                        parentShown.code});
    }
    close();
}

// Returns null and opens nothing when the database does not open or recordNumber is outside 1 to
// the record count. Otherwise the dialog shows non-modal and deletes itself on close, so the
// returned pointer holds only while it is open.
AttachmentDialog* openReattach(QWidget* editor, const std::string& path, const std::string& category,
                               const std::string& system, int32_t recordNumber) {
    AttachmentRequest request{category, system, 1, std::nullopt};
    common::RecordDatabase& db = common::recordDatabase();
    if (db.openDatabase(path) && recordNumber >= 1 && recordNumber <= db.recordCount()) {
        db.goToRecord(recordNumber);
        request.attachedMaterialId = materialIdOf(db);
        request.attachedName = db.readText(field::kMaterialName);
        request.attachedCode = db.readText(field::kMaterialCode);
        request.attachedRecord = recordNumber;
    }
    db.closeAllDatabases();
    if (!request.attachedMaterialId) return nullptr;
    auto* dialog = new AttachmentDialog(request, path, nullptr, editor);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    dialog->show();
    return dialog;
}

// Gives one row for each ID in a main profile's list that still finds a material in the same
// category and system, in record order. parentGroup counts from 1 every main profile with a
// non-empty list, including one whose IDs all find nothing.
std::vector<AttachmentTableRow> attachmentTableRows(const std::string& path, const std::string& category,
                                                    const std::string& system) {
    std::vector<AttachmentTableRow> rows;
    common::RecordDatabase& db = common::recordDatabase();
    if (!db.openDatabase(path)) {
        db.closeAllDatabases();
        return rows;
    }
    int group = 0;
    int32_t count = db.recordCount();
    for (int32_t n = 1; n <= count; ++n) {
        db.goToRecord(n);
        std::string list = db.readText(field::kAttachmentIds);
        if (db.readText(field::kSystemName) != system || db.readText(field::kCategory) != category ||
            !isMainProfilePart(db.readText(field::kApplicationPart)) || list.empty())
            continue;
        AttachmentTableRow parent;
        parent.parentName = db.readText(field::kMaterialName);
        parent.parentCode = db.readText(field::kMaterialCode);
        // Side 0 is shown as the general side. Any other value is truncated to an integer and
        // named by sideText.
        int64_t side = static_cast<int64_t>(db.readNumber(field::kSideIndex));
        parent.parentSide = side == 0 ? std::string("通用边位") : sideText(side);
        parent.parentGroup = ++group;
        for (int64_t id : idListItems(list)) {
            std::optional<int32_t> child = common::findMaterialById(db, id, category, system);
            if (!child) continue;
            db.goToRecord(*child);
            AttachmentTableRow row = parent;
            row.childName = db.readText(field::kMaterialName);
            row.childCode = db.readText(field::kMaterialCode);
            row.childSectionA = common::doubleToText(db.readNumber(field::kSectionA));
            row.childFollows = db.readFlag(field::kFollowsParentLength);
            row.childCustomLength = common::doubleToText(db.readNumber(field::kCustomLength));
            row.childMultiplier =
                common::intToText(static_cast<int64_t>(db.readNumber(field::kQuantityMultiplier)));
            rows.push_back(row);
        }
        db.goToRecord(n);
    }
    db.closeAllDatabases();
    return rows;
}

AttachmentTable::AttachmentTable(std::string path, std::string category, std::string system, QWidget* owner)
    : QDialog(owner),
      path_(std::move(path)),
      category_(std::move(category)),
      system_(std::move(system)),
      grid_([this] {
          // The group box and the table are created in the member initialiser as children of the
          // dialog, so grid_ wraps a table that exists from the start.
          auto* box = new QGroupBox(platform::toQString("依附关系表"), this);
          box->setGeometry(8, 6, 889, 446);
          auto* table = new QTableWidget(box);
          table->setGeometry(8, 20, 873, 418);
          return table;
      }()) {
    setWindowTitle(platform::toQString("型材依附关系窗口"));
    setFixedSize(905, 460);
    fillAttachmentTable();
    grid_.widget()->setCurrentItem(nullptr);
}

void AttachmentTable::fillAttachmentTable() {
    platform::QtGrid& g = grid_;
    while (g.rowCount() > 0) g.deleteRow(g.rowCount() - 1);
    // There are two header rows. The first groups the columns: 0 to 2 the main profile, 3 and 4
    // the attached profile, 5 to 8 its data. The second names each column.
    g.setColumnCount(9);
    g.setHeaderRows(2);
    g.appendRow();
    g.appendRow();
    g.setCellText(0, 0, "依附父类");
    g.setCellText(0, 3, "依附子类");
    g.setCellText(0, 5, "依附数据");
    g.mergeRange(0, 0, 0, 2);
    g.mergeRange(0, 3, 0, 4);
    g.mergeRange(0, 5, 0, 8);
    const char* headers[] = {"父材名称",  "父材代号",           "父材边位",       "子材名称",    "子材代号",
                             "子材截面A", "子材是否随父材长度", "子材自定义长度", "子材依附数量"};
    for (int c = 0; c < 9; ++c) g.setCellText(1, c, headers[c]);
    g.setColumnWidth(6, 120);
    // Column 6 shows the follow flag as a check box, which is why the loop below writes no text
    // into it.
    g.setColumnKind(6, platform::ColumnKind::CheckBox);

    std::vector<AttachmentTableRow> rows = attachmentTableRows(path_, category_, system_);
    int groupStart = g.rowCount();
    for (size_t i = 0; i < rows.size(); ++i) {
        const AttachmentTableRow& r = rows[i];
        g.appendRow();
        int row = g.rowCount() - 1;
        const std::string texts[] = {r.parentName, r.parentCode,        r.parentSide,
                                     r.childName,  r.childCode,         r.childSectionA,
                                     "",           r.childCustomLength, r.childMultiplier};
        for (int c = 0; c < 9; ++c)
            if (c != 6) g.setCellText(row, c, texts[c]);
        g.setCellChecked(row, 6, r.childFollows);
        // The name and code of a main profile stand once over all its rows.
        bool groupEnds = i + 1 == rows.size() || rows[i + 1].parentGroup != r.parentGroup;
        // A group ends at the last row or where the next row's parentGroup differs. A group in
        // rows 2 to 4 merges cells (2,0)-(4,0) and (2,1)-(4,1), while a one-row group merges
        // nothing. The side column is never merged.
        if (groupEnds) {
            if (row > groupStart) {
                g.mergeRange(groupStart, 0, row, 0);
                g.mergeRange(groupStart, 1, row, 1);
            }
            groupStart = row + 1;
        }
    }
    // Centring and read-only cover the header rows too; with no data rows, the range is just the
    // two header rows.
    g.setRangeCentred(0, 0, g.rowCount() - 1, 8);
    // A snapshot to read: nothing typed or ticked here would be stored.
    g.setRangeReadOnly(0, 0, g.rowCount() - 1, 8, true);
}

AttachmentTable* showAttachmentTable(QWidget* editor, const std::string& path, const std::string& category,
                                     const std::optional<std::string>& system) {
    // Without a chosen system nothing opens and null is returned. Otherwise the table is non-modal
    // and deletes itself on close.
    if (!system) {
        common::messageBox("请选择要查看的型材系统!", common::kIconWarning, kInfoTitle);
        return nullptr;
    }
    auto* table = new AttachmentTable(path, category, *system, editor);
    table->setAttribute(Qt::WA_DeleteOnClose);
    table->setModal(false);
    table->show();
    return table;
}

}  // namespace pelmor
