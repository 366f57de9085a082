// The editable grid the property and settings tables are shown in: an interface free of any window
// toolkit. Row 0 is a real row that holds the header texts.
#pragma once

#include <string>
#include <vector>

#include "platform/canvas.h"

namespace platform {

class Grid {
public:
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
    }
    void deleteRow(int row) override {
        if (row >= 0 && row < rowCount()) rows_.erase(rows_.begin() + row);
    }
    void appendRow() override { rows_.emplace_back(static_cast<size_t>(columns_)); }
    void setCellText(int row, int column, const std::string& text) override {
        if (Cell* c = cell(row, column)) c->text = text;
    }
    std::string cellText(int row, int column) const override {
        const Cell* c = const_cast<MemoryGrid*>(this)->cell(row, column);
        return c ? c->text : std::string();
    }
    void setRangeColour(int row1, int column1, int row2, int column2, Colour colour) override {
        for (int r = row1; r <= row2; ++r)
            for (int c = column1; c <= column2; ++c)
                if (Cell* p = cell(r, c)) p->colour = colour;
    }
    Colour cellColour(int row, int column) const override {
        const Cell* c = const_cast<MemoryGrid*>(this)->cell(row, column);
        return c ? c->colour : 0;
    }

private:
    struct Cell {
        std::string text;
        Colour colour = 0;
    };
    Cell* cell(int row, int column) {
        if (row < 0 || row >= rowCount() || column < 0 || column >= columns_) return nullptr;
        return &rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
    }
    int columns_;
    std::vector<std::vector<Cell>> rows_;
};

}  // namespace platform
