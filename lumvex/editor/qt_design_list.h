// The list of the saved designs of a category on Qt: a report list with a thumbnail column.
#pragma once

#include <QImage>
#include <QTreeWidget>
#include <string>

#include "lumvex/editor/design_list.h"
#include "platform/bmp.h"

namespace lumvex {

// Columns "大样图信息" (the 296 x 296 thumbnail), "代    号" (column 1, the design code) and "详细信息"
// (column 2, the size line). Rows count from 0; any number of rows may be selected.
class QtDesignList : public QTreeWidget, public DesignList {
  public:
    explicit QtDesignList(std::string tag, QWidget* parent = nullptr);

    int rowCount() const override { return topLevelItemCount(); }
    std::string text(int row, int column) const override;
    void insertRow(int row, const std::string& code, const std::string& sizeLine,
                   const std::string& picture) override;
    void removeRow(int row) override;
    std::vector<int> selectedRows() const override;
    std::string tag() const override { return tag_; }

    // Appends a row whose thumbnail is already decoded (the loader decodes off the window's thread).
    void appendRow(const QString& code, const QString& sizeLine, const QImage& thumbnail);
    // Selects exactly the given row (none for a row outside the list) and makes it current.
    void selectOnly(int row);

  private:
    std::string tag_;
};

// A decoded picture as a Qt image.
QImage toQImage(const platform::RgbImage& image);
// The 296 x 296 thumbnail of a design from the BMP file bytes of its picture; a null image for bytes
// that are no readable picture. Safe on any thread.
QImage designThumbnail(const std::string& bmp);

}  // namespace lumvex
