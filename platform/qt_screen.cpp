// The place of a top-level window on its screen.
#include "platform/qt_screen.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace platform {

namespace {

// The window frame's margins: those of the window when the window system has told them, else those
// of a window already shown (the window manager gives its windows alike frames).
QMargins frameMargins(const QWidget& window) {
    if (window.windowFlags().testFlag(Qt::FramelessWindowHint)) return {};
    if (const QWindow* handle = window.windowHandle(); handle != nullptr && !handle->frameMargins().isNull())
        return handle->frameMargins();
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

}  // namespace

QRect fitInside(const QRect& frame, const QRect& area) {
    QRect fitted(frame.topLeft(), frame.size().boundedTo(area.size()));
    fitted.moveLeft(std::clamp(fitted.left(), area.left(), area.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), area.top(), area.bottom() - fitted.height() + 1));
    return fitted;
}

void placeOnScreen(QWidget& window, std::optional<QPoint> topLeft) {
    const QScreen* screen = screenOf(window);
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    // A window the window system knows has its frame's margins as soon as it has them.
    if (window.windowHandle() == nullptr) window.winId();
    const QMargins margins = frameMargins(window);
    QRect frame(QPoint(), window.size().grownBy(margins));
    if (topLeft)
        frame.moveTopLeft(*topLeft - QPoint(margins.left(), margins.top()));
    else
        frame.moveCenter(area.center());
    const QRect fitted = fitInside(frame, area);

    const QSize contents = fitted.size().shrunkBy(margins);
    if (contents != window.size()) {
        if (window.minimumSize() == window.maximumSize())
            window.setFixedSize(contents);
        else {
            window.setMinimumSize(window.minimumSize().boundedTo(contents));
            window.resize(contents);
        }
    }
    // A top-level window's position is that of its frame.
    window.move(fitted.topLeft());
}

}  // namespace platform
