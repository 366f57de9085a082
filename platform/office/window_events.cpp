// Lets the windows run their events between the office's calls, the user's input set aside.
#include "platform/office/window_events.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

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
};

InputSetAside::InputSetAside() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread()) return;
    filter_ = new Filter;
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

}  // namespace platform::office
