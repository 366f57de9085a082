// The canvas on Qt: paints a QImage with QPainter the way the system's canvas control draws.
#include "platform/qt_canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include "platform/bmp.h"
#include "platform/qt_fonts.h"
#include "platform/qt_text.h"

namespace platform {

// Colour is packed as 0x00BBGGRR, with red in the low byte and blue in bits 16 to 23. For example,
// 0x0000FF becomes QColor(255, 0, 0).
QColor toQColor(Colour colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

QImageCanvas::QImageCanvas(int width, int height) { resize(width, height); }

void QImageCanvas::resize(int width, int height) {
    // A zero or negative size is raised to 1, so the image is never null. The new image starts
    // blank, so anything drawn before the resize is lost.
    image_ = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    clear();
}

void QImageCanvas::clear() {
    // The canvas is filled white first, so any area the background picture does not cover stays
    // white.
    image_.fill(Qt::white);
    if (!background_.isNull()) {
        QPainter painter(&image_);
        painter.drawImage(0, 0, background_);
    }
}

void QImageCanvas::preparePen(QPainter& painter) const {
    // With antialiasing off, edges and text fall on whole pixels, with no blended edge colours.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    if (penStyle_ == kPenNone) {
        painter.setPen(Qt::NoPen);
    } else {
        QPen pen(toQColor(penColour_));
        // Width 0 and 1 draw one pixel; dashed pens are always one pixel.
        int w = (penStyle_ == kPenDashed || penWidth_ <= 1) ? 1 : penWidth_;
        pen.setWidth(w);
        pen.setStyle(penStyle_ == kPenDashed ? Qt::DashLine : Qt::SolidLine);
        // Flat caps stop a wide line at its end points, and miter joins keep rectangle corners
        // square.
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
    }
    // Any brush style other than solid leaves rectangles and polygons unfilled.
    if (brushStyle_ == kBrushSolid) {
        painter.setBrush(toQColor(fillColour_));
    } else {
        painter.setBrush(Qt::NoBrush);
    }
}

void QImageCanvas::line(int x1, int y1, int x2, int y2) {
    QPainter painter(&image_);
    preparePen(painter);
    painter.drawLine(x1, y1, x2, y2);
}

void QImageCanvas::rectangle(int x1, int y1, int x2, int y2) {
    QPainter painter(&image_);
    preparePen(painter);
    // The corners are sorted, so either diagonal gives the same rectangle. For example,
    // (10,5)-(2,1) becomes QRect(QPoint(2,1), QPoint(10,5)).
    painter.drawRect(
        QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2))));
}

void QImageCanvas::polygon(const std::vector<int>& xy) {
    QPolygon poly;
    // Values are read in x,y pairs, and an odd trailing value is ignored. A list with fewer than
    // two values gives no point, so nothing is drawn.
    for (size_t i = 0; i + 1 < xy.size(); i += 2) poly << QPoint(xy[i], xy[i + 1]);
    if (poly.isEmpty()) return;
    QPainter painter(&image_);
    preparePen(painter);
    painter.drawPolygon(poly);
}

void QImageCanvas::text(int x, int y, const std::string& text) {
    // The aliases are registered before the QFont is built, so the canvas's Chinese face name
    // resolves to an installed font.
    registerFontAliases();
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    QFont font(toQString(fontName_));
    font.setPointSize(std::max(fontSize_, 1));
    font.setBold(fontBold_);
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setPen(toQColor(textColour_));
    painter.translate(x, y);
    // The escapement is in tenths of a degree, and Qt turns positive angles clockwise on screen,
    // hence the minus sign. The rotation turns about (x, y) because the translate comes first. For
    // example, 900 rotates by -90 and the text reads upward.
    if (escapement_ != 0) painter.rotate(-escapement_ / 10.0);
    // Anchored at the top-left corner of the text's cell.
    painter.drawText(QPoint(0, QFontMetrics(font).ascent()), toQString(text));
}

std::string QImageCanvas::pictureBytes() const {
    RgbImage rgb;
    rgb.width = image_.width();
    rgb.height = image_.height();
    rgb.pixels.resize(static_cast<size_t>(rgb.width) * rgb.height);
    for (int y = 0; y < rgb.height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        for (int x = 0; x < rgb.width; ++x)
            rgb.pixels[static_cast<size_t>(y) * rgb.width + x] = line[x] & 0xFFFFFF;
    }
    return encodeBmp(rgb);
}

void QImageCanvas::copyTo(QImageCanvas& target) const {
    // The target keeps its own size. Parts of this image beyond the target's edges are cut off,
    // and target pixels outside this image stay as they were.
    QPainter painter(&target.image_);
    painter.drawImage(0, 0, image_);
}

void QImageCanvas::setBackground(const QImage& picture) {
    // The picture is converted once to the canvas's own format. clear() then paints it at (0, 0),
    // which also wipes the current drawing.
    background_ = picture.convertToFormat(QImage::Format_RGB32);
    clear();
}

}  // namespace platform
