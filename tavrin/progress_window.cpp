// ProgressWindow: a text over a progress bar, 390 x 74.
#include "tavrin/progress_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cmath>

#include "common/texts.h"
#include "platform/qt_text.h"

namespace tavrin {

// Truncates to a whole percent: 1 of 3 gives 33. Positions at or past the maximum give 100, and an
// empty range or a non-positive position gives 0.
int wholePercent(int position, int maximum) {
    if (maximum <= 0 || position <= 0) return 0;
    if (position >= maximum) return 100;
    // The product is taken in 64 bits so that position * 100 cannot overflow an int.
    return static_cast<int>(static_cast<int64_t>(position) * 100 / maximum);
}

ProgressWindow::ProgressWindow(bool blockOtherWindows) : QWidget(nullptr, Qt::Dialog) {
    // Closing the window does not delete it; its owner does.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(platform::toQString("提取数据.........请稍候"));
    setFixedSize(390, 74);
    if (blockOtherWindows) setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(4);
    label_ = new QLabel(platform::toQString("正在导出数据-"), this);
    label_->setAttribute(Qt::WA_TranslucentBackground);
    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);
    layout->addWidget(label_);
    layout->addWidget(bar_, 1);
}

void ProgressWindow::setCaption(const std::string& caption) { setWindowTitle(platform::toQString(caption)); }

void ProgressWindow::setRange(int minimum, int maximum) {
    // A bar whose minimum is above its maximum (no items yet) shows an empty bar.
    bar_->setRange(std::min(minimum, maximum), maximum);
}

void ProgressWindow::setStep(const std::string& stepText, int position) {
    // A position outside the range leaves the bar as it was, but the label still shows the
    // percent: 0 on a 1..5 bar gives "...0%".
    if (position >= bar_->minimum() && position <= bar_->maximum()) bar_->setValue(position);
    setLabel(stepText + common::intToText(wholePercent(position, bar_->maximum())) + "%");
}

void ProgressWindow::setLabel(const std::string& text) {
    label_->setText(platform::toQString(text));
    // Painted at once, rather than waiting for the event loop, so the text updates during long
    // steps.
    label_->repaint();
}

}  // namespace tavrin
