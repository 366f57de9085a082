// The editable grid on Qt: a QTableWidget whose row 0 is a real row holding the header texts.
#include "platform/qt_grid.h"

#include <QHeaderView>

#include "platform/qt_canvas.h"
#include "platform/qt_text.h"

namespace platform {

QtGrid::QtGrid(QTableWidget* table) : table_(table) {
    table_->horizontalHeader()->setVisible(false);
    table_->verticalHeader()->setVisible(false);
}

void QtGrid::deleteRow(int row) {
    if (row >= 0 && row < table_->rowCount()) table_->removeRow(row);
}

QTableWidgetItem* QtGrid::item(int row, int column) {
    if (row < 0 || row >= table_->rowCount() || column < 0 || column >= table_->columnCount()) return nullptr;
    QTableWidgetItem* it = table_->item(row, column);
    if (!it) {
        it = new QTableWidgetItem;
        table_->setItem(row, column, it);
    }
    return it;
}

void QtGrid::setCellText(int row, int column, const std::string& text) {
    if (QTableWidgetItem* it = item(row, column)) it->setText(toQString(text));
}

std::string QtGrid::cellText(int row, int column) const {
    if (row < 0 || row >= table_->rowCount() || column < 0 || column >= table_->columnCount()) return {};
    const QTableWidgetItem* it = table_->item(row, column);
    return it ? fromQString(it->text()) : std::string();
}

void QtGrid::setRangeColour(int row1, int column1, int row2, int column2, Colour colour) {
    for (int r = row1; r <= row2; ++r)
        for (int c = column1; c <= column2; ++c)
            if (QTableWidgetItem* it = item(r, c)) it->setForeground(toQColor(colour));
}

Colour QtGrid::cellColour(int row, int column) const {
    if (row < 0 || row >= table_->rowCount() || column < 0 || column >= table_->columnCount()) return 0;
    const QTableWidgetItem* it = table_->item(row, column);
    if (!it) return 0;
    QColor c = it->foreground().color();
    return static_cast<Colour>(c.red()) | (static_cast<Colour>(c.green()) << 8) | (static_cast<Colour>(c.blue()) << 16);
}

}  // namespace platform
