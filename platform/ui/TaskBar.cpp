#include "platform/ui/TaskBar.h"

#include <QGuiApplication>
#include <QWidget>

#if __has_include(<xcb/xcb.h>) && !defined(VELMORA_NO_XCB)
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#define VELMORA_HAVE_XCB 1
#endif

namespace platform {

#if VELMORA_HAVE_XCB
namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

} // namespace
#endif

void KeepOffTaskBar(QWidget* window) {
#if VELMORA_HAVE_XCB
    if (!window || QGuiApplication::platformName() != "xcb")
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    // The state of a window not yet shown is its own to set; Qt adds its
    // states to these when it shows the window, and the window manager
    // reads them all as it maps it.
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t states[] = {Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 Atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, Atom(connection, "_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, 2, states);
    xcb_flush(connection);
#else
    (void)window;
#endif
}

} // namespace platform
