// What the editor's windows share: the series texts, side texts, application parts of Yybw.ini and the
// material lists with their eight columns, each row carrying its record number in MDB.edb.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace common {
class RecordDatabase;
}

namespace pelmor {

// The application parts with rules of their own.
inline constexpr const char* kAttachedPart = "依附型材";
inline constexpr const char* kAuxiliaryLinePart = "辅助线";

// The four series in the order the category boxes show them.
inline constexpr std::array<const char*, 4> kSeriesCategories = {"平开窗系列", "平开门系列", "推拉窗系列",
                                                                 "推拉门系列"};

// The side a material serves as lists show it ("通用边框", "左", "右", "上", "下"); empty outside 0..4.
std::string sideText(int64_t sideIndex);
inline constexpr std::array<const char*, 5> kSideTexts = {"通用边框", "左", "右", "上", "下"};

// The application parts of a series: the Data key of its Yybw.ini section split at ",".
std::string partsSection(const std::string& category);  // "PKC", "PKm", "tlc", "tlm"; empty otherwise
std::vector<std::string> applicationParts(const std::string& iniPath, const std::string& category);

// The eight texts of a material row: name, code, part, side text, section A, section B, weight per
// metre, surface (numbers by the number-to-text rule), read from the current record.
using MaterialColumns = std::array<std::string, 8>;
MaterialColumns materialColumns(const common::RecordDatabase& db);

inline constexpr std::array<const char*, 8> kMaterialListHeaders = {
    "型材名称", "型材代号", "应用部位", "边位关联", "截面数据A", "截面数据B", "米 重", "表面处理"};
inline constexpr std::array<int, 8> kMaterialListWidths = {80, 140, 100, 100, 80, 80, 80, 150};

// A report-style list of materials with the given headers and the usual widths.
QTreeWidget* createMaterialList(QWidget* parent,
                                const std::array<const char*, 8>& headers = kMaterialListHeaders);
// The row's texts and record number, and its material ID when one is given.
void setMaterialRow(QTreeWidgetItem* item, const MaterialColumns& columns, int32_t recordNumber,
                    std::optional<int64_t> materialId = std::nullopt);
QTreeWidgetItem* addMaterialRow(QTreeWidget* list, const MaterialColumns& columns, int32_t recordNumber,
                                bool checkable = false);
// The record number a row carries; 0 for no row.
int32_t rowRecordNumber(const QTreeWidgetItem* item);
// The material ID a row of fillMaterialRows carries; nothing for no row. Record numbers change with
// every purge, so a window that stays open finds its materials again by this ID.
std::optional<int64_t> rowMaterialId(const QTreeWidgetItem* item);
QTreeWidgetItem* findRowByRecord(QTreeWidget* list, int32_t recordNumber);
QTreeWidgetItem* findRowById(QTreeWidget* list, int64_t materialId);

// The record, on the current database, of the material with this ID when it still has the name and
// code the user was shown; nothing when it is gone or the ID now names another material (a new
// material takes a freed ID, another copy of the program may have changed the file).
std::optional<int32_t> findShownMaterial(common::RecordDatabase& db, int64_t materialId,
                                         const std::string& name, const std::string& code);
// A material as the user was shown it: its ID with its name and code.
struct ShownMaterial {
    int64_t id = 0;
    std::string name;
    std::string code;
};
inline std::optional<int32_t> findShownMaterial(common::RecordDatabase& db, const ShownMaterial& m) {
    return findShownMaterial(db, m.id, m.name, m.code);
}
// The same for the material a list row shows.
std::optional<int32_t> findRowMaterial(common::RecordDatabase& db, const QTreeWidgetItem* row);
// "name code" of a row, the way the user saw the material in the list.
std::string rowLabel(const QTreeWidgetItem* row);

// Clears the list and adds, in file order, every material of the category and system for which
// `accept` (given the application part) holds, each row with its record number and material ID;
// opens and closes the file.
void fillMaterialRows(QTreeWidget* list, const std::string& materialsFile, const std::string& category,
                      const std::string& system, bool checkable = false,
                      const std::function<bool(const std::string& part)>& accept = {});

// A material's ID as stored in field 15 of the current record.
int64_t materialIdOf(const common::RecordDatabase& db);
// The IDs of an attachment list, in order; items that are no whole number are skipped.
std::vector<int64_t> idListItems(const std::string& list);

// Flags every record of the current database whose fields 1 and 2 hold (category, system) and
// purges them: the first step of replacing a system's glass types or accessory script.
void purgeSystemRecords(common::RecordDatabase& db, const std::string& category, const std::string& system);

// Opens a file for a write; when it cannot be opened the user is told, naming the file.
bool openForWrite(const std::string& path);
// Closes every database; when the changes could not be stored the user is told, naming the file.
bool closeAfterWrite(const std::string& path);

}  // namespace pelmor
