// ProgressWindow: the small window of a step text and a progress bar that every long step of the
// program and of Tavrin shows.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string>

class QLabel;
class QProgressBar;

namespace platform {

// The whole percentage of a step: floor(position / maximum x 100); 0 when the maximum is 0 or
// less, and never outside 0..100.
int wholePercent(int position, int maximum);

class ProgressWindow : public QWidget {
  public:
    // 390 x 74, caption "提取数据.........请稍候", label "正在导出数据-". A window that blocks
    // the others (application-modal) is used while a loop lets window events run, so no other
    // command can start meanwhile.
    explicit ProgressWindow(bool blockOtherWindows = false);

    // Shows the window and lets it be painted before a step that keeps the thread busy (such as
    // starting the office) begins: `runEvents` runs the window system's events meanwhile, as between
    // the office's calls (platform::office::letWindowsAnswer), the user's input set aside.
    void showPainted(const std::function<void()>& runEvents);

    void setCaption(const std::string& caption);
    void setRange(int minimum, int maximum);
    // Bar position and label: step text + whole percentage of (position, maximum) + "%".
    void setStep(const std::string& stepText, int position);
    // The label alone, for texts that are not a step with a percentage.
    void setLabel(const std::string& text);
    // A note in place of the label while a step waits for something (another program); an empty
    // note puts the label back.
    void setNote(const std::string& note);

    QLabel* label() const { return label_; }
    QProgressBar* bar() const { return bar_; }
    // Under the label while the office has not answered for a while (platform::kOfficeUnansweredProperty,
    // set by the office layer's wait): how long, and that closing this window gives the office up;
    // hidden otherwise.
    QLabel* unansweredNotice() const { return notice_; }
    // Those words for `seconds` (GBK).
    static std::string unansweredText(int seconds);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void showUnanswered();

    bool painted_ = false;
    bool noted_ = false;
    QString beforeNote_;
    QLabel* label_;
    QLabel* notice_;
    QProgressBar* bar_;
};

}  // namespace platform
