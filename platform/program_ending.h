// Whether the user has closed the program while a command still runs, and whether a command runs:
// from the close on the program only ends. Kept on the application object, so the program and every
// library it loaded read the same.
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <chrono>
#include <functional>

namespace platform {

inline constexpr const char* kProgramEndingProperty = "lumvexProgramEnding";
// When the user closed the program: a steady clock's nanoseconds.
inline constexpr const char* kProgramEndingSinceProperty = "lumvexProgramEndingSince";
// How many commands (of the program or of a library) and waits on the office or the desktop run now.
inline constexpr const char* kCommandsRunningProperty = "lumvexCommandsRunning";
// How many times the user's input is set aside now (platform::office::InputSetAside): the windows'
// events run from within a command or a wait, not from their own event loop.
inline constexpr const char* kInputSetAsideProperty = "lumvexInputSetAside";
// How many windows of a library the user works in are open now (held by WindowInUse).
inline constexpr const char* kWindowsInUseProperty = "lumvexWindowsInUse";
// Set on a window whose close from the desktop is taken at once also while a command runs (the main
// window): while the office works the user's other input is set aside, never that close.
inline constexpr const char* kClosableWhileBusyProperty = "lumvexClosableWhileBusy";

namespace detail {

inline void addTo(const char* property, int step) {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->setProperty(property, app->property(property).toInt() + step);
}

inline bool counted(const char* property) {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && app->property(property).toInt() > 0;
}

}  // namespace detail

// Called once the main window was closed while a command runs: the command is brought to its end
// (no office started or waited for, a call given a few seconds after the close at most, nothing
// handed to the desktop, no box shown but over a window the user still works in) and then the
// program ends.
inline void setProgramEnding() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || app->property(kProgramEndingProperty).toBool()) return;
    app->setProperty(
        kProgramEndingSinceProperty,
        QVariant::fromValue<qint64>(std::chrono::steady_clock::now().time_since_epoch().count()));
    app->setProperty(kProgramEndingProperty, true);
}

inline bool programEnding() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && app->property(kProgramEndingProperty).toBool();
}

// Seconds since the user closed the program; below 0 while it is not ending.
inline double secondsSinceProgramEnding() {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !app->property(kProgramEndingProperty).toBool()) return -1;
    const std::chrono::steady_clock::duration since(app->property(kProgramEndingSinceProperty).toLongLong());
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch() - since).count();
}

// Whether a command, or a wait on the office or the desktop, runs now.
inline bool commandRunning() { return detail::counted(kCommandsRunningProperty); }

// Held for the whole of a command (a menu command of the program, a library's command, a button of a
// library's window that does its work) and of every wait on the office or the desktop: the main
// window's close then ends the program once it returns, and words said later wait for its end.
class CommandRunning {
  public:
    CommandRunning() { detail::addTo(kCommandsRunningProperty, 1); }
    ~CommandRunning() { detail::addTo(kCommandsRunningProperty, -1); }
    CommandRunning(const CommandRunning&) = delete;
    CommandRunning& operator=(const CommandRunning&) = delete;
};

// Whether the user's input is set aside now: the windows' events run from within a command or a
// wait, whether or not it counts as running.
inline bool inputSetAside() { return detail::counted(kInputSetAsideProperty); }

// Held while the user's input is set aside (by platform::office::InputSetAside only).
class InputSetAsideCount {
  public:
    InputSetAsideCount() { detail::addTo(kInputSetAsideProperty, 1); }
    ~InputSetAsideCount() { detail::addTo(kInputSetAsideProperty, -1); }
    InputSetAsideCount(const InputSetAsideCount&) = delete;
    InputSetAsideCount& operator=(const InputSetAsideCount&) = delete;
};

// Whether a window of a library that the user works in is open (the material database editor, the
// settings, the report notes).
inline bool windowInUse() { return detail::counted(kWindowsInUseProperty); }

// Held for as long as a library's window that the user works in is open, within its command: the
// main window's close then waits for it (the window does its whole work, its office save included),
// and the program is marked as ending only once the last such window has closed.
class WindowInUse {
  public:
    WindowInUse() { detail::addTo(kWindowsInUseProperty, 1); }
    ~WindowInUse() { detail::addTo(kWindowsInUseProperty, -1); }
    WindowInUse(const WindowInUse&) = delete;
    WindowInUse& operator=(const WindowInUse&) = delete;
};

// Runs `then` from the windows' own event loop once no command runs (at once, from the loop, when
// none does): never from within a command or a wait, nor wherever the user's input is set aside or
// a loop of its own runs (a box's, a menu's), whatever counts as running; looked at again every
// twentieth of a second until then. Not at all in a program without an event loop.
inline void whenNoCommandRuns(std::function<void()> then) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    auto* timer = new QTimer(app);
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, app, [timer, then = std::move(then)] {
        // The program's own loop is the first (a test's waits run none); a deeper one is a box's,
        // a dialog's or a menu's, which the words would come from under.
        if (commandRunning() || inputSetAside() || QThread::currentThread()->loopLevel() > 1) return;
        timer->stop();
        timer->deleteLater();
        const std::function<void()> run = then;  // the timer and this slot may go while it runs
        run();
    });
    timer->start();
}

}  // namespace platform
