// The text printer: pages of text lines on A4 through the print dialog, positions in tenths of a
// millimetre from the top-left margin corner.
#include "platform/qt_text_printer.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>

#include "platform/qt_fonts.h"
#include "platform/qt_text.h"

namespace platform {

namespace {

// One answer shared by every TextPrinter; while it is set, start calls it in place of showing the
// print dialog.
PrintDialogAnswer& dialogAnswer() {
    static PrintDialogAnswer answer;
    return answer;
}

// Tenths of a millimetre per point: a 10 pt font gives a line height of 35.28 tenths.
constexpr double kTenthsPerPoint = 3.528;  // 1 pt = 0.3528 mm

}  // namespace

void setPrintDialogAnswer(PrintDialogAnswer answer) { dialogAnswer() = std::move(answer); }

TextPrinter::TextPrinter() = default;

TextPrinter::~TextPrinter() { end(); }

void TextPrinter::setDocumentName(const std::string& name) { documentName_ = name; }

void TextPrinter::setFont(const std::string& face, double points) {
    face_ = face;
    fontPoints_ = points;
}

void TextPrinter::setMargins(double left, double top, double bottom) {
    left_ = left;
    top_ = top;
    bottom_ = bottom;
}

void TextPrinter::setStartPage(int page) { startPage_ = page; }

bool TextPrinter::start(QWidget* parent) {
    // Any job still open is ended first, so calling start twice never leaves a painter active.
    end();
    registerFontAliases();
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(toQString(documentName_));
    printer->setFullPage(true);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    bool accepted;
    if (dialogAnswer()) {
        // The answer decides acceptance and may change the printer's settings, as the dialog
        // would.
        accepted = dialogAnswer()(*printer);
    } else {
        QPrintDialog dialog(printer.get(), parent);
        // With no start page set, the dialog offers no page range.
        if (startPage_ < 1) dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted) return false;
    // The dialog may change the paper; the system prints on A4 whatever was chosen.
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setFullPage(true);
    auto painter = std::make_unique<QPainter>();
    // On failure the local printer and painter are freed, and painter_ stays empty, so writes do
    // nothing.
    if (!painter->begin(printer.get())) return false;
    printer_ = std::move(printer);
    painter_ = std::move(painter);
    font_ = QFont(toQString(face_));
    font_.setPointSizeF(fontPoints_);
    painter_->setFont(font_);
    page_ = 1;
    pagePending_ = false;
    lineY_ = 0;
    written_.clear();
    return true;
}

double TextPrinter::printableWidth() const {
    // The A4 width of 210 mm gives 2100 tenths, less the left margin only; no right margin is
    // taken off.
    return QPageSize(QPageSize::A4).size(QPageSize::Millimeter).width() * 10 - left_;
}

double TextPrinter::printableHeight() const {
    return QPageSize(QPageSize::A4).size(QPageSize::Millimeter).height() * 10 - top_ - bottom_;
}

double TextPrinter::lineHeight() const { return fontPoints_ * kTenthsPerPoint; }

void TextPrinter::draw(double x, double y, const std::string& text) {
    // newPage only marks a page as pending, so a page is ejected only when something is drawn
    // after it, and no blank trailing page is printed.
    if (pagePending_) {
        printer_->newPage();
        ++page_;
        pagePending_ = false;
    }
    // written_ keeps the page, position and text of each draw, in order.
    written_.push_back({page_, x, y, text});
    // Dots per inch / 254 gives dots per tenth of a millimetre, e.g. about 4.72 at 1200 dpi. The
    // ascent is added so that `y` is the top of the text rather than its baseline.
    const double perTenth = printer_->resolution() / 254.0;
    QFontMetricsF metrics(font_, printer_.get());
    painter_->drawText(QPointF((left_ + x) * perTenth, (top_ + y) * perTenth + metrics.ascent()),
                       toQString(text));
}

void TextPrinter::writeAt(double x, double y, const std::string& text) {
    if (painter_) draw(x, y, text);
}

void TextPrinter::writeLine(const std::string& text) {
    if (!painter_) return;
    draw(0, lineY_, text);
    // lineY_ is not checked against printableHeight here; moving to the next page is left to the
    // caller through newPage.
    lineY_ += lineHeight();
}

void TextPrinter::newPage() {
    if (!painter_) return;
    pagePending_ = true;
    lineY_ = 0;
}

void TextPrinter::end() {
    // Safe to call again: after the first end, painter_ is empty, so the destructor's call does
    // nothing.
    if (!painter_) return;
    painter_->end();
    painter_.reset();
    printer_.reset();
}

}  // namespace platform
