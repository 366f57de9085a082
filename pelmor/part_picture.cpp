// Part pictures: the picture of an application part from TPMDB.edb, the picture box of the material
// window and the PartPictureWindow that shows a picture at full size.
#include "pelmor/part_picture.h"

#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <cstdint>
#include <cstdlib>

#include "common/record_db.h"
#include "common/record_db_layouts.h"
#include "platform/qt_text.h"

namespace pelmor {

namespace field = common::part_picture;

std::optional<std::string> loadPartPicture(const std::string& path, const std::string& category,
                                           const std::string& part) {
    std::optional<std::string> picture;
    common::RecordDatabase& db = common::recordDatabase();
    if (db.openDatabase(path)) {
        int32_t count = db.recordCount();
        for (int32_t n = 1; n <= count; ++n) {
            db.goToRecord(n);
            if (db.readText(field::kCategory) == category && db.readText(field::kApplicationPart) == part)
                picture = db.readBytes(field::kPicture);
        }
    }
    db.closeAllDatabases();
    return picture;
}

std::optional<QSize> bitmapSize(const std::string& bytes) {
    auto u16 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
               (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8);
    };
    auto i32 = [&](size_t at) { return static_cast<int32_t>(u16(at) | (u16(at + 2) << 16)); };
    if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
    int64_t header = i32(14);
    int64_t width = 0, height = 0;
    if (header == 12) {
        width = u16(18);
        height = u16(20);
    } else if (header == 40 && bytes.size() >= 54) {
        width = i32(18);
        height = std::llabs(static_cast<int64_t>(i32(22)));  // negative: rows top-down
    } else {
        return std::nullopt;
    }
    // A window wider or taller than any screen is no picture of a part.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return std::nullopt;
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

namespace {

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

void PartPictureBox::setPictureBytes(const std::string& bytes) {
    bytes_ = bytes;
    QPixmap picture = decodePicture(bytes);
    if (picture.isNull())
        clear();
    else
        setPixmap(picture.scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

PartPictureWindow::PartPictureWindow(std::string pictureBytes)
    : QWidget(nullptr, Qt::Popup), bytes_(std::move(pictureBytes)), picture_(new QLabel(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    picture_->move(0, 0);
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool PartPictureWindow::showPartPicture() {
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
    move(pos() + (at - dragStart_));
}

void PartPictureWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragging_ = false;
}

PartPictureWindow* openPartPictureWindow(const std::string& pictureBytes, QPoint at) {
    auto* window = new PartPictureWindow(pictureBytes);
    if (!window->showPartPicture()) {
        delete window;
        return nullptr;
    }
    window->move(at);
    window->show();
    return window;
}

}  // namespace pelmor
