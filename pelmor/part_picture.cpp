// Part pictures: the picture of an application part from TPMDB.edb, the picture box of the material
// window and the PartPictureWindow that shows a picture at full size.
#include "pelmor/part_picture.h"

#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <cstdint>

#include "common/record_db.h"
#include "common/record_db_layouts.h"
#include "platform/bmp.h"
#include "platform/qt_text.h"

namespace pelmor {

namespace field = common::part_picture;

std::optional<std::string> loadPartPicture(const std::string& path, const std::string& category,
                                           const std::string& part) {
    std::optional<std::string> picture;
    common::RecordDatabase& db = common::recordDatabase();
    if (db.openDatabase(path)) {
        int32_t count = db.recordCount();
        // Every record is read, with no stop at the first match, so a later matching record
        // replaces the bytes of an earlier one.
        for (int32_t n = 1; n <= count; ++n) {
            db.goToRecord(n);
            if (db.readText(field::kCategory) == category && db.readText(field::kApplicationPart) == part)
                picture = db.readBytes(field::kPicture);
        }
    }
    // Runs even when opening failed, so no database stays open after a failed or empty search.
    db.closeAllDatabases();
    return picture;
}

std::optional<QSize> bitmapSize(const std::string& bytes) {
    const std::optional<platform::BitmapSize> size = platform::bitmapHeaderSize(bytes);
    if (!size) return std::nullopt;
    return QSize(size->width, size->height);
}

namespace {

// The bytes are read as BMP only; anything else gives a null pixmap, which both callers test for.
QPixmap decodePicture(const std::string& bytes) {
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "BMP");
    return QPixmap::fromImage(image);
}

}  // namespace

PartPictureBox::PartPictureBox(QWidget* parent) : QLabel(parent) {
    setFixedSize(112, 88);
    setFrameShape(QFrame::Box);
    setAlignment(Qt::AlignCenter);
    setToolTip(platform::toQString("双击显示大图片"));
}

// The bytes are kept even when they do not decode, so pictureBytes() still returns them while the
// box shows nothing.
void PartPictureBox::setPictureBytes(const std::string& bytes) {
    bytes_ = bytes;
    QPixmap picture = decodePicture(bytes);
    if (picture.isNull())
        clear();
    else
        setPixmap(picture.scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// As a Qt::Popup the window closes on a press outside it, and WA_DeleteOnClose then deletes it.
PartPictureWindow::PartPictureWindow(std::string pictureBytes)
    : QWidget(nullptr, Qt::Popup), bytes_(std::move(pictureBytes)), picture_(new QLabel(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    picture_->move(0, 0);
    // The label lets mouse events through, so a press on the picture reaches the window and starts
    // a drag.
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool PartPictureWindow::showPartPicture() {
    // The size comes from the bitmap header, not from the decoded image; both must succeed before
    // the window is resized.
    std::optional<QSize> size = bitmapSize(bytes_);
    QPixmap picture = size ? decodePicture(bytes_) : QPixmap();
    if (!size || picture.isNull()) return false;
    setFixedSize(*size);
    picture_->setFixedSize(*size);
    picture_->setPixmap(picture);
    return true;
}

void PartPictureWindow::mousePressEvent(QMouseEvent* event) {
    QPoint at = event->position().toPoint();
    if (rect().contains(at) && event->button() == Qt::LeftButton) {
        dragging_ = true;
        dragStart_ = at;
        return;
    }
    QWidget::mousePressEvent(event);  // a press outside closes the popup
}

void PartPictureWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    QPoint at = event->position().toPoint();
    // The position is local to the window, which moves with the cursor, so the start point stays
    // under it. Example: a press at (10,10) and a move to (15,12) shift the window by (5,2).
    move(pos() + (at - dragStart_));
}

void PartPictureWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragging_ = false;
}

PartPictureWindow* openPartPictureWindow(const std::string& pictureBytes, QPoint at) {
    auto* window = new PartPictureWindow(pictureBytes);
    // A window that cannot show its picture is deleted at once, so callers get either nullptr or a
    // shown window.
    if (!window->showPartPicture()) {
        delete window;
        return nullptr;
    }
    window->move(at);
    window->show();
    return window;
}

}  // namespace pelmor
