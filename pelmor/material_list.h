// What the editor's windows share: the series texts, side texts, application parts of Yybw.ini and the
// material lists with their eight columns, each row carrying its record number in MDB.edb.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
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
// The rows of the materials with this ID listed under (category, system), in list order: an ID may
// repeat in another system, or even in the same one, in a file written earlier.
std::vector<QTreeWidgetItem*> rowsWithId(QTreeWidget* list, int64_t materialId, const std::string& category,
                                         const std::string& system);

// A material as the user was shown it: its ID with its name and code, the (category, system) of the
// list that showed it when that is known, and its record number then.
struct ShownMaterial {
    int64_t id = 0;
    std::string name;
    std::string code;
    std::optional<std::pair<std::string, std::string>> system{};
    int32_t record = 0;
};
// "name code", the way the user saw the material.
std::string shownLabel(const ShownMaterial& m);
// The record, on the current database, of the material shown: among all records with its ID, the
// one that still has its name and code (and system), the record it was shown at when that one
// still does. Nothing when none does: it is gone, or the ID now names another material (a new
// material takes a freed ID, another copy of the program may have changed the file). IDs repeat in
// files written under the ID rule, so the first record with the ID need not be the one shown.
std::optional<int32_t> findShownMaterial(common::RecordDatabase& db, const ShownMaterial& m);
// The material a list row of fillMaterialRows shows; nothing for no row.
std::optional<ShownMaterial> shownMaterialOf(const QTreeWidgetItem* row);
// The same, found on the current database.
std::optional<int32_t> findRowMaterial(common::RecordDatabase& db, const QTreeWidgetItem* row);
// "name code" of a row, the way the user saw the material in the list.
std::string rowLabel(const QTreeWidgetItem* row);
// The (category, system) a row's material was listed under.
void setRowSystem(QTreeWidgetItem* item, const std::string& category, const std::string& system);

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

// Before a write into a system: whether the profile system (category, system) is still in the
// systems file. Materials, glass types or a script written under a system that another copy of the
// program deleted would be lost to the user and come back with any later system of that name. When
// it is gone the user is told, naming the system and `what` was not saved; opens and closes the file.
bool checkSystemForWrite(const std::string& systemsFile, const std::string& category,
                         const std::string& system, const std::string& what);

// Opens a file for a write; when it cannot be opened the user is told, naming the file.
bool openForWrite(const std::string& path);
// Closes every database; when the changes could not be stored the user is told, naming the file.
bool closeAfterWrite(const std::string& path);

}  // namespace pelmor
