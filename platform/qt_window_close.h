// The window manager's close of a window that must always be able to close (the main window), also
// while a modal window of the program blocks it.
#pragma once

#include <functional>

class QWidget;

namespace platform {

// Qt drops the window manager's request to close a window that a modal window blocks (the progress
// window of a running command, a message box): the request is lost, the window stays, and whatever
// its close would have ended goes on. For `window` the request is kept while `closable` says the
// window can take its close now (it does not go from under a loop that still uses it) and turned
// into the window's own close(), which Qt delivers blocked or not, once the event loop takes the
// user's input again (also while the office works and the user's other input is set aside);
// otherwise, and unblocked, the request goes Qt's own way. On the X11 desktop; elsewhere only the
// window's mark as closable while busy is set.
void closeEvenWhenBlocked(QWidget& window, std::function<bool()> closable);

}  // namespace platform
