// Lets the windows run their events between the office's calls, the user's input set aside.
#include "platform/office/window_events.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <optional>
#include <thread>

#include "platform/program_ending.h"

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

}  // namespace

class InputSetAside::Filter : public QObject {
  public:
    bool eventFilter(QObject* target, QEvent* event) override {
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

WaitEnd waitFor(const Wait& wait) {
    // A few looks at what is awaited each second; the office's progress and the bound a few times a
    // second (reading the office's processes costs more).
    constexpr std::chrono::milliseconds kStep(20);
    constexpr double kLookEvery = 0.25;
    std::optional<platform::CommandRunning> running;
    if (QCoreApplication* app = QCoreApplication::instance();
        app != nullptr && QThread::currentThread() == app->thread())
        running.emplace();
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
        }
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
            if (wait.boundSeconds > 0 && now - boundFrom >= wait.boundSeconds) return WaitEnd::Bound;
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
