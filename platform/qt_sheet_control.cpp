// The office sheet control: a document of named text worksheets shown as tabs, with a zoom.
#include "platform/qt_sheet_control.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/qt_fonts.h"
#include "platform/qt_text.h"

namespace platform {

namespace {

// Font size at zoom 100: at zoom 150, stylePage sets 12 x 150 / 100 = 18 points.
constexpr double kBasePoints = 12;

// CR LF and single CR become the line breaks of the page; read back, every line ends in CR again.
QString toPageText(const std::string& text) {
    QString q = toQString(text);
    // CR LF must be replaced before lone CR. Otherwise "a\r\nb" would turn into "a\n\nb", with an
    // empty line added.
    q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    q.replace(u'\r', u'\n');
    return q;
}

}  // namespace

SheetControl::SheetControl(QWidget* parent) : QWidget(parent), tabs_(new QTabWidget(this)) {
    // Font aliases are registered before newDocument styles the first page, and newDocument leaves
    // the control with one worksheet from the start.
    registerFontAliases();
    tabs_->setTabPosition(QTabWidget::South);
    tabs_->setDocumentMode(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    newDocument();
}

void SheetControl::newDocument() {
    // removeTab does not delete the page widget, so each page is deleted here after it is taken
    // out.
    while (tabs_->count() > 0) {
        QWidget* w = tabs_->widget(0);
        tabs_->removeTab(0);
        delete w;
    }
    initialPage_ = nullptr;
    insertSheet("工作表1", 1);
    initialPage_ = tabs_->widget(0);
    // insertSheet set modified_, so the fresh document is marked unmodified only after it is
    // built.
    modified_ = false;
}

void SheetControl::setZoom(int percent) {
    // Out-of-range values are pulled to the nearest bound, e.g. 500 becomes 400, and every page is
    // styled again.
    zoom_ = std::clamp(percent, 10, 400);
    styleAllPages();
}

void SheetControl::setTextLayout(int option) {
    layout_ = std::clamp(option, 0, 5);
    styleAllPages();
}

void SheetControl::styleAllPages() {
    for (int i = 1; i <= sheetCount(); ++i) stylePage(page(i));
}

void SheetControl::stylePage(QPlainTextEdit* p) const {
    // Only layout 1 takes the fixed-pitch family and no wrapping; every other option uses the
    // named face and wraps at the widget width.
    QFont font(layout_ == 1 ? fixedPitchFamily() : toQString("宋体"));
    if (layout_ == 1) font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(kBasePoints * zoom_ / 100.0);
    p->setFont(font);
    p->setLineWrapMode(layout_ == 1 ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
}

int SheetControl::sheetCount() const { return tabs_->count(); }

QPlainTextEdit* SheetControl::page(int position) const {
    // The cast holds because every tab page is a QPlainTextEdit made by insertSheet; positions
    // outside 1..count give nullptr, which callers check.
    if (position < 1 || position > tabs_->count()) return nullptr;
    return static_cast<QPlainTextEdit*>(tabs_->widget(position - 1));
}

std::string SheetControl::sheetName(int position) const {
    if (position < 1 || position > tabs_->count()) return {};
    return fromQString(tabs_->tabText(position - 1));
}

void SheetControl::insertSheet(const std::string& name, int beforePosition) {
    auto* p = new QPlainTextEdit;
    p->setUndoRedoEnabled(false);
    stylePage(p);
    // Any text change, including insertText, marks the document modified.
    QObject::connect(p, &QPlainTextEdit::textChanged, this, [this] { modified_ = true; });
    // Position 0 or less goes first, and anything past the end goes last. With 3 sheets,
    // beforePosition 10 gives index 3, after the last one.
    const int index = std::clamp(beforePosition - 1, 0, tabs_->count());
    tabs_->insertTab(index, p, toQString(name));
    modified_ = true;
}

bool SheetControl::setCurrentSheet(const std::string& name) {
    const QString q = toQString(name);
    for (int i = 0; i < tabs_->count(); ++i)
        if (tabs_->tabText(i) == q) {
            tabs_->setCurrentIndex(i);
            return true;
        }
    return false;
}

bool SheetControl::setCurrentSheet(int position) {
    if (position < 1 || position > tabs_->count()) return false;
    tabs_->setCurrentIndex(position - 1);
    return true;
}

std::string SheetControl::currentSheetName() const { return sheetName(currentSheetPosition()); }

// With no tabs currentIndex is -1, which gives 0; page and sheetName treat 0 as no worksheet.
int SheetControl::currentSheetPosition() const { return tabs_->currentIndex() + 1; }

std::string SheetControl::currentSheetText() const { return sheetText(currentSheetPosition()); }

std::string SheetControl::sheetText(int position) const {
    QPlainTextEdit* p = page(position);
    if (!p) return {};
    QString q = p->toPlainText();
    // Each page line break goes back to CR, so text inserted with CR LF reads back with lone CR.
    q.replace(u'\n', u'\r');
    return fromQString(q);
}

void SheetControl::insertText(const std::string& text) {
    QPlainTextEdit* p = page(currentSheetPosition());
    if (!p) return;
    QTextCursor cursor = p->textCursor();
    // The text always goes at the end, whatever the cursor was; the view is then put back to the
    // top.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(toPageText(text));
    p->moveCursor(QTextCursor::Start);
}

bool SheetControl::deleteSheet(const std::string& name) {
    const QString q = toQString(name);
    for (int i = 0; i < tabs_->count(); ++i)
        if (tabs_->tabText(i) == q) {
            deleteSheetAt(i + 1);
            return true;
        }
    return false;
}

void SheetControl::deleteSheetAt(int position) {
    if (position < 1 || position > tabs_->count()) return;
    QWidget* w = tabs_->widget(position - 1);
    // The initial page is forgotten before it is deleted, so initialSheetPosition returns 0 rather
    // than looking up a deleted widget.
    if (w == initialPage_) initialPage_ = nullptr;
    tabs_->removeTab(position - 1);
    delete w;
    modified_ = true;
}

// indexOf follows the page as sheets are inserted or removed before it.
int SheetControl::initialSheetPosition() const { return initialPage_ ? tabs_->indexOf(initialPage_) + 1 : 0; }

}  // namespace platform
