// The editable grid the property and settings tables are shown in: an interface free of any window
// toolkit. Row 0 is a real row that holds the header texts.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/canvas.h"

namespace platform {

// How the cells of a column below the header rows are edited.
enum class ColumnKind { Text, CheckBox, DropDown };

// A rectangle of cells by first and last row and column, corners included.
struct CellRange {
    int row1 = 0, column1 = 0, row2 = 0, column2 = 0;
    bool operator==(const CellRange&) const = default;
};

class Grid {
  public:
    // Raised after the user changed a cell (typed a text, ticked a box, chose an item); never by a
    // change made through this interface.
    using CellEvent = std::function<void(int row, int column)>;

    virtual ~Grid() = default;
    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual void setColumnCount(int columns) = 0;
    // Removes the row at a 0-based index (nothing for an index out of range).
    virtual void deleteRow(int row) = 0;
    virtual void appendRow() = 0;
    // GBK texts; a cell outside the grid is ignored (set) or empty (read).
    virtual void setCellText(int row, int column, const std::string& text) = 0;
    virtual std::string cellText(int row, int column) const = 0;
    // Colours the text of the cells of a range, corners included.
    virtual void setRangeColour(int row1, int column1, int row2, int column2, Colour colour) = 0;
    virtual Colour cellColour(int row, int column) const = 0;

    // The first rows hold header texts (1 unless set): they keep plain text cells whatever the
    // column's kind.
    virtual void setHeaderRows(int rows) = 0;
    // A drop-down column offers the item texts; the chosen one becomes the cell's text.
    virtual void setColumnKind(int column, ColumnKind kind, const std::vector<std::string>& items = {}) = 0;
    virtual ColumnKind columnKind(int column) const = 0;
    // The tick of a cell of a check-box column (false anywhere else).
    virtual void setCellChecked(int row, int column, bool checked) = 0;
    virtual bool cellChecked(int row, int column) const = 0;
    // Widths in pixels.
    virtual void setColumnWidth(int column, int width) = 0;
    virtual int columnWidth(int column) const = 0;
    // Ranges are clipped to the grid: a range reaching past the last row covers the rows there are.
    virtual void setRangeReadOnly(int row1, int column1, int row2, int column2, bool readOnly) = 0;
    virtual bool cellReadOnly(int row, int column) const = 0;
    virtual void setRangeCentred(int row1, int column1, int row2, int column2) = 0;
    virtual bool cellCentred(int row, int column) const = 0;
    // Shows the cells of a range as one cell holding the text of its first cell.
    virtual void mergeRange(int row1, int column1, int row2, int column2) = 0;
    // The merged range a cell belongs to; the cell alone when it is in none.
    virtual CellRange mergedRangeAt(int row, int column) const = 0;

    void setCellEventHandler(CellEvent handler) { cellEvent_ = std::move(handler); }

  protected:
    void raiseCellEvent(int row, int column) {
        if (cellEvent_) cellEvent_(row, column);
    }

  private:
    CellEvent cellEvent_;
};

// A grid kept in memory, for tests and for code that builds a table before showing it.
class MemoryGrid : public Grid {
  public:
    explicit MemoryGrid(int columns = 2, int rows = 1) : columns_(columns) {
        for (int i = 0; i < rows; ++i) appendRow();
    }
    int rowCount() const override { return static_cast<int>(rows_.size()); }
    int columnCount() const override { return columns_; }
    void setColumnCount(int columns) override {
        columns_ = columns;
        for (auto& r : rows_) r.resize(static_cast<size_t>(columns));
        columnInfo_.resize(static_cast<size_t>(columns));
    }
    void deleteRow(int row) override {
        if (row >= 0 && row < rowCount()) rows_.erase(rows_.begin() + row);
    }
    void appendRow() override { rows_.emplace_back(static_cast<size_t>(columns_)); }
    void setCellText(int row, int column, const std::string& text) override {
        if (Cell* c = cell(row, column)) c->text = text;
    }
    std::string cellText(int row, int column) const override {
        const Cell* c = cell(row, column);
        return c ? c->text : std::string();
    }
    void setRangeColour(int row1, int column1, int row2, int column2, Colour colour) override {
        forRange(row1, column1, row2, column2, [&](Cell& c) { c.colour = colour; });
    }
    Colour cellColour(int row, int column) const override {
        const Cell* c = cell(row, column);
        return c ? c->colour : 0;
    }
    void setHeaderRows(int rows) override { headerRows_ = rows; }
    void setColumnKind(int column, ColumnKind kind, const std::vector<std::string>& items = {}) override {
        if (ColumnInfo* info = columnInfo(column)) *info = ColumnInfo{kind, items, info->width};
    }
    ColumnKind columnKind(int column) const override {
        const ColumnInfo* info = const_cast<MemoryGrid*>(this)->columnInfo(column);
        return info ? info->kind : ColumnKind::Text;
    }
    // The items a drop-down column offers.
    std::vector<std::string> columnItems(int column) const {
        const ColumnInfo* info = const_cast<MemoryGrid*>(this)->columnInfo(column);
        return info ? info->items : std::vector<std::string>();
    }
    void setCellChecked(int row, int column, bool checked) override {
        if (Cell* c = cell(row, column); c && isCheckCell(row, column)) c->checked = checked;
    }
    bool cellChecked(int row, int column) const override {
        const Cell* c = cell(row, column);
        return c && isCheckCell(row, column) && c->checked;
    }
    void setColumnWidth(int column, int width) override {
        if (ColumnInfo* info = columnInfo(column)) info->width = width;
    }
    int columnWidth(int column) const override {
        const ColumnInfo* info = const_cast<MemoryGrid*>(this)->columnInfo(column);
        return info ? info->width : 0;
    }
    void setRangeReadOnly(int row1, int column1, int row2, int column2, bool readOnly) override {
        forRange(row1, column1, row2, column2, [&](Cell& c) { c.readOnly = readOnly; });
    }
    bool cellReadOnly(int row, int column) const override {
        const Cell* c = cell(row, column);
        return c && c->readOnly;
    }
    void setRangeCentred(int row1, int column1, int row2, int column2) override {
        forRange(row1, column1, row2, column2, [&](Cell& c) { c.centred = true; });
    }
    bool cellCentred(int row, int column) const override {
        const Cell* c = cell(row, column);
        return c && c->centred;
    }
    void mergeRange(int row1, int column1, int row2, int column2) override {
        merges_.push_back({row1, column1, row2, column2});
    }
    CellRange mergedRangeAt(int row, int column) const override {
        for (auto it = merges_.rbegin(); it != merges_.rend(); ++it)
            if (row >= it->row1 && row <= it->row2 && column >= it->column1 && column <= it->column2)
                return *it;
        return {row, column, row, column};
    }

    // What a user does: changes a cell that is not read-only, then the cell event is raised.
    void userSetText(int row, int column, const std::string& text) {
        if (cell(row, column) && !cellReadOnly(row, column)) {
            setCellText(row, column, text);
            raiseCellEvent(row, column);
        }
    }
    void userSetChecked(int row, int column, bool checked) {
        if (isCheckCell(row, column) && !cellReadOnly(row, column)) {
            setCellChecked(row, column, checked);
            raiseCellEvent(row, column);
        }
    }

  private:
    struct Cell {
        std::string text;
        Colour colour = 0;
        bool checked = false;
        bool readOnly = false;
        bool centred = false;
    };
    struct ColumnInfo {
        ColumnKind kind = ColumnKind::Text;
        std::vector<std::string> items;
        int width = 64;
    };
    Cell* cell(int row, int column) {
        if (row < 0 || row >= rowCount() || column < 0 || column >= columns_) return nullptr;
        return &rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
    }
    const Cell* cell(int row, int column) const { return const_cast<MemoryGrid*>(this)->cell(row, column); }
    ColumnInfo* columnInfo(int column) {
        if (column < 0 || column >= columns_) return nullptr;
        if (columnInfo_.size() < static_cast<size_t>(columns_))
            columnInfo_.resize(static_cast<size_t>(columns_));
        return &columnInfo_[static_cast<size_t>(column)];
    }
    bool isCheckCell(int row, int column) const {
        return row >= headerRows_ && cell(row, column) && columnKind(column) == ColumnKind::CheckBox;
    }
    template <class F>
    void forRange(int row1, int column1, int row2, int column2, F f) {
        for (int r = std::max(row1, 0); r <= std::min(row2, rowCount() - 1); ++r)
            for (int c = std::max(column1, 0); c <= std::min(column2, columns_ - 1); ++c) f(*cell(r, c));
    }
    int columns_;
    int headerRows_ = 1;
    std::vector<std::vector<Cell>> rows_;
    std::vector<ColumnInfo> columnInfo_;
    std::vector<CellRange> merges_;
};

}  // namespace platform
