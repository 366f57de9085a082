// Tests on a desktop of their own: a client of the X server that does what a window manager does to
// the program's windows: finds them by name, pings them (_NET_WM_PING), asks one to close
// (WM_DELETE_WINDOW), sees whether it is shown, and photographs the screen.
#pragma once

#include <xcb/xcb.h>

#include <QImage>
#include <QString>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace lumvex::testing {

// UTF-8 bytes of a literal (what the window system holds as a window's name).
inline std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A client of the X server of its own, as a window manager is: finds windows by name and pings them.
class Pinger {
  public:
    Pinger() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_) != 0) return;
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        root_ = screen_->root;
        protocols_ = atom("WM_PROTOCOLS");
        ping_ = atom("_NET_WM_PING");
        deleteWindow_ = atom("WM_DELETE_WINDOW");
        clientList_ = atom("_NET_CLIENT_LIST");
        name_ = atom("_NET_WM_NAME");
        utf8_ = atom("UTF8_STRING");
        // The answers go to the root window, to those who listen for its changes or its children's
        // (toolkits differ in which they name).
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~Pinger() { xcb_disconnect(connection_); }

    bool connected() const { return xcb_connection_has_error(connection_) == 0; }

    // The managed window named so (UTF-8), waited for up to `ms`; 0 when none came.
    xcb_window_t waitForWindow(const std::string& name, int ms) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            for (xcb_window_t w : property<xcb_window_t>(root_, clientList_, XCB_ATOM_WINDOW))
                if (std::vector<char> n = property<char>(w, name_, utf8_);
                    std::string(n.begin(), n.end()) == name)
                    return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        return 0;
    }

    // Pings the window and waits up to `ms` for its answer.
    bool answers(xcb_window_t window, int ms) {
        const uint32_t stamp = ++stamp_;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols_;
        message.data.data32[0] = ping_;
        message.data.data32[1] = stamp;
        message.data.data32[2] = window;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                bool pong = false;
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    auto* reply = reinterpret_cast<xcb_client_message_event_t*>(event);
                    pong = reply->window == root_ && reply->type == protocols_ &&
                           reply->data.data32[0] == ping_ && reply->data.data32[1] == stamp &&
                           reply->data.data32[2] == window;
                }
                std::free(event);
                if (pong) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The window manager's request to close the window; returns once the server has delivered it.
    void askToClose(xcb_window_t window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols_;
        message.data.data32[0] = deleteWindow_;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    // Whether the window is shown (mapped); false too once it is gone.
    bool shown(xcb_window_t window) {
        xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool mapped = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return mapped;
    }

    // The whole screen as the user sees it, into <dir>/<name>.png.
    void photograph(const std::string& dir, const std::string& name) {
        xcb_get_image_reply_t* reply =
            xcb_get_image_reply(connection_,
                                xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, 0,
                                              screen_->width_in_pixels, screen_->height_in_pixels, ~0u),
                                nullptr);
        if (reply == nullptr) return;
        const int width = screen_->width_in_pixels, height = screen_->height_in_pixels;
        if (reply->depth == 24 && xcb_get_image_data_length(reply) >= width * height * 4) {
            QImage picture(xcb_get_image_data(reply), width, height, width * 4, QImage::Format_RGB32);
            picture.save(QString::fromStdString(dir + "/" + name + ".png"));
        }
        std::free(reply);
    }

  private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        xcb_atom_t a = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return a;
    }

    template <class T>
    std::vector<T> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        std::vector<T> values;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, name, type, 0, 4096), nullptr);
        if (reply != nullptr && reply->type == type) {
            const T* data = static_cast<const T*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / static_cast<int>(sizeof(T)));
        }
        std::free(reply);
        return values;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_screen_t* screen_ = nullptr;
    xcb_atom_t protocols_ = 0, ping_ = 0, deleteWindow_ = 0, clientList_ = 0, name_ = 0, utf8_ = 0;
    uint32_t stamp_ = 0x4c560000;
};

}  // namespace lumvex::testing
