// Part pictures: the picture of an application part from TPMDB.edb, the picture box of the material
// window and the PartPictureWindow that shows a picture at full size.
#pragma once

#include <QLabel>
#include <QPoint>
#include <QWidget>
#include <optional>
#include <string>

namespace pelmor {

// The picture bytes of the last record of the TPMDB.edb at `path` whose category and application
// part equal the given ones; nothing when no record matches (the picture box then keeps its picture).
std::optional<std::string> loadPartPicture(const std::string& path, const std::string& category,
                                           const std::string& part);

// Width and height read from the header of a Windows bitmap ("BM" and a 40- or 12-byte header);
// nothing for other bytes.
std::optional<QSize> bitmapSize(const std::string& bytes);

// The picture box of the material window: shows picture bytes scaled into its size and gives them
// back.
class PartPictureBox : public QLabel {
  public:
    explicit PartPictureBox(QWidget* parent = nullptr);
    void setPictureBytes(const std::string& bytes);
    const std::string& pictureBytes() const { return bytes_; }

  private:
    std::string bytes_;
};

// A popup holding one picture at its full size: a click outside closes it, the picture drags it.
class PartPictureWindow : public QWidget {
  public:
    explicit PartPictureWindow(std::string pictureBytes);
    // Sizes the window and its picture from the bitmap; false when the bytes are not a bitmap.
    bool showPartPicture();
    QLabel* pictureLabel() const { return picture_; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::string bytes_;
    QLabel* picture_;
    bool dragging_ = false;
    QPoint dragStart_;
};

// Opens a PartPictureWindow for a copy of the bytes with its top-left corner at `at` (screen
// coordinates); the window deletes itself when closed. Nothing opens (nullptr) for bytes that do not
// decode as a bitmap.
PartPictureWindow* openPartPictureWindow(const std::string& pictureBytes, QPoint at);

}  // namespace pelmor
