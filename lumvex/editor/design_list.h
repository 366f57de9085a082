// The list of the saved designs of one category, as the editor fills and reads it: an interface
// free of any window toolkit, with a form kept in memory.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lumvex {

// A report list whose rows count from 0: column 1 holds the design code (the file name), column 2
// the size line, and every row carries the thumbnail of its design as BMP file bytes. The list is
// tagged project + "|" + category.
class DesignList {
  public:
    virtual ~DesignList() = default;

    virtual int rowCount() const = 0;
    // Column 1 or 2 of a row; empty for a row or column outside the list.
    virtual std::string text(int row, int column) const = 0;
    // Inserts a row before `row` (rowCount() or beyond appends); the thumbnail is BMP file bytes,
    // empty for none.
    virtual void insertRow(int row, const std::string& code, const std::string& sizeLine,
                           const std::string& picture) = 0;
    // Removes a row (nothing for a row outside the list).
    virtual void removeRow(int row) = 0;
    // The selected rows, in ascending order.
    virtual std::vector<int> selectedRows() const = 0;
    virtual std::string tag() const = 0;
};

// A list kept in memory, for tests and for code that has no window.
class MemoryDesignList : public DesignList {
  public:
    struct Row {
        std::string code;
        std::string sizeLine;
        std::string picture;
        bool selected = false;
    };

    explicit MemoryDesignList(std::string tag = {}) : tag_(std::move(tag)) {}

    int rowCount() const override { return static_cast<int>(rows.size()); }
    std::string text(int row, int column) const override {
        if (row < 0 || row >= rowCount()) return {};
        const Row& r = rows[static_cast<size_t>(row)];
        return column == 1 ? r.code : column == 2 ? r.sizeLine : std::string();
    }
    void insertRow(int row, const std::string& code, const std::string& sizeLine,
                   const std::string& picture) override {
        const int at = row < 0 ? 0 : row > rowCount() ? rowCount() : row;
        rows.insert(rows.begin() + at, Row{code, sizeLine, picture, false});
    }
    void removeRow(int row) override {
        if (row >= 0 && row < rowCount()) rows.erase(rows.begin() + row);
    }
    std::vector<int> selectedRows() const override {
        std::vector<int> out;
        for (int i = 0; i < rowCount(); ++i)
            if (rows[static_cast<size_t>(i)].selected) out.push_back(i);
        return out;
    }
    std::string tag() const override { return tag_; }

    // Selects exactly the given rows.
    void select(const std::vector<int>& selection) {
        for (Row& r : rows) r.selected = false;
        for (int i : selection)
            if (i >= 0 && i < rowCount()) rows[static_cast<size_t>(i)].selected = true;
    }

    std::vector<Row> rows;

  private:
    std::string tag_;
};

}  // namespace lumvex
