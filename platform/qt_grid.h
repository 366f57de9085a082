// The editable grid on Qt: a QTableWidget whose row 0 is a real row holding the header texts.
#pragma once

#include <QTableWidget>

#include "platform/grid.h"

namespace platform {

class QtGrid : public Grid {
public:
    // The widget is not owned; it stays with its window.
    explicit QtGrid(QTableWidget* table);

    int rowCount() const override { return table_->rowCount(); }
    int columnCount() const override { return table_->columnCount(); }
    void setColumnCount(int columns) override { table_->setColumnCount(columns); }
    void deleteRow(int row) override;
    void appendRow() override { table_->insertRow(table_->rowCount()); }
    void setCellText(int row, int column, const std::string& text) override;
    std::string cellText(int row, int column) const override;
    void setRangeColour(int row1, int column1, int row2, int column2, Colour colour) override;
    Colour cellColour(int row, int column) const override;

    QTableWidget* widget() const { return table_; }

private:
    QTableWidgetItem* item(int row, int column);
    QTableWidget* table_;
};

}  // namespace platform
