// The list of the saved designs of a category on Qt.
#include "lumvex/editor/qt_design_list.h"

#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <algorithm>

#include "platform/bmp.h"
#include "platform/qt_text.h"

namespace lumvex {

namespace {

constexpr int kThumbnailSize = 296;

}  // namespace

QImage toQImage(const platform::RgbImage& image) {
    QImage q(image.width, image.height, QImage::Format_RGB32);
    for (int y = 0; y < image.height; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(q.scanLine(y));
        const uint32_t* row = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
        for (int x = 0; x < image.width; ++x) line[x] = 0xFF000000u | row[x];
    }
    return q;
}

QImage designThumbnail(const std::string& bmp) {
    const std::optional<platform::RgbImage> image = platform::decodeBmp(bmp);
    if (!image || image->width <= 0 || image->height <= 0) return {};
    // 16 bits a pixel: half the memory for a list of a thousand line drawings, and no visible change.
    QImage picture(image->width, image->height, QImage::Format_RGB16);
    for (int y = 0; y < image->height; ++y) {
        auto* line = reinterpret_cast<uint16_t*>(picture.scanLine(y));
        const uint32_t* row =
            image->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image->width);
        for (int x = 0; x < image->width; ++x) {
            const uint32_t p = row[x];
            line[x] = static_cast<uint16_t>(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
        }
    }
    // The saved pictures are 300 x 300: they keep their pixels and are fitted into the 296 x 296 cell
    // as they are painted (only the rows in view are); a larger picture is made smaller here, so a
    // list never holds more than it shows.
    const int side = std::max(picture.width(), picture.height());
    if (side > kThumbnailSize + 4)
        return picture.scaled(kThumbnailSize, kThumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (side > kThumbnailSize) picture.setDevicePixelRatio(static_cast<double>(side) / kThumbnailSize);
    return picture;
}

QtDesignList::QtDesignList(std::string tag, QWidget* parent) : QTreeWidget(parent), tag_(std::move(tag)) {
    setColumnCount(3);
    setHeaderLabels({platform::toQString("大样图信息"), platform::toQString("代    号"),
                     platform::toQString("详细信息")});
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setIconSize(QSize(kThumbnailSize, kThumbnailSize));
    header()->resizeSection(0, kThumbnailSize + 8);
    header()->resizeSection(1, 160);
}

std::string QtDesignList::text(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr || column < 1 || column > 2) return {};
    return platform::fromQString(item->text(column));
}

void QtDesignList::insertRow(int row, const std::string& code, const std::string& sizeLine,
                             const std::string& picture) {
    auto* item = new QTreeWidgetItem;
    item->setText(1, platform::toQString(code));
    item->setText(2, platform::toQString(sizeLine));
    const QImage thumbnail = designThumbnail(picture);
    if (!thumbnail.isNull()) item->setData(0, Qt::DecorationRole, thumbnail);
    insertTopLevelItem(std::clamp(row, 0, rowCount()), item);
}

void QtDesignList::appendRow(const QString& code, const QString& sizeLine, const QImage& thumbnail) {
    auto* item = new QTreeWidgetItem;
    item->setText(1, code);
    item->setText(2, sizeLine);
    // The row keeps the image; the view makes a pixmap of it only when it paints the row.
    if (!thumbnail.isNull()) item->setData(0, Qt::DecorationRole, thumbnail);
    addTopLevelItem(item);
}

void QtDesignList::selectOnly(int row) {
    clearSelection();
    if (QTreeWidgetItem* item = topLevelItem(row)) {
        setCurrentItem(item);
        item->setSelected(true);
    }
}

void QtDesignList::removeRow(int row) {
    if (row >= 0 && row < rowCount()) delete takeTopLevelItem(row);
}

std::vector<int> QtDesignList::selectedRows() const {
    std::vector<int> rows;
    for (QTreeWidgetItem* item : selectedItems()) rows.push_back(indexOfTopLevelItem(item));
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace lumvex
