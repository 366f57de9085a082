// Lets the windows run their events between the office's calls, the user's input set aside.
#include "platform/office/window_events.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <optional>
#include <thread>

#include "common/texts.h"
#include "platform/program_ending.h"
#include "platform/progress_shown.h"

namespace platform::office {

namespace {

// Often enough that a window being moved or uncovered is painted at once; the office's calls are
// far more frequent than this, so most of them pass without running events.
constexpr qint64 kEveryMs = 40;

bool isUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::InputMethod:
            return true;
        default:
            return false;
    }
}

// The user's give-up of an office that does not answer: the waits that offer it (Wait::userGivesUp)
// and the user's close of a progress window that says so. Only on the thread of the windows.
struct GiveUp {
    int waits = 0;                                // offering waits running, one within another
    std::chrono::steady_clock::time_point since;  // when the outermost began waiting
    bool asked = false;                           // the user closed a progress window that said so
};
GiveUp giveUp;
// How long the last wait the user gave up had gone without an answer.
int lastGivenUpSeconds = 0;

// Test seam: LUMVEX_OFFICE_UNANSWERED_SECONDS gives the time before the progress windows say that the
// office does not answer, so that a test of the windows alone need not wait the minute. Read once;
// unset in the program's use.
double unansweredSeconds() {
    static const double seconds = [] {
        const char* text = std::getenv("LUMVEX_OFFICE_UNANSWERED_SECONDS");
        const double value = text != nullptr ? std::atof(text) : 0;
        return value > 0 ? value : kUnansweredSeconds;
    }();
    return seconds;
}

// The progress window of a target of the window system's events (one of its widgets, or its window).
QWidget* progressWindowOf(QObject* target) {
    QWidget* window = nullptr;
    if (target->isWidgetType()) {
        window = static_cast<QWidget*>(target)->window();
    } else if (target->isWindowType()) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == target) window = w;
    }
    return window != nullptr && window->property(platform::kProgressWindowProperty).toBool() ? window
                                                                                             : nullptr;
}

// Whether the event is the user's close of a progress window that says its office does not answer:
// its close from the desktop (close box, Alt+F4 of the window manager), Escape, or Alt+F4 that reaches
// the window. Taken as the give-up; the window stays until its command is over.
bool userGivesUp(QObject* target, QEvent* event) {
    if (giveUp.waits == 0 || !event->spontaneous()) return false;
    bool closing = false;
    if (event->type() == QEvent::Close) {
        closing = target->isWidgetType();  // decided at the widget, which the window passes it on to
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        closing = (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) ||
                  (key->key() == Qt::Key_F4 && modifiers == Qt::AltModifier);
    }
    if (!closing) return false;
    const QWidget* window = progressWindowOf(target);
    if (window == nullptr || !window->property(platform::kOfficeUnansweredProperty).isValid()) return false;
    giveUp.asked = true;
    event->ignore();
    return true;
}

// Tells the shown progress windows how long the office has not answered; below 0: that it answers.
void sayUnanswered(int seconds) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->property(platform::kProgressWindowProperty).toBool()) continue;
        if (seconds >= 0 && w->isVisible())
            w->setProperty(platform::kOfficeUnansweredProperty, seconds);
        else if (w->property(platform::kOfficeUnansweredProperty).isValid())
            w->setProperty(platform::kOfficeUnansweredProperty, QVariant());
    }
}

// Held by a wait that offers the give-up: the outermost one starts the time and ends the offer.
class GiveUpOffered {
  public:
    GiveUpOffered() {
        if (giveUp.waits++ > 0) return;
        outermost_ = true;
        giveUp.since = std::chrono::steady_clock::now();
        giveUp.asked = false;
    }
    ~GiveUpOffered() {
        if (--giveUp.waits > 0) return;
        giveUp.asked = false;
        sayUnanswered(-1);
    }
    GiveUpOffered(const GiveUpOffered&) = delete;
    GiveUpOffered& operator=(const GiveUpOffered&) = delete;

    // The time a test holds the office back does not count.
    void heldBack() {
        if (outermost_) giveUp.since = std::chrono::steady_clock::now();
    }
    // Says how long the office has not answered once that is long enough; true once the user gave it
    // up.
    bool givenUp() const {
        const double waited = unansweredFor();
        if (waited >= unansweredSeconds()) sayUnanswered(static_cast<int>(waited));
        return giveUp.asked;
    }
    // The seconds without an answer, from the outermost offering wait's beginning.
    static double unansweredFor() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - giveUp.since).count();
    }

  private:
    bool outermost_ = false;
};

}  // namespace

class InputSetAside::Filter : public QObject {
  public:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (userGivesUp(target, event)) return true;
        // A window that blocks the others, opened within the wait, takes its user's answer: the window
        // system's input goes first to its window, then to its widgets.
        if (openedWithin(target)) return false;
        // A key is first offered to the shortcuts: taken here, no menu command starts from it.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (!event->spontaneous()) return false;  // the program's own events go their way
        if (event->type() == QEvent::Close) {
            // Decided at the widget (the window system's window passes it on to its widget).
            if (!target->isWidgetType() || target->property(platform::kClosableWhileBusyProperty).toBool())
                return false;
            event->ignore();
            return true;
        }
        return isUserInput(event->type());
    }

    QGuiApplication* app = nullptr;
    QWindow* modalBefore = nullptr;  // the window that blocked the others when the input was set aside
    // While the input is set aside, words kept for later wait (platform::whenNoCommandRuns).
    const platform::InputSetAsideCount counted;

  private:
    bool openedWithin(QObject* target) const {
        if (app == nullptr) return false;
        QWindow* modal = QGuiApplication::modalWindow();
        if (modal == nullptr || modal == modalBefore) return false;
        const QWindow* window = nullptr;
        if (target->isWidgetType()) {
            const QWidget* widget = static_cast<QWidget*>(target)->window();
            window = widget != nullptr ? widget->windowHandle() : nullptr;
        } else if (target->isWindowType()) {
            window = static_cast<QWindow*>(target);
        }
        // The modal window itself, or one it opened (a list that drops down from it).
        for (; window != nullptr; window = window->transientParent())
            if (window == modal) return true;
        return false;
    }
};

InputSetAside::InputSetAside() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread()) return;
    filter_ = new Filter;
    filter_->app = qobject_cast<QGuiApplication*>(app);
    if (filter_->app != nullptr) filter_->modalBefore = QGuiApplication::modalWindow();
    app->installEventFilter(filter_);
}

InputSetAside::~InputSetAside() {
    if (filter_ == nullptr) return;
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(filter_);
    delete filter_;
}

void letWindowsAnswer() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread()) return;
    static bool running = false;
    static QElapsedTimer since;
    if (running || (since.isValid() && since.elapsed() < kEveryMs)) return;
    running = true;
    {
        // Timers and posted events run as in the command's own event loops; of the user's input only
        // the main window's close is taken.
        InputSetAside aside;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    running = false;
    since.start();
}

std::function<bool(std::chrono::milliseconds)> pollEvery(std::function<bool()> test) {
    return [test = std::move(test)](std::chrono::milliseconds step) {
        if (test()) return true;
        std::this_thread::sleep_for(step);
        return false;
    };
}

namespace {

// The end of a wait the user gave up: how long it went without an answer is kept for the words.
WaitEnd givenUpNow() {
    lastGivenUpSeconds = static_cast<int>(GiveUpOffered::unansweredFor());
    return WaitEnd::GivenUp;
}

}  // namespace

std::string givenUpText(int seconds) {
    return "办公软件" + common::intToText(seconds) +
           "秒没有响应，已按你的要求结束，这个命令已放弃；再次执行这个命令会重新启动办公软件";
}

int givenUpSeconds() { return lastGivenUpSeconds; }

WaitEnd waitFor(const Wait& wait) {
    // A few looks at what is awaited each second; the office's progress and the bound a few times a
    // second (reading the office's processes costs more).
    constexpr std::chrono::milliseconds kStep(20);
    constexpr double kLookEvery = 0.25;
    std::optional<platform::CommandRunning> running;
    std::optional<GiveUpOffered> offered;
    if (QCoreApplication* app = QCoreApplication::instance();
        app != nullptr && QThread::currentThread() == app->thread()) {
        running.emplace();
        // The user gives the office up where windows can say so.
        if (wait.userGivesUp && wait.meanwhile && qobject_cast<QApplication*>(app) != nullptr)
            offered.emplace();
    }
    const auto begin = std::chrono::steady_clock::now();
    const auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    };
    StartProgress progress;
    double boundFrom = 0;  // the bound counts from here: the time a test holds back does not count
    double nextLook = 0;
    for (;;) {
        if (wait.done(kStep)) return WaitEnd::Done;
        const double now = seconds();
        const double sinceClose = platform::secondsSinceProgramEnding();
        if (sinceClose >= 0 && (wait.afterCloseSeconds <= 0 || sinceClose >= wait.afterCloseSeconds))
            return WaitEnd::Closed;
        const bool held = wait.heldBack && wait.heldBack();
        if (held) {
            progress.heldBack(now);
            boundFrom = now;
            if (offered) offered->heldBack();
        }
        if (offered && giveUp.asked) return givenUpNow();
        if (now >= nextLook) {
            nextLook = now + kLookEvery;
            if (wait.office != nullptr) {
                const bool alive = wait.office->alive();
                const OfficeProcess::Activity activity =
                    alive ? wait.office->activity() : OfficeProcess::Activity{};
                switch (progress.look(now, alive, activity)) {
                    case StartProgress::Verdict::Working:
                        break;
                    case StartProgress::Verdict::Died:
                        return WaitEnd::Died;
                    case StartProgress::Verdict::Stopped:
                        return WaitEnd::Stopped;
                    case StartProgress::Verdict::Stalled:
                        return WaitEnd::Stalled;
                }
                // A stopped office is not waited for once the user has closed the program.
                if (sinceClose >= 0 && activity.stopped) return WaitEnd::Closed;
            }
            if (offered) {
                if (offered->givenUp()) return givenUpNow();
            } else if (wait.boundSeconds > 0 && now - boundFrom >= wait.boundSeconds) {
                return WaitEnd::Bound;
            }
        }
        if (wait.meanwhile) wait.meanwhile();
    }
}

void sayWhenNoCommandRuns(std::function<void()> words) {
    if (!words) return;
    if (QCoreApplication::instance() == nullptr) return words();
    platform::whenNoCommandRuns([words = std::move(words)] {
        // Said as a command: the main window's close while the box is up is taken, and ends the
        // program once the box is answered.
        const platform::CommandRunning saying;
        words();
    });
}

}  // namespace platform::office
