// The glass types of a profile system: the glass grid of the editor window and BLMDB.edb.
#include "pelmor/glass_types.h"

#include <QHeaderView>
#include <algorithm>
#include <initializer_list>

#include "common/dialogs.h"
#include "common/record_db.h"
#include "common/record_db_layouts.h"
#include "common/texts.h"
#include "pelmor/material_list.h"
#include "platform/qt_text.h"

namespace pelmor {

namespace field = common::glass_type;

// The table is its own platform grid (grid_ wraps this widget); the minimum section size is
// lowered before the 20-pixel default so that rows of that height are not held to a larger
// minimum.
GlassGrid::GlassGrid(QWidget* parent) : QTableWidget(parent), grid_(this) {
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(20);
}

void GlassGrid::fitChoiceColumns() {
    const QFontMetrics metrics(font());
    // The widest of the given texts in the table's font, plus two average character widths of
    // margin; e.g. texts of 48, 36 and 48 pixels with 6-pixel characters give 60.
    auto widest = [&](std::initializer_list<const char*> texts) {
        int width = 0;
        for (const char* text : texts)
            width = std::max(width, metrics.horizontalAdvance(platform::toQString(text)));
        return width + 2 * metrics.averageCharWidth();
    };
    setColumnWidth(2, widest({"玻璃种类", "扇玻璃", "固定玻璃"}));
    setColumnWidth(3, widest({"是否钢化", "是", "否"}));
}

// Adds every column width and row height to the frame on both sides, so the hint is exactly the
// room all cells need; the widths of the header views are not counted, since row 0 of the grid
// holds the header texts.
QSize GlassGrid::sizeHint() const {
    int width = 2 * frameWidth();
    for (int c = 0; c < columnCount(); ++c) width += columnWidth(c);
    int height = 2 * frameWidth();
    for (int r = 0; r < rowCount(); ++r) height += rowHeight(r);
    return {width, height};
}

// Equal to sizeHint, so a layout never squeezes the table below the room that shows every cell
// without scrolling.
QSize GlassGrid::minimumSizeHint() const { return sizeHint(); }

void setupGlassGrid(platform::Grid& grid) {
    grid.setCellText(0, 0, "序 号");
    grid.setCellText(0, 1, "玻璃名称");
    grid.setCellText(0, 2, "玻璃种类");
    grid.setCellText(0, 3, "是否钢化");
    // Row 0 is the header row inside the grid itself; rows 1 to 9 get their running number in
    // column 0.
    for (int row = 1; row < kGlassGridRows; ++row) grid.setCellText(row, 0, common::intToText(row));
    grid.setRangeCentred(0, 0, kGlassGridRows - 1, kGlassGridColumns - 1);
    grid.setColumnWidth(0, 40);
    grid.setColumnWidth(1, 180);
    grid.setColumnKind(2, platform::ColumnKind::DropDown, {"扇玻璃", "固定玻璃"});
    grid.setColumnKind(3, platform::ColumnKind::DropDown, {"是", "否"});
}

void loadGlassTypes(platform::Grid& grid, const std::string& path, const std::string& category,
                    const std::string& system) {
    while (grid.rowCount() > 0) grid.deleteRow(grid.rowCount() - 1);
    grid.setColumnCount(kGlassGridColumns);
    for (int row = 0; row < kGlassGridRows; ++row) grid.appendRow();
    setupGlassGrid(grid);
    common::RecordDatabase& db = common::recordDatabase();
    if (db.openDatabase(path)) {
        int row = 0;
        int32_t count = db.recordCount();
        for (int32_t n = 1; n <= count; ++n) {
            db.goToRecord(n);
            if (db.readText(field::kCategory) != category || db.readText(field::kSystemName) != system)
                continue;
            // Row starts at 0 and is raised before writing, so the first matching record lands in
            // row 1, below the header row.
            ++row;
            grid.setCellText(row, 1, db.readText(field::kGlassName));
            grid.setCellText(row, 2, db.readText(field::kGlassKind));
            grid.setCellText(row, 3, db.readFlag(field::kTempered) ? "是" : "否");
        }
    }
    // Runs even when opening failed, so the shared record database is left with nothing open.
    db.closeAllDatabases();
}

bool saveGlassTypes(const platform::Grid& grid, const std::string& path, const std::string& category,
                    const std::optional<std::string>& system) {
    // Without a selected system nothing is opened or changed.
    if (!system) {
        common::messageBox("请选择要保存的型材系统!", common::kIconWarning, "提示消息：");
        return false;
    }
    if (!openForWrite(path)) return false;
    common::RecordDatabase& db = common::recordDatabase();
    // The stored types of this category and system are purged before the grid's rows are added, so
    // a shorter grid drops types no longer shown.
    purgeSystemRecords(db, category, *system);
    for (int row = 1; row < kGlassGridRows; ++row) {
        std::string name = grid.cellText(row, 1);
        // Rows after the first empty name are not saved: names in rows 1, 2 and 4 store two types.
        if (name.empty()) break;
        // Fields in layout order: category, system, name, kind, tempered; only the text "是" counts
        // as tempered.
        db.addRecord({common::FieldValue(category), common::FieldValue(*system), common::FieldValue(name),
                      common::FieldValue(grid.cellText(row, 2)),
                      common::FieldValue(grid.cellText(row, 3) == "是")});
    }
    // The result is whether the change could be stored.
    return closeAfterWrite(path);
}

}  // namespace pelmor
