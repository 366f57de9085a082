// ProgressWindow: a text over a progress bar, 390 x 74.
#include "platform/qt_progress_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <chrono>
#include <cmath>
#include <thread>

#include "common/texts.h"
#include "platform/qt_screen.h"
#include "platform/qt_text.h"

namespace platform {

int wholePercent(int position, int maximum) {
    if (maximum <= 0 || position <= 0) return 0;
    if (position >= maximum) return 100;
    return static_cast<int>(static_cast<int64_t>(position) * 100 / maximum);
}

ProgressWindow::ProgressWindow(bool blockOtherWindows) : QWidget(nullptr, Qt::Dialog) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(toQString("提取数据.........请稍候"));
    setFixedSize(390, 74);
    if (blockOtherWindows) setWindowModality(Qt::ApplicationModal);
    // The bar fills the window; the transparent label lies over it, in the same cell, above it.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);
    bar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    label_ = new QLabel(toQString("正在导出数据-"), this);
    label_->setAttribute(Qt::WA_TranslucentBackground);
    label_->setAlignment(Qt::AlignCenter);
    layout->addWidget(bar_, 0, 0);
    layout->addWidget(label_, 0, 0);
    label_->raise();
}

void ProgressWindow::showPainted(const std::function<void()>& runEvents) {
    placeOnScreen(*this);
    show();
    raise();
    // The window system maps the window and asks for its picture in events of its own: they run
    // until the window has been painted, for a short while at most. (Not by holding the user's input
    // back in the window system's queue: input held there, a close from the desktop among it, would
    // wait for the window system's next event, however long that takes.)
    QElapsedTimer waited;
    waited.start();
    while (!painted_ && waited.elapsed() < 500) {
        runEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ProgressWindow::paintEvent(QPaintEvent* event) {
    painted_ = true;
    QWidget::paintEvent(event);
}

void ProgressWindow::setCaption(const std::string& caption) { setWindowTitle(toQString(caption)); }

void ProgressWindow::setRange(int minimum, int maximum) {
    // A bar whose minimum is above its maximum (no items yet) shows an empty bar.
    bar_->setRange(std::min(minimum, maximum), maximum);
}

void ProgressWindow::setStep(const std::string& stepText, int position) {
    if (position >= bar_->minimum() && position <= bar_->maximum()) bar_->setValue(position);
    setLabel(stepText + common::intToText(wholePercent(position, bar_->maximum())) + "%");
}

void ProgressWindow::setLabel(const std::string& text) {
    label_->setText(toQString(text));
    label_->repaint();
}

void ProgressWindow::setNote(const std::string& note) {
    if (note.empty()) {
        if (!noted_) return;
        noted_ = false;
        label_->setText(beforeNote_);
    } else {
        if (!noted_) beforeNote_ = label_->text();
        noted_ = true;
        label_->setText(toQString(note));
    }
    label_->repaint();
}

}  // namespace platform
