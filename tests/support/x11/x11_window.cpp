/*
 * Finds and drives top-level X windows through the application's own xcb connection. Each public
 * function fetches that connection and reports false or an empty result when there is none. It
 * then looks a window up among the root's children by _NET_WM_NAME or _NET_WM_PID, and either
 * queries its map state, geometry, focus or stacking or sends it a close request or a new state.
 * Every request waits for its reply, and each reply is owned by a unique_ptr that frees it.
 */
#include "tests/support/x11/x11_window.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// nativeInterface gives null off the xcb platform, which makes every public function below report
// failure.
xcb_connection_t* connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// only_if_exists is 0, so a missing atom is created; a failed reply gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Reads up to 256 32-bit units of the property, of any type, as UTF-8; a window without the
// property gives an empty string.
QString titleOf(xcb_connection_t* c, xcb_window_t window) {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, window, atom(c, "_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                               nullptr),
        &std::free);
    if (!reply) return {};
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()));
}

// Qt's top-level windows are direct children of the root window here (no
// window manager reparents them).
xcb_window_t findTitled(xcb_connection_t* c, const QString& title, bool* mapped) {
    // Only the first screen's root is searched.
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
    if (!tree) return XCB_WINDOW_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    // The first child with exactly this title wins; mapped is false when its attributes cannot be
    // read.
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (titleOf(c, children[i]) != title) continue;
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr), &std::free);
        if (mapped) *mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        return children[i];
    }
    return XCB_WINDOW_NONE;
}

qint64 pidOf(xcb_connection_t* c, xcb_window_t window) {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr),
        &std::free);
    // A missing, unreadable or non-32-bit _NET_WM_PID gives 0.
    if (!reply || xcb_get_property_value_length(reply.get()) != 4) return 0;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

// The process's top-level window that is mapped, else any of its top-level windows.
xcb_window_t findOfProcess(xcb_connection_t* c, qint64 pid, bool* mapped) {
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
    if (!tree) return XCB_WINDOW_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    xcb_window_t found = XCB_WINDOW_NONE;
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (pidOf(c, children[i]) != pid) continue;
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr), &std::free);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        // The first match is kept as a fallback and a viewable one returns at once; when none is
        // viewable, mapped ends false.
        if (viewable || found == XCB_WINDOW_NONE) found = children[i];
        if (mapped) *mapped = viewable;
        if (viewable) return found;
    }
    return found;
}

// A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW; with an empty event mask, X delivers it
// to the client that created the window.
void sendClose(xcb_connection_t* c, xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(c, "WM_PROTOCOLS");
    event.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // Flushed so the request leaves now rather than waiting in the buffer.
    xcb_flush(c);
}

}  // namespace

bool closeWindowTitled(const QString& title) {
    xcb_connection_t* c = connection();
    if (!c) return false;
    const xcb_window_t window = findTitled(c, title, nullptr);
    if (window == XCB_WINDOW_NONE) return false;
    sendClose(c, window);
    // True means only that the request was sent, not that the window has closed.
    return true;
}

bool windowOfProcessIsMapped(qint64 pid) {
    xcb_connection_t* c = connection();
    bool mapped = false;
    // No connection or no window gives false before mapped is read.
    return c && findOfProcess(c, pid, &mapped) != XCB_WINDOW_NONE && mapped;
}

bool closeWindowOfProcess(qint64 pid) {
    xcb_connection_t* c = connection();
    if (!c) return false;
    const xcb_window_t window = findOfProcess(c, pid, nullptr);
    if (window == XCB_WINDOW_NONE) return false;
    sendClose(c, window);
    return true;
}

QRect windowTitledGeometry(const QString& title) {
    xcb_connection_t* c = connection();
    const xcb_window_t window = c ? findTitled(c, title, nullptr) : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
    if (window == XCB_WINDOW_NONE) return {};
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    // x and y are relative to the parent, here the root.
    return geometry ? QRect(geometry->x, geometry->y, geometry->width, geometry->height) : QRect();
}

bool windowTitledIsMapped(const QString& title) {
    xcb_connection_t* c = connection();
    bool mapped = false;
    return c && findTitled(c, title, &mapped) != XCB_WINDOW_NONE && mapped;
}

bool windowTitledHasFocus(const QString& title) {
    xcb_connection_t* c = connection();
    if (!c) return false;
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
    if (!focus) return false;
    // The focus may rest on a window inside the top-level one.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Walks from the focused window up through its parents until a window with the title or the
    // root is reached; a failed tree query ends the walk with false.
    for (xcb_window_t window = focus->focus; window != XCB_WINDOW_NONE && window != root;) {
        if (titleOf(c, window) == title) return true;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &std::free);
        if (!tree) return false;
        window = tree->parent;
    }
    return false;
}

bool iconifyWindowTitled(const QString& title) {
    xcb_connection_t* c = connection();
    const xcb_window_t window = c ? findTitled(c, title, nullptr) : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
    if (window == XCB_WINDOW_NONE) return false;
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    // ICCCM: state, icon window.
    const uint32_t iconic[] = {3, XCB_WINDOW_NONE};
    // The window is unmapped and its WM_STATE replaced with the two 32-bit values above; true is
    // returned without waiting for the server to apply them.
    xcb_unmap_window(c, window);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, wmState, wmState, 32, 2, iconic);
    xcb_flush(c);
    return true;
}

bool windowTitledIsOnTop(const QString& title) {
    xcb_connection_t* c = connection();
    if (!c) return false;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
    if (!tree) return false;
    // Children come bottom to top: the last mapped one is on top.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    // From the top down, the first viewable child decides: unmapped windows above it are skipped,
    // and any other title on top gives false.
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr), &std::free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        return titleOf(c, children[i]) == title;
    }
    return false;
}
