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

QImage designThumbnail(const std::string& bmp) {
    const std::optional<platform::RgbImage> image = platform::decodeBmp(bmp);
    if (!image || image->width <= 0 || image->height <= 0) return {};
    QImage q(image->width, image->height, QImage::Format_RGB32);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) q.setPixel(x, y, 0xFF000000u | image->at(x, y));
    return q.scaled(kThumbnailSize, kThumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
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
    if (!thumbnail.isNull()) item->setIcon(0, QIcon(QPixmap::fromImage(thumbnail)));
    insertTopLevelItem(std::clamp(row, 0, rowCount()), item);
}

void QtDesignList::appendRow(const QString& code, const QString& sizeLine, const QImage& thumbnail) {
    auto* item = new QTreeWidgetItem;
    item->setText(1, code);
    item->setText(2, sizeLine);
    if (!thumbnail.isNull()) item->setIcon(0, QIcon(QPixmap::fromImage(thumbnail)));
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
