// The place of a top-level window on its screen.
#include "platform/qt_screen.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace platform {

namespace {

// The window frame's margins as the window system has told them for this window; none before it
// has (an X11 window manager frames a window only when the window is first shown).
QMargins ownFrameMargins(const QWidget& window) {
    if (window.windowFlags().testFlag(Qt::FramelessWindowHint)) return {};
    if (const QWindow* handle = window.windowHandle(); handle != nullptr) return handle->frameMargins();
    return {};
}

// The margins to place a window with before it is shown: its own when known, else those of a window
// already shown (a window manager gives its windows alike frames).
QMargins expectedFrameMargins(const QWidget& window) {
    if (window.windowFlags().testFlag(Qt::FramelessWindowHint)) return {};
    if (const QMargins own = ownFrameMargins(window); !own.isNull()) return own;
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other->isVisible() && other->windowHandle() != nullptr &&
            !other->windowHandle()->frameMargins().isNull())
            return other->windowHandle()->frameMargins();
    return {};
}

QScreen* screenOf(const QWidget& window) {
    if (QScreen* screen = window.screen()) return screen;
    return QGuiApplication::primaryScreen();
}

// Moves the window, and makes it smaller than `ownSize` where that does not fit, so that its frame
// of `margins` lies inside the available area of its screen.
void fit(QWidget& window, QSize ownSize, std::optional<QPoint> topLeft, QMargins margins) {
    const QScreen* screen = screenOf(window);
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    QRect frame(QPoint(), ownSize.grownBy(margins));
    if (topLeft)
        frame.moveTopLeft(*topLeft - QPoint(margins.left(), margins.top()));
    else
        frame.moveCenter(area.center());
    const QRect fitted = fitInside(frame, area);

    const QRect contents = fitted.marginsRemoved(margins);
    if (window.minimumSize() == window.maximumSize())
        window.setFixedSize(contents.size());
    else
        window.setMinimumSize(window.minimumSize().boundedTo(contents.size()));
    // The window's own rectangle, not its frame's position: Qt turns a frame position into the
    // window's with the margins it last knew, which before the first showing are none.
    window.setGeometry(contents);
}

// Places a window again, once, when it is first shown on the screen and the window system has told
// its frame: a window manager frames a window only as it maps it, so that a window placed before
// with other margins would otherwise keep its title bar or its lower edge off the screen.
class PlacementOnceFramed : public QObject {
  public:
    PlacementOnceFramed(QWidget& window, QSize ownSize, std::optional<QPoint> topLeft, QMargins placedWith)
        : QObject(&window), window_(window), ownSize_(ownSize), topLeft_(topLeft), placedWith_(placedWith) {
        window.windowHandle()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched == window_.windowHandle() &&
            window_.windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            deleteLater();
            if (const QMargins margins = ownFrameMargins(window_); margins != placedWith_)
                fit(window_, ownSize_, topLeft_, margins);
        }
        return false;
    }

  private:
    QWidget& window_;
    QSize ownSize_;
    std::optional<QPoint> topLeft_;
    QMargins placedWith_;
};

}  // namespace

QRect fitInside(const QRect& frame, const QRect& area) {
    QRect fitted(frame.topLeft(), frame.size().boundedTo(area.size()));
    fitted.moveLeft(std::clamp(fitted.left(), area.left(), area.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), area.top(), area.bottom() - fitted.height() + 1));
    return fitted;
}

void placeOnScreen(QWidget& window, std::optional<QPoint> topLeft) {
    // A window the window system knows has its frame's margins as soon as it has them.
    if (window.windowHandle() == nullptr) window.winId();
    const QSize ownSize = window.size();
    const QMargins margins = expectedFrameMargins(window);
    fit(window, ownSize, topLeft, margins);
    if (!window.isVisible() && window.windowHandle() != nullptr)
        new PlacementOnceFramed(window, ownSize, topLeft, margins);
}

}  // namespace platform
