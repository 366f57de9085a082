// The editable grid on Qt: a QTableWidget whose row 0 is a real row holding the header texts.
#pragma once

#include <QTableWidget>
#include <vector>

#include "platform/grid.h"

namespace platform {

class QtGrid : public Grid {
  public:
    // The widget is not owned; it stays with its window.
    explicit QtGrid(QTableWidget* table);
    ~QtGrid() override;
    QtGrid(const QtGrid&) = delete;
    QtGrid& operator=(const QtGrid&) = delete;

    int rowCount() const override { return table_->rowCount(); }
    int columnCount() const override { return table_->columnCount(); }
    void setColumnCount(int columns) override;
    void deleteRow(int row) override;
    void appendRow() override;
    void setCellText(int row, int column, const std::string& text) override;
    std::string cellText(int row, int column) const override;
    void setRangeColour(int row1, int column1, int row2, int column2, Colour colour) override;
    Colour cellColour(int row, int column) const override;
    void setHeaderRows(int rows) override;
    void setColumnKind(int column, ColumnKind kind, const std::vector<std::string>& items = {}) override;
    ColumnKind columnKind(int column) const override;
    void setCellChecked(int row, int column, bool checked) override;
    bool cellChecked(int row, int column) const override;
    void setColumnWidth(int column, int width) override;
    int columnWidth(int column) const override;
    void setRangeReadOnly(int row1, int column1, int row2, int column2, bool readOnly) override;
    bool cellReadOnly(int row, int column) const override;
    void setRangeCentred(int row1, int column1, int row2, int column2) override;
    bool cellCentred(int row, int column) const override;
    void mergeRange(int row1, int column1, int row2, int column2) override;
    CellRange mergedRangeAt(int row, int column) const override;

    QTableWidget* widget() const { return table_; }

  private:
    class Quiet;
    QTableWidgetItem* item(int row, int column);
    const QTableWidgetItem* existingItem(int row, int column) const;
    bool isCheckCell(int row, int column) const;
    void prepareCell(QTableWidgetItem* it, int row, int column);
    void prepareRow(int row);
    template <class F>
    void forRange(int row1, int column1, int row2, int column2, F f);

    QTableWidget* table_;
    int headerRows_ = 1;
    std::vector<ColumnKind> kinds_;
    QMetaObject::Connection changed_;
    std::vector<CellRange> merges_;  // Qt tells a span's size but not its first cell
    int quiet_ = 0;                  // > 0 while this class changes cells: no cell event then
};

}  // namespace platform
