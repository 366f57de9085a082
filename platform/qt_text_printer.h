// The text printer: pages of text lines on A4 through the print dialog, positions in tenths of a
// millimetre from the top-left margin corner.
#pragma once

#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace platform {

// The print dialog: true when the user chose a printer (set up in the given QPrinter) and pressed
// Print. Tests answer it with a PDF file or Cancel; nullptr restores the real dialog.
using PrintDialogAnswer = std::function<bool(QPrinter& printer)>;
void setPrintDialogAnswer(PrintDialogAnswer answer);

class TextPrinter {
  public:
    TextPrinter();
    ~TextPrinter();
    TextPrinter(const TextPrinter&) = delete;
    TextPrinter& operator=(const TextPrinter&) = delete;

    // Settings taken by the next start(). Texts are GBK; the font name goes through the aliases.
    void setDocumentName(const std::string& name);
    void setFont(const std::string& face, double points);
    double fontSize() const { return fontPoints_; }
    void setMargins(double left, double top, double bottom);
    // A start page below 1 offers no page range in the dialog.
    void setStartPage(int page);

    // Asks through the print dialog on A4 paper in full-page mode; false when the user cancelled.
    bool start(QWidget* parent = nullptr);
    bool printing() const { return painter_ != nullptr; }
    // The page inside the margins, in tenths of a millimetre.
    double printableWidth() const;
    double printableHeight() const;
    // The page the next write goes on.
    int pageNumber() const { return page_ + (pagePending_ ? 1 : 0); }
    // A text with its top-left corner at a position (y may be negative: above the top margin).
    void writeAt(double x, double y, const std::string& text);
    // A text at the left margin, one line height below the previous line of the page.
    void writeLine(const std::string& text);
    // The next write goes on a new page; the page is made only when something is written on it,
    // so a break after the last line leaves no blank page.
    void newPage();
    // Finishes the print job; a second call does nothing.
    void end();

    // What was written, for checking a print: page, position and text of every write.
    struct Written {
        int page;
        double x, y;
        std::string text;
    };
    const std::vector<Written>& written() const { return written_; }

  private:
    double lineHeight() const;
    void draw(double x, double y, const std::string& text);

    std::string documentName_;
    std::string face_ = "宋体";
    double fontPoints_ = 12;
    double left_ = 0, top_ = 0, bottom_ = 0;
    int startPage_ = 1;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    QFont font_;
    int page_ = 0;
    bool pagePending_ = false;
    double lineY_ = 0;
    std::vector<Written> written_;
};

}  // namespace platform
