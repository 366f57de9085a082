// The office sheet control: a document of named text worksheets shown as tabs, with a zoom.
#pragma once

#include <QTabWidget>
#include <QWidget>
#include <string>

class QPlainTextEdit;

namespace platform {

class SheetControl : public QWidget {
  public:
    explicit SheetControl(QWidget* parent = nullptr);

    // Drops every worksheet and starts a document with one empty worksheet, "工作表1".
    void newDocument();
    // Display scale in percent, kept within 10 to 400.
    void setZoom(int percent);
    int zoom() const { return zoom_; }
    // Text layout: 1 shows lines unwrapped in a fixed-pitch face, so columns of numbers line up;
    // every other option wraps long lines in the ordinary face. Kept within 0 to 5.
    void setTextLayout(int option);
    int textLayout() const { return layout_; }

    // Worksheets by 1-based position or by name; names are GBK texts.
    int sheetCount() const;
    std::string sheetName(int position) const;
    // Inserts an empty worksheet before a position (past the end: after the last one).
    void insertSheet(const std::string& name, int beforePosition);
    // False when no worksheet has that name.
    bool setCurrentSheet(const std::string& name);
    bool setCurrentSheet(int position);
    std::string currentSheetName() const;
    int currentSheetPosition() const;
    // The current worksheet's text; lines end in CR as they were inserted.
    std::string currentSheetText() const;
    std::string sheetText(int position) const;
    // Appends a text (lines ending in CR, CR LF or LF) to the current worksheet.
    void insertText(const std::string& text);
    // Removes the worksheet of a name (the first one of it), or the one at a position.
    bool deleteSheet(const std::string& name);
    void deleteSheetAt(int position);
    // The worksheet the last newDocument brought, while it is still there: 0 otherwise.
    int initialSheetPosition() const;

    void setModified(bool modified) { modified_ = modified; }
    bool modified() const { return modified_; }

    QTabWidget* tabs() const { return tabs_; }

  private:
    QPlainTextEdit* page(int position) const;
    void styleAllPages();
    void stylePage(QPlainTextEdit* page) const;

    QTabWidget* tabs_;
    QWidget* initialPage_ = nullptr;
    int zoom_ = 100;
    int layout_ = 0;
    bool modified_ = false;
};

}  // namespace platform
