// The window manager's close request (WM_DELETE_WINDOW) of chosen windows, seen before Qt's modal
// rule drops it.
#include "platform/qt_window_close.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/program_ending.h"

namespace platform {

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

class CloseRequests : public QAbstractNativeEventFilter {
  public:
    explicit CloseRequests(xcb_connection_t* connection)
        : protocols_(internAtom(connection, "WM_PROTOCOLS")),
          deleteWindow_(internAtom(connection, "WM_DELETE_WINDOW")) {}

    void add(QWidget& window, std::function<bool()> closable) {
        windows_.push_back({&window, std::move(closable)});
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* request = static_cast<const xcb_client_message_event_t*>(message);
        if (request->format != 32 || request->type != protocols_ || protocols_ == XCB_ATOM_NONE ||
            request->data.data32[0] != deleteWindow_)
            return false;
        for (const Closing& closing : windows_) {
            const QPointer<QWidget>& window = closing.window;
            if (window.isNull() || window->internalWinId() != request->window) continue;
            // Not blocked: Qt delivers the request itself.
            const QWindow* modal = QGuiApplication::modalWindow();
            if (modal == nullptr || modal == window->windowHandle() || !closing.closable()) return false;
            // The window's own close passes the modal rule; it runs from the event loop, as Qt's
            // own delivery of the request would.
            QMetaObject::invokeMethod(
                window.data(), [window] { window->close(); }, Qt::QueuedConnection);
            return true;
        }
        return false;
    }

  private:
    struct Closing {
        QPointer<QWidget> window;
        std::function<bool()> closable;
    };
    xcb_atom_t protocols_, deleteWindow_;
    std::vector<Closing> windows_;
};

}  // namespace

void closeEvenWhenBlocked(QWidget& window, std::function<bool()> closable) {
    // Its close goes through also while the user's other input is set aside during a command.
    window.setProperty(kClosableWhileBusyProperty, true);
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr) return;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    // One filter for the program's life, made on the first window that asks for it.
    static CloseRequests* requests = [&] {
        auto* made = new CloseRequests(x11->connection());
        app->installNativeEventFilter(made);
        return made;
    }();
    requests->add(window, std::move(closable));
}

}  // namespace platform
