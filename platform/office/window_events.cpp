// Lets the windows run their events between the office's calls.
#include "platform/office/window_events.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace platform::office {

namespace {

// Often enough that a window being moved or uncovered is painted at once; the office's calls are
// far more frequent than this, so most of them pass without running events.
constexpr qint64 kEveryMs = 40;

}  // namespace

void letWindowsAnswer() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread()) return;
    static bool running = false;
    static QElapsedTimer since;
    if (running || (since.isValid() && since.elapsed() < kEveryMs)) return;
    running = true;
    // User input (keys, clicks, a window's close button) stays queued for the event loop that
    // follows the command; timers and posted events run as in the command's own event loops.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    running = false;
    since.start();
}

}  // namespace platform::office
