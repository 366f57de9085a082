// What the editor's windows share: the series texts, side texts, application parts of Yybw.ini and the
// material lists with their eight columns, each row carrying its record number in MDB.edb.
#include "pelmor/material_list.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <charconv>

#include "common/dialogs.h"
#include "common/ini.h"
#include "common/record_db.h"
#include "common/record_db_layouts.h"
#include "common/texts.h"
#include "platform/qt_text.h"

namespace pelmor {

using platform::toQString;
namespace mat = common::material;

namespace {
// The item data roles of a row that hold its material's ID and the category and system it was
// listed under.
constexpr int kRowMaterialIdRole = Qt::UserRole + 2;
// Qt::UserRole itself holds the row's record number (setMaterialRow), so these three roles sit
// beside it on column 0 of each row.
constexpr int kRowCategoryRole = Qt::UserRole + 3;
constexpr int kRowSystemRole = Qt::UserRole + 4;
}  // namespace

// Both bounds are checked before indexing, so a negative or too large side index stored in the
// file gives an empty text instead of reading outside kSideTexts; index 0 gives the first text,
// index 5 gives empty.
std::string sideText(int64_t sideIndex) {
    if (sideIndex < 0 || sideIndex >= static_cast<int64_t>(kSideTexts.size())) return {};
    return kSideTexts[static_cast<size_t>(sideIndex)];
}

// Sections pair with kSeriesCategories by position: the third series category gives "tlc". A
// category that matches none gives empty, which applicationParts takes as no parts at all.
std::string partsSection(const std::string& category) {
    static constexpr std::array<const char*, 4> sections = {"PKC", "PKm", "tlc", "tlm"};
    for (size_t i = 0; i < kSeriesCategories.size(); ++i)
        if (category == kSeriesCategories[i]) return sections[i];
    return {};
}

// With no section the ini file is never read and the series has no parts.
std::vector<std::string> applicationParts(const std::string& iniPath, const std::string& category) {
    std::string section = partsSection(category);
    if (section.empty()) return {};
    return common::splitText(common::iniRead(iniPath, section, "Data"), ',');
}

// The stored side index is a number, cast to an integer (truncated toward zero) before sideText
// picks its text; the three numeric columns go through doubleToText. The order must match
// kMaterialListHeaders and kMaterialListWidths.
MaterialColumns materialColumns(const common::RecordDatabase& db) {
    return {db.readText(mat::kMaterialName),
            db.readText(mat::kMaterialCode),
            db.readText(mat::kApplicationPart),
            sideText(static_cast<int64_t>(db.readNumber(mat::kSideIndex))),
            common::doubleToText(db.readNumber(mat::kSectionA)),
            common::doubleToText(db.readNumber(mat::kSectionB)),
            common::doubleToText(db.readNumber(mat::kWeightPerMetre)),
            db.readText(mat::kSurfaceTreatment)};
}

// The parent widget owns the list through Qt parenting. The column count is fixed at eight to
// match MaterialColumns and kMaterialListWidths; no root decoration and no expanding keep it a
// flat list of single rows.
QTreeWidget* createMaterialList(QWidget* parent, const std::array<const char*, 8>& headers) {
    auto* list = new QTreeWidget(parent);
    list->setColumnCount(8);
    QStringList labels;
    for (const char* h : headers) labels << toQString(h);
    list->setHeaderLabels(labels);
    for (int c = 0; c < 8; ++c) list->setColumnWidth(c, kMaterialListWidths[static_cast<size_t>(c)]);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->header()->setStretchLastSection(false);
    return list;
}

// Everything is stored on column 0: the record number under Qt::UserRole, the ID under its own
// role only when one is given, so rowMaterialId can tell a row without an ID from a row whose ID
// is 0.
void setMaterialRow(QTreeWidgetItem* item, const MaterialColumns& columns, int32_t recordNumber,
                    std::optional<int64_t> materialId) {
    for (int c = 0; c < 8; ++c) item->setText(c, toQString(columns[static_cast<size_t>(c)]));
    item->setData(0, Qt::UserRole, recordNumber);
    if (materialId) item->setData(0, kRowMaterialIdRole, static_cast<qlonglong>(*materialId));
}

// No ID is passed here; fillMaterialRows sets it afterwards. Setting a check state is what makes
// the row show a checkbox, starting unticked.
QTreeWidgetItem* addMaterialRow(QTreeWidget* list, const MaterialColumns& columns, int32_t recordNumber,
                                bool checkable) {
    auto* item = new QTreeWidgetItem(list);
    setMaterialRow(item, columns, recordNumber);
    if (checkable) item->setCheckState(0, Qt::Unchecked);
    return item;
}

// A row without the role converts to 0, and record numbers start at 1, so 0 means no record.
int32_t rowRecordNumber(const QTreeWidgetItem* item) {
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

// isValid separates an unset role from a stored ID of 0.
std::optional<int64_t> rowMaterialId(const QTreeWidgetItem* item) {
    QVariant id = item ? item->data(0, kRowMaterialIdRole) : QVariant();
    if (!id.isValid()) return std::nullopt;
    return id.toLongLong();
}

// Linear scan of the top-level rows; the first row with the number wins, nullptr when none has it.
QTreeWidgetItem* findRowByRecord(QTreeWidget* list, int32_t recordNumber) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (rowRecordNumber(list->topLevelItem(i)) == recordNumber) return list->topLevelItem(i);
    return nullptr;
}

// Rows without an ID, or without the category and system roles, give no ShownMaterial or an empty
// system, and an empty optional never equals the pair, so such rows are never returned.
std::vector<QTreeWidgetItem*> rowsWithId(QTreeWidget* list, int64_t materialId, const std::string& category,
                                         const std::string& system) {
    std::vector<QTreeWidgetItem*> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        std::optional<ShownMaterial> shown = shownMaterialOf(list->topLevelItem(i));
        if (shown && shown->id == materialId && shown->system == std::pair(category, system))
            rows.push_back(list->topLevelItem(i));
    }
    return rows;
}

std::string shownLabel(const ShownMaterial& m) { return m.name + " " + m.code; }

// Each test moves the current record. The ID must equal exactly as a double here, and name and
// code must both still match. The remembered record is tried first; then every record from 1 is
// scanned, that one again included. Example: shown at 7, a purge removed record 3, so the material
// now sits at 6: shows(7) fails on another material's ID or name, and the scan returns 6.
std::optional<int32_t> findShownMaterial(common::RecordDatabase& db, const ShownMaterial& m) {
    auto shows = [&](int32_t n) {
        db.goToRecord(n);
        const common::FieldValue id = db.readField(mat::kMaterialId);
        if (!id.isNumber() || id.asDouble() != static_cast<double>(m.id)) return false;
        if (db.readText(mat::kMaterialName) != m.name || db.readText(mat::kMaterialCode) != m.code)
            return false;
        return !m.system || (db.readText(mat::kCategory) == m.system->first &&
                             db.readText(mat::kSystemName) == m.system->second);
    };
    if (m.record >= 1 && m.record <= db.recordCount() && shows(m.record)) return m.record;
    for (int32_t n = 1; n <= db.recordCount(); ++n)
        if (shows(n)) return n;
    return std::nullopt;
}

// Name and code come from the row's first two column texts, so they are what the user saw; the
// system is set only when both roles were stored, by setRowSystem.
std::optional<ShownMaterial> shownMaterialOf(const QTreeWidgetItem* row) {
    std::optional<int64_t> id = rowMaterialId(row);
    if (!id) return std::nullopt;
    ShownMaterial m{*id, platform::fromQString(row->text(0)), platform::fromQString(row->text(1))};
    const QVariant category = row->data(0, kRowCategoryRole), system = row->data(0, kRowSystemRole);
    if (category.isValid() && system.isValid())
        m.system = {category.toByteArray().toStdString(), system.toByteArray().toStdString()};
    m.record = rowRecordNumber(row);
    return m;
}

// Nothing without an ID on the row; the current record changes while searching.
std::optional<int32_t> findRowMaterial(common::RecordDatabase& db, const QTreeWidgetItem* row) {
    std::optional<ShownMaterial> shown = shownMaterialOf(row);
    if (!shown) return std::nullopt;
    return findShownMaterial(db, *shown);
}

// The row must not be null: its texts are read directly.
std::string rowLabel(const QTreeWidgetItem* row) {
    return platform::fromQString(row->text(0)) + " " + platform::fromQString(row->text(1));
}

void setRowSystem(QTreeWidgetItem* item, const std::string& category, const std::string& system) {
    // The GBK bytes as they are: a text the Qt border cannot convert must still compare exactly.
    item->setData(0, kRowCategoryRole, QByteArray(category.data(), static_cast<qsizetype>(category.size())));
    item->setData(0, kRowSystemRole, QByteArray(system.data(), static_cast<qsizetype>(system.size())));
}

// The list is cleared before the file is opened, so a failed open leaves it empty;
// closeAllDatabases runs either way. A row needs both system and category to match, and an empty
// `accept` takes every part.
void fillMaterialRows(QTreeWidget* list, const std::string& materialsFile, const std::string& category,
                      const std::string& system, bool checkable,
                      const std::function<bool(const std::string& part)>& accept) {
    list->clear();
    common::RecordDatabase& db = common::recordDatabase();
    if (db.openDatabase(materialsFile)) {
        for (int32_t n = 1; n <= db.recordCount(); ++n) {
            db.goToRecord(n);
            if (db.readText(mat::kSystemName) != system || db.readText(mat::kCategory) != category) continue;
            if (accept && !accept(db.readText(mat::kApplicationPart))) continue;
            QTreeWidgetItem* row = addMaterialRow(list, materialColumns(db), n, checkable);
            // The ID goes on after addMaterialRow, which stores none.
            row->setData(0, kRowMaterialIdRole, static_cast<qlonglong>(materialIdOf(db)));
            setRowSystem(row, category, system);
        }
    }
    db.closeAllDatabases();
}

// Integer field types are returned exactly; any other type goes through readNumber and is
// truncated toward zero, so a stored 12.9 gives 12.
int64_t materialIdOf(const common::RecordDatabase& db) {
    common::FieldValue v = db.readField(mat::kMaterialId);
    if (v.type == common::FieldType::Int64 || v.type == common::FieldType::Int32) return v.integer;
    return static_cast<int64_t>(db.readNumber(mat::kMaterialId));
}

// from_chars must consume the whole item: "12" is kept, while "12a", " 12", "+12", an empty item
// or a value out of int64 range is skipped.
std::vector<int64_t> idListItems(const std::string& list) {
    std::vector<int64_t> ids;
    for (const std::string& item : common::splitText(list, ',')) {
        int64_t id = 0;
        auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), id);
        if (ec == std::errc() && end == item.data() + item.size()) ids.push_back(id);
    }
    return ids;
}

// The assertion lets fields 1 and 2 stand for category and system in both layouts. The count is
// taken once before the loop; records are only flagged inside it, and purgeDeleted removes them at
// the end, renumbering the rest.
void purgeSystemRecords(common::RecordDatabase& db, const std::string& category, const std::string& system) {
    static_assert(common::glass_type::kCategory == 1 && common::glass_type::kSystemName == 2 &&
                  common::accessory_script::kCategory == 1 && common::accessory_script::kSystemName == 2);
    int32_t count = db.recordCount();
    for (int32_t n = 1; n <= count; ++n) {
        db.goToRecord(n);
        if (db.readText(1) == category && db.readText(2) == system) db.deleteRecord();
    }
    db.purgeDeleted();
}

// openForWrite already tells the user when the file cannot be opened. The loop stops at the first
// matching record, and the database is closed before any message box is shown.
bool checkSystemForWrite(const std::string& systemsFile, const std::string& category,
                         const std::string& system, const std::string& what) {
    if (!openForWrite(systemsFile)) return false;
    common::RecordDatabase& db = common::recordDatabase();
    bool exists = false;
    for (int32_t n = 1; n <= db.recordCount() && !exists; ++n) {
        db.goToRecord(n);
        exists = db.readText(common::profile_system::kCategory) == category &&
                 db.readText(common::profile_system::kSystemName) == system;
    }
    db.closeAllDatabases();
    if (!exists)
        common::messageBox("型材系统<" + system + ">已不在型材系统数据中," + what + "没有保存!",
                           common::kIconWarning, "提示消息：");
    return exists;
}

// Every database is closed on failure too, so a caller that returns false leaves none open.
bool openForWrite(const std::string& path) {
    if (common::recordDatabase().openDatabase(path)) return true;
    common::recordDatabase().closeAllDatabases();
    common::messageBox("无法打开材料数据文件:\r\n" + path + "\r\n数据没有保存!", common::kIconError,
                       "提示消息：");
    return false;
}

// The return of closeAllDatabases decides success; on false the user is told and the caller should
// skip anything that assumes the write landed.
bool closeAfterWrite(const std::string& path) {
    if (common::recordDatabase().closeAllDatabases()) return true;
    common::messageBox("无法写入材料数据文件:\r\n" + path + "\r\n修改没有保存!", common::kIconError,
                       "提示消息：");
    return false;
}

}  // namespace pelmor
