#pragma once
// A virtual X server of a test's own (Xvfb on a free display), and what a window manager or a
// user does there to the program's windows: find the window a process shows and close it with
// the close box (the WM_DELETE_WINDOW message a window manager sends).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace mirvano_test {

// A virtual X server on a free display; none (an empty name) where Xvfb is not installed.
class VirtualDisplay {
public:
    VirtualDisplay() {
        if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return;
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x1024x24",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~VirtualDisplay() { end(); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    const std::string& name() const { return name_; }
    // Ends the server: every connection to it breaks.
    void end() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// A client of an X display that finds the program's windows and closes them as a window
// manager does.
class WindowCloser {
public:
    explicit WindowCloser(const std::string& display) {
        connection_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(connection_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        pid_ = atom("_NET_WM_PID");
        protocols_ = atom("WM_PROTOCOLS");
        delete_ = atom("WM_DELETE_WINDOW");
        name_ = atom("_NET_WM_NAME");
    }
    ~WindowCloser() { xcb_disconnect(connection_); }
    WindowCloser(const WindowCloser&) = delete;
    WindowCloser& operator=(const WindowCloser&) = delete;

    // The shown top-level window of process `pid` whose title holds `title`; 0 where there is
    // none (yet).
    xcb_window_t windowOf(pid_t pid, const std::string& title) {
        if (xcb_connection_has_error(connection_)) return 0;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
        if (!tree) return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        xcb_window_t found = 0;
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            const xcb_window_t w = children[i];
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, w), nullptr);
            const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
            if (viewable && property(w, pid_) == std::string(reinterpret_cast<const char*>(&pid), sizeof(uint32_t)) &&
                property(w, name_).find(title) != std::string::npos)
                found = w;
        }
        std::free(tree);
        return found;
    }
    // Waits up to `limit` for that window; 0 where it did not come.
    xcb_window_t waitForWindow(pid_t pid, const std::string& title, std::chrono::seconds limit = std::chrono::seconds(60)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (const xcb_window_t w = windowOf(pid, title)) return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }
    // Sends each window the close box's message, all at once.
    bool close(const std::vector<xcb_window_t>& windows) {
        if (xcb_connection_has_error(connection_)) return false;
        for (const xcb_window_t w : windows) {
            xcb_client_message_event_t event {};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = w;
            event.type = protocols_;
            event.data.data32[0] = delete_;
            event.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(connection_, false, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        }
        return xcb_flush(connection_) > 0;
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
        std::free(r);
        return a;
    }
    std::string property(xcb_window_t w, xcb_atom_t name) {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, w, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        std::string value;
        if (r) value.assign(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
        std::free(r);
        return value;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t pid_ = 0, protocols_ = 0, delete_ = 0, name_ = 0;
};

}  // namespace mirvano_test
