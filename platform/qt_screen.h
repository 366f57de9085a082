// The place of a top-level window on its screen: every window that positions itself keeps its frame
// inside the screen's available area, at its own size where that fits.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <optional>

class QWidget;

namespace platform {

// The window frame `frame` moved, and made smaller where it is larger, to lie inside `area`.
QRect fitInside(const QRect& frame, const QRect& area);

// Places a top-level window before it is shown: its contents' top-left at `topLeft`, or without
// one the window centred, on the available area of its screen; moved, and made smaller where it
// does not fit, so that the whole frame lies inside that area.
void placeOnScreen(QWidget& window, std::optional<QPoint> topLeft = std::nullopt);

}  // namespace platform
