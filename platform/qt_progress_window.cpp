// ProgressWindow: a text over a progress bar, 390 x 74.
#include "platform/qt_progress_window.h"

#include <QCoreApplication>
#include <QDynamicPropertyChangeEvent>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>
#include <thread>

#include "common/texts.h"
#include "platform/progress_shown.h"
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
    // Found by the office layer's waits, which say here when the office does not answer.
    setProperty(kProgressWindowProperty, true);
    // The bar fills the window; the transparent label lies over it, in the same cell, above it, with
    // the notice of an office that does not answer under it when there is one.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);
    bar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    label_ = new QLabel(toQString("正在导出数据-"), this);
    label_->setAttribute(Qt::WA_TranslucentBackground);
    label_->setAlignment(Qt::AlignCenter);
    notice_ = new QLabel(this);
    notice_->setAttribute(Qt::WA_TranslucentBackground);
    notice_->setAlignment(Qt::AlignCenter);
    notice_->hide();
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    lines->addWidget(label_);
    lines->addWidget(notice_);
    layout->addWidget(bar_, 0, 0);
    layout->addLayout(lines, 0, 0);
    label_->raise();
    notice_->raise();
}

std::string ProgressWindow::unansweredText(int seconds) {
    return "办公软件已有" + common::intToText(seconds) + "秒没有响应\n关闭此窗口将结束办公软件，放弃这个命令";
}

bool ProgressWindow::event(QEvent* event) {
    if (event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == kOfficeUnansweredProperty) {
        showUnanswered();
        return true;
    }
    return QWidget::event(event);
}

void ProgressWindow::showUnanswered() {
    const QVariant seconds = property(kOfficeUnansweredProperty);
    if (!seconds.isValid()) {
        notice_->hide();
    } else {
        notice_->setText(toQString(unansweredText(seconds.toInt())));
        notice_->show();
    }
    update();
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
