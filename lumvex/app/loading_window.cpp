#include "lumvex/app/loading_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>

#include "common/fs.h"
#include "common/texts.h"
#include "lumvex/app/main_window.h"
#include "lumvex/editor/design_file.h"
#include "lumvex/editor/qt_design_list.h"
#include "platform/jpeg.h"
#include "platform/qt_screen.h"
#include "platform/qt_text.h"

extern const unsigned char kSplashJpeg[];
extern const std::size_t kSplashJpegSize;

namespace lumvex {

QImage splashPicture() {
    const auto image =
        platform::decodeJpeg(std::string(reinterpret_cast<const char*>(kSplashJpeg), kSplashJpegSize));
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
    }
    platform::placeOnScreen(*this);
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
    // The loader may be waiting for room that only this thread makes: tell it to stop first. Rows it
    // queued and this window never took are dropped with the window's pending events.
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    roomForRows_.notify_all();
    if (loader_.joinable()) loader_.join();
}

void LoadingWindow::reject() {
    if (!loading_) QDialog::reject();
}

void LoadingWindow::closeEvent(QCloseEvent* event) {
    if (loading_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

std::vector<std::string> LoadingWindow::unlistedFiles() {
    const std::lock_guard lock(mutex_);
    return unlisted_;
}

bool LoadingWindow::waitForRoom() {
    std::unique_lock lock(mutex_);
    roomForRows_.wait(lock, [this] { return stopping_ || rowsInFlight_ < kRowsInFlight; });
    if (stopping_) return false;
    ++rowsInFlight_;
    return true;
}

void LoadingWindow::loadDesignHeaders() {
    int number = 0;
    for (size_t c = 0; c < categories_.size(); ++c) {
        const std::string& folder = categories_[c].folder;
        // A save another copy of the program left half done is finished or undone first.
        for (const std::string& name : common::fs::listFinishedFiles(folder)) {
            ++number;
            if (!waitForRoom()) return;
            try {
                // Only the head of the file is read: a stray large file costs no more than a design.
                DesignFile file;
                const DesignFileHeader& header = file.header;
                if (readDesignFileHead(folder + name, file, DesignReadDepth::ListRow)) {
                    const QImage thumbnail = designThumbnail(header.picture);
                    const QString code = platform::toQString(name);
                    const QString details =
                        platform::toQString(designRowText(header.width, header.height, header.quantity));
                    QMetaObject::invokeMethod(
                        this,
                        [this, c, thumbnail, code, details, number] {
                            addRow(static_cast<int>(c), thumbnail, code, details, number);
                        },
                        Qt::QueuedConnection);
                    continue;
                }
            } catch (const std::exception&) {
                // Out of memory for one thumbnail: the file is counted like one that is no design.
            }
            // A file that is no design counts but adds no row; it is named when the loading ends.
            {
                const std::lock_guard lock(mutex_);
                unlisted_.push_back(folder + name);
            }
            QMetaObject::invokeMethod(
                this, [this, number] { fileDone(number); }, Qt::QueuedConnection);
        }
    }
    // The window closes on every path, after the last row.
    QMetaObject::invokeMethod(
        this, [this] { finishLoading(); }, Qt::QueuedConnection);
}

void LoadingWindow::finishLoading() {
    loading_ = false;
    accept();
}

void LoadingWindow::addRow(int index, const QImage& thumbnail, const QString& code, const QString& details,
                           int number) {
    if (QtDesignList* view = categories_[static_cast<size_t>(index)].view)
        view->appendRow(code, details, thumbnail);
    fileDone(number);
}

void LoadingWindow::fileDone(int number) {
    {
        const std::lock_guard lock(mutex_);
        --rowsInFlight_;
    }
    roomForRows_.notify_one();
    progress_->setValue(std::min(number, progress_->maximum()));
    label_->setText(platform::toQString(loadingText(number, fileCount_)));
}

}  // namespace lumvex
