// The editable grid on Qt: a QTableWidget whose row 0 is a real row holding the header texts.
#include "platform/qt_grid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <algorithm>

#include "platform/qt_canvas.h"
#include "platform/qt_text.h"

namespace platform {

namespace {

// This role holds each item's read-only flag, and prepareCell reads it to decide whether the cell
// gets the editable or the checkable flag.
constexpr int kReadOnlyRole = Qt::UserRole + 1;

// The editor of a drop-down column: a combo box of the column's items below the header rows.
class DropDownDelegate : public QStyledItemDelegate {
  public:
    // headerRows_ follows the grid's header count through setHeaderRows. Rows above it keep the
    // plain text editor.
    DropDownDelegate(QStringList items, int headerRows, QObject* parent)
        : QStyledItemDelegate(parent), items_(std::move(items)), headerRows_(headerRows) {}
    void setHeaderRows(int rows) { headerRows_ = rows; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // Header rows get the default editor, so their texts stay free text rather than a choice
        // from the list.
        if (index.row() < headerRows_) return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        combo->addItems(items_);
        auto* self = const_cast<DropDownDelegate*>(this);
        // Picking an item commits it and closes the editor at once. It does not wait for focus to
        // leave. self is const_cast because signals cannot be emitted through a const pointer.
        QObject::connect(combo, &QComboBox::activated, self, [self, combo] {
            emit self->commitData(combo);
            emit self->closeEditor(combo);
        });
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // findText gives -1 for a text not in the list, so the combo starts with no current item.
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // When no item was chosen, the cell keeps its old text.
            if (combo->currentIndex() >= 0) model->setData(index, combo->currentText(), Qt::EditRole);
        } else {
            QStyledItemDelegate::setModelData(editor, model, index);
        }
    }

  private:
    QStringList items_;
    int headerRows_;
};

}  // namespace

// Quiet is a counter held for a scope. While any Quiet lives, quiet_ is above zero and itemChanged
// raises no cell event, so changes made by the code are not reported as user edits. Because it
// counts, Quiets can nest.
class QtGrid::Quiet {
  public:
    explicit Quiet(QtGrid& grid) : grid_(grid) { ++grid_.quiet_; }
    ~Quiet() { --grid_.quiet_; }

  private:
    QtGrid& grid_;
};

QtGrid::QtGrid(QTableWidget* table) : table_(table) {
    table_->horizontalHeader()->setVisible(false);
    table_->verticalHeader()->setVisible(false);
    // Every column starts as Text, and kinds_ always has one entry per column.
    kinds_.resize(static_cast<size_t>(table_->columnCount()), ColumnKind::Text);
    // The connection is stored so that the destructor can cut it. Otherwise the lambda, which
    // captures this, could fire from the table after the grid is gone.
    changed_ = QObject::connect(table_, &QTableWidget::itemChanged, table_, [this](QTableWidgetItem* it) {
        if (quiet_ == 0) raiseCellEvent(it->row(), it->column());
    });
}

QtGrid::~QtGrid() { QObject::disconnect(changed_); }

template <class F>
void QtGrid::forRange(int row1, int column1, int row2, int column2, F f) {
    // The range is clamped to the table, so corners outside it are trimmed, and a reversed range
    // (row1 > row2) visits nothing. Calling item creates any missing item, so every visited cell
    // ends up with one.
    Quiet quiet(*this);
    for (int r = std::max(row1, 0); r <= std::min(row2, rowCount() - 1); ++r)
        for (int c = std::max(column1, 0); c <= std::min(column2, columnCount() - 1); ++c)
            f(r, c, item(r, c));
}

void QtGrid::setColumnCount(int columns) {
    Quiet quiet(*this);
    table_->setColumnCount(columns);
    // New columns start as Text, and a negative count leaves no kinds.
    kinds_.resize(static_cast<size_t>(std::max(columns, 0)), ColumnKind::Text);
}

void QtGrid::deleteRow(int row) {
    if (row < 0 || row >= table_->rowCount()) return;
    table_->removeRow(row);
    // Qt shrinks or drops the spans itself; the kept ranges follow.
    for (auto it = merges_.begin(); it != merges_.end();) {
        // A merge below the removed row moves up one row, and a merge that contains the row loses
        // one. For example, a merge of rows 2 to 4 becomes 1 to 3 when row 1 is deleted, and 2 to
        // 3 when row 3 is deleted.
        if (row < it->row1)
            --it->row1, --it->row2;
        else if (row <= it->row2)
            --it->row2;
        // A merge left with no rows, or shrunk to a single cell, is no longer a merge and is
        // dropped.
        if (it->row2 < it->row1 || (it->row1 == it->row2 && it->column1 == it->column2))
            it = merges_.erase(it);
        else
            ++it;
    }
}

void QtGrid::appendRow() {
    Quiet quiet(*this);
    table_->insertRow(table_->rowCount());
    // The new last row gets its check-box items at once, so its boxes show before any cell is
    // written.
    prepareRow(table_->rowCount() - 1);
}

// This lookup never creates an item. An empty cell gives nullptr, so the const getters report
// defaults: empty text, colour 0, unchecked.
const QTableWidgetItem* QtGrid::existingItem(int row, int column) const {
    if (row < 0 || row >= table_->rowCount() || column < 0 || column >= table_->columnCount()) return nullptr;
    return table_->item(row, column);
}

QTableWidgetItem* QtGrid::item(int row, int column) {
    if (row < 0 || row >= table_->rowCount() || column < 0 || column >= table_->columnCount()) return nullptr;
    QTableWidgetItem* it = table_->item(row, column);
    // A missing item is created and prepared under Quiet, so setting it up raises no cell event.
    // Out-of-range cells give nullptr.
    if (!it) {
        Quiet quiet(*this);
        it = new QTableWidgetItem;
        table_->setItem(row, column, it);
        prepareCell(it, row, column);
    }
    return it;
}

bool QtGrid::isCheckCell(int row, int column) const {
    // Header rows are never check cells, even in a CheckBox column.
    return row >= headerRows_ && row < rowCount() && column >= 0 &&
           column < static_cast<int>(kinds_.size()) &&
           kinds_[static_cast<size_t>(column)] == ColumnKind::CheckBox;
}

// Gives a cell the flags its column kind and read-only state call for.
void QtGrid::prepareCell(QTableWidgetItem* it, int row, int column) {
    Quiet quiet(*this);
    const bool readOnly = it->data(kReadOnlyRole).toBool();
    // A read-only cell can still be selected. A read-only check cell shows its state but cannot be
    // toggled.
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (isCheckCell(row, column)) {
        // A check cell with no state starts unchecked, so its box is drawn.
        if (!it->data(Qt::CheckStateRole).isValid()) it->setCheckState(Qt::Unchecked);
        if (!readOnly) flags |= Qt::ItemIsUserCheckable;
    } else {
        // The check state is removed from a cell that is no longer a check cell, such as a row
        // that became a header or a column whose kind changed, so its box disappears.
        if (it->data(Qt::CheckStateRole).isValid()) it->setData(Qt::CheckStateRole, QVariant());
        if (!readOnly) flags |= Qt::ItemIsEditable;
    }
    it->setFlags(flags);
}

void QtGrid::prepareRow(int row) {
    // Only check cells get items here. Other cells get theirs when first written.
    for (int c = 0; c < columnCount(); ++c)
        if (isCheckCell(row, c)) item(row, c);
}

void QtGrid::setCellText(int row, int column, const std::string& text) {
    Quiet quiet(*this);
    if (QTableWidgetItem* it = item(row, column)) it->setText(toQString(text));
}

std::string QtGrid::cellText(int row, int column) const {
    const QTableWidgetItem* it = existingItem(row, column);
    return it ? fromQString(it->text()) : std::string();
}

void QtGrid::setRangeColour(int row1, int column1, int row2, int column2, Colour colour) {
    forRange(row1, column1, row2, column2,
             [&](int, int, QTableWidgetItem* it) { it->setForeground(toQColor(colour)); });
}

// Gives 0 for an empty cell. Otherwise it packs the colour back into 0x00BBGGRR, the reverse of
// toQColor.
Colour QtGrid::cellColour(int row, int column) const {
    const QTableWidgetItem* it = existingItem(row, column);
    if (!it) return 0;
    QColor c = it->foreground().color();
    return static_cast<Colour>(c.red()) | (static_cast<Colour>(c.green()) << 8) |
           (static_cast<Colour>(c.blue()) << 16);
}

void QtGrid::setHeaderRows(int rows) {
    headerRows_ = std::max(rows, 0);
    for (int c = 0; c < columnCount(); ++c)
        if (auto* d = dynamic_cast<DropDownDelegate*>(table_->itemDelegateForColumn(c)))
            d->setHeaderRows(headerRows_);
    // Cells that have a box or now need one are prepared again, so rows moving into or out of the
    // header gain or lose their boxes. forRange creates an item in every cell.
    forRange(0, 0, rowCount() - 1, columnCount() - 1, [&](int r, int c, QTableWidgetItem* it) {
        if (it->data(Qt::CheckStateRole).isValid() || isCheckCell(r, c)) prepareCell(it, r, c);
    });
}

void QtGrid::setColumnKind(int column, ColumnKind kind, const std::vector<std::string>& items) {
    if (column < 0 || column >= columnCount()) return;
    kinds_[static_cast<size_t>(column)] = kind;
    // The old delegate is unset before it is deleted, so the table never points to a deleted
    // delegate.
    QAbstractItemDelegate* old = table_->itemDelegateForColumn(column);
    table_->setItemDelegateForColumn(column, nullptr);
    delete old;
    if (kind == ColumnKind::DropDown) {
        QStringList list;
        for (const std::string& s : items) list << toQString(s);
        // The table is the delegate's parent, so the delegate is destroyed with the table.
        table_->setItemDelegateForColumn(column, new DropDownDelegate(list, headerRows_, table_));
    }
    Quiet quiet(*this);
    // Existing items are prepared again for the new kind. Empty check cells get an item so their
    // boxes show.
    for (int r = 0; r < rowCount(); ++r)
        if (QTableWidgetItem* it = table_->item(r, column))
            prepareCell(it, r, column);
        else if (isCheckCell(r, column))
            item(r, column);
}

ColumnKind QtGrid::columnKind(int column) const {
    return column >= 0 && column < static_cast<int>(kinds_.size()) ? kinds_[static_cast<size_t>(column)]
                                                                   : ColumnKind::Text;
}

void QtGrid::setCellChecked(int row, int column, bool checked) {
    if (!isCheckCell(row, column)) return;
    Quiet quiet(*this);
    // isCheckCell has already checked row and column against the table, so item cannot return null
    // here.
    item(row, column)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool QtGrid::cellChecked(int row, int column) const {
    const QTableWidgetItem* it = existingItem(row, column);
    return it && isCheckCell(row, column) && it->checkState() == Qt::Checked;
}

void QtGrid::setColumnWidth(int column, int width) {
    if (column >= 0 && column < columnCount()) table_->setColumnWidth(column, width);
}

int QtGrid::columnWidth(int column) const {
    return column >= 0 && column < columnCount() ? table_->columnWidth(column) : 0;
}

void QtGrid::setRangeReadOnly(int row1, int column1, int row2, int column2, bool readOnly) {
    forRange(row1, column1, row2, column2, [&](int r, int c, QTableWidgetItem* it) {
        it->setData(kReadOnlyRole, readOnly);
        prepareCell(it, r, c);
    });
}

bool QtGrid::cellReadOnly(int row, int column) const {
    const QTableWidgetItem* it = existingItem(row, column);
    return it && it->data(kReadOnlyRole).toBool();
}

void QtGrid::setRangeCentred(int row1, int column1, int row2, int column2) {
    forRange(row1, column1, row2, column2,
             [&](int, int, QTableWidgetItem* it) { it->setTextAlignment(Qt::AlignCenter); });
}

bool QtGrid::cellCentred(int row, int column) const {
    const QTableWidgetItem* it = existingItem(row, column);
    // Only alignment exactly equal to Qt::AlignCenter counts as centred.
    return it && it->textAlignment() == Qt::AlignCenter;
}

void QtGrid::mergeRange(int row1, int column1, int row2, int column2) {
    // The top-left corner must be inside the table, and the bottom-right corner is clamped. For
    // example, on a 3×4 table, merging (1,1) to (9,9) spans rows 1 to 2 and columns 1 to 3. A
    // single cell or a reversed range is not merged.
    if (row1 < 0 || column1 < 0 || row1 >= rowCount() || column1 >= columnCount()) return;
    row2 = std::min(row2, rowCount() - 1);
    column2 = std::min(column2, columnCount() - 1);
    if (row2 < row1 || column2 < column1 || (row2 == row1 && column2 == column1)) return;
    table_->setSpan(row1, column1, row2 - row1 + 1, column2 - column1 + 1);
    // The merge is also recorded here, for mergedRangeAt and deleteRow. The spans themselves are
    // never read back from Qt.
    merges_.push_back({row1, column1, row2, column2});
}

CellRange QtGrid::mergedRangeAt(int row, int column) const {
    // The search runs newest first, so the latest merge covering the cell wins. A cell in no merge
    // counts as its own one-cell range.
    for (auto it = merges_.rbegin(); it != merges_.rend(); ++it)
        if (row >= it->row1 && row <= it->row2 && column >= it->column1 && column <= it->column2) return *it;
    return {row, column, row, column};
}

}  // namespace platform
