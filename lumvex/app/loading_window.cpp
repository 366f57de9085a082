#include "lumvex/app/loading_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QProgressBar>

#include "common/fs.h"
#include "common/texts.h"
#include "lumvex/app/main_window.h"
#include "lumvex/editor/design_file.h"
#include "lumvex/editor/qt_design_list.h"
#include "platform/jpeg.h"
#include "platform/qt_text.h"

extern const unsigned char kSplashJpeg[];
extern const std::size_t kSplashJpegSize;

namespace lumvex {

QImage splashPicture() {
    const auto image = platform::decodeJpeg(std::string(reinterpret_cast<const char*>(kSplashJpeg), kSplashJpegSize));
    return image ? toQImage(*image) : QImage();
}

std::string loadingText(int32_t number, int32_t count) {
    const int64_t percent = count > 0 ? static_cast<int64_t>(number) * 100 / count : 100;
    return "正在载入工程数据....." + common::intToText(percent) + "%";
}

LoadingWindow::LoadingWindow(std::vector<CategoryFolder> categories, int32_t fileCount, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint), categories_(std::move(categories)), fileCount_(fileCount) {
    setModal(true);
    setFixedSize(755, 604);
    const QImage splash = splashPicture();
    if (!splash.isNull()) {
        setFixedSize(splash.size());
        auto* canvas = new QLabel(this);
        canvas->setGeometry(0, 0, splash.width(), splash.height());
        canvas->setPixmap(QPixmap::fromImage(splash));
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    progress_ = new QProgressBar(this);
    progress_->setGeometry(112, 288, 504, 72);
    progress_->setTextVisible(false);
    progress_->setRange(0, fileCount_ > 0 ? fileCount_ : 1);
    label_ = new QLabel(platform::toQString("正在载入数据....."), this);
    label_->setGeometry(128, 304, 472, 48);
    label_->setAttribute(Qt::WA_TranslucentBackground);
    loader_ = std::thread([this] { loadDesignHeaders(); });
}

LoadingWindow::~LoadingWindow() {
    if (loader_.joinable()) loader_.join();
}

void LoadingWindow::loadDesignHeaders() {
    int number = 0;
    for (size_t c = 0; c < categories_.size(); ++c) {
        const std::string& folder = categories_[c].folder;
        for (const std::string& name : common::fs::listFiles(folder)) {
            ++number;
            slots_.acquire();
            std::string bytes;
            DesignFile file;
            if (!common::fs::readWholeFile(folder + name, bytes) ||
                !readDesignFile(bytes, file, DesignReadDepth::ListRow)) {
                // A file that is no design counts but adds no row.
                QMetaObject::invokeMethod(this, [this, number] { fileDone(number); }, Qt::QueuedConnection);
                continue;
            }
            const QImage thumbnail = designThumbnail(file.header.picture);
            const QString code = platform::toQString(name);
            const QString details = platform::toQString(designRowText(file.header.width, file.header.height, file.header.quantity));
            QMetaObject::invokeMethod(
                this, [this, c, thumbnail, code, details, number] { addRow(static_cast<int>(c), thumbnail, code, details, number); },
                Qt::QueuedConnection);
        }
    }
    // The window closes on every path, after the last row.
    QMetaObject::invokeMethod(this, [this] { accept(); }, Qt::QueuedConnection);
}

void LoadingWindow::addRow(int index, const QImage& thumbnail, const QString& code, const QString& details, int number) {
    if (QtDesignList* view = categories_[static_cast<size_t>(index)].view) view->appendRow(code, details, thumbnail);
    fileDone(number);
}

void LoadingWindow::fileDone(int number) {
    slots_.release();
    progress_->setValue(std::min(number, progress_->maximum()));
    label_->setText(platform::toQString(loadingText(number, fileCount_)));
}

}  // namespace lumvex
