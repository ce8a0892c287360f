// Finds and closes the host's window on an X server, as a desktop would.
//   hostwindow wait TITLE SECONDS   exit 0 once a mapped top-level window has that title
//   hostwindow count TITLE          prints how many mapped top-level windows have it
//   hostwindow close TITLE          asks each of them to close (WM_DELETE_WINDOW)
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Looks up windows by title over XCB for its three commands, all of which go through the same
// search: the root's direct children, viewable ones only, with an exactly equal title. `wait`
// repeats that search until a deadline, `count` prints its size, and `close` sends each match a
// request without waiting for the window to go. The exit code is 0 for success, 1 when no window
// matched in `wait` or `close`, and 2 for wrong usage or no X server.
xcb_atom_t atom(xcb_connection_t *c, const char *name) {
    auto cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    // A failed request gives XCB_ATOM_NONE, and free() accepts the null reply.
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// Tries the UTF-8 name first and falls back to the older WM_NAME; the first that isn't empty wins.
std::string title(xcb_connection_t *c, xcb_window_t w, xcb_atom_t utf8Name, xcb_atom_t utf8) {
    for (const auto &[property, type] :
         {std::pair{utf8Name, utf8}, std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_STRING)}}) {
        // The length counts 32-bit units, so at most 4096 bytes of a title are read.
        auto cookie = xcb_get_property(c, 0, w, property, type, 0, 1024);
        xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookie, nullptr);
        std::string text;
        if (reply && xcb_get_property_value_length(reply) > 0)
            text.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                        std::size_t(xcb_get_property_value_length(reply)));
        std::free(reply);
        if (!text.empty()) return text;
    }
    return {};
}

std::vector<xcb_window_t> windowsTitled(xcb_connection_t *c, xcb_window_t root, const std::string &wanted) {
    const xcb_atom_t utf8Name = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    std::vector<xcb_window_t> found;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree) return found;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        const xcb_window_t w = children[i];
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        // A window can vanish between the tree query and this one; its reply is then null and it
        // is skipped.
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (viewable && title(c, w, utf8Name, utf8) == wanted) found.push_back(w);
    }
    std::free(tree);
    return found;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: hostwindow wait|count|close TITLE [SECONDS]\n");
        return 2;
    }
    const std::string command = argv[1];
    const std::string wanted = argv[2];
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    // xcb_connect never returns null, so failure has to be asked for here.
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "hostwindow: no X server\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    if (command == "wait") {
        // Text that isn't a number becomes 0, and the loop then ends without a single look.
        const int seconds = argc > 3 ? std::atoi(argv[3]) : 20;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (!windowsTitled(c, root, wanted).empty()) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::fprintf(stderr, "hostwindow: no window titled \"%s\" within %d s\n", wanted.c_str(), seconds);
        return 1;
    }
    if (command == "count") {
        std::printf("%zu\n", windowsTitled(c, root, wanted).size());
        return 0;
    }
    if (command == "close") {
        const auto windows = windowsTitled(c, root, wanted);
        const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
        const xcb_atom_t deleteWindow = atom(c, "WM_DELETE_WINDOW");
        for (const xcb_window_t w : windows) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            // Format 32 means that the data is read as 32-bit values, matching data32 below.
            event.format = 32;
            event.window = w;
            event.type = protocols;
            event.data.data32[0] = deleteWindow;
            event.data.data32[1] = XCB_CURRENT_TIME;
            // With an empty event mask, the server delivers the event to the client that created
            // the window.
            xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        }
        // Requests are buffered, so they must be flushed before the connection is closed.
        xcb_flush(c);
        xcb_disconnect(c);
        // 0 means that at least one window was asked, not that it has closed.
        return windows.empty() ? 1 : 0;
    }
    std::fprintf(stderr, "hostwindow: unknown command %s\n", command.c_str());
    return 2;
}
