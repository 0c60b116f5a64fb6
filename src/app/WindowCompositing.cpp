/*
 * Decides whether translucent windows will composite. On X11 it asks whether any client owns the
 * compositing-manager selection for screen 0. Without an X11 connection (no application yet, or
 * another platform) the answer is true.
 */
#include "app/WindowCompositing.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// A compositing manager owns the selection "_NET_WM_CM_S<screen>".
bool hasCompositingManager(xcb_connection_t* connection, int screen)
{
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // The atom is interned only if it already exists. A failed request or an atom that does not
    // exist means no manager, so the answer is false. Each xcb reply is allocated by xcb and
    // released with free.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom) return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner) return false;
    const bool owned = owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}

} // namespace

bool screenIsComposited()
{
    // qGuiApp is null before the application object exists.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return true;
    // Only screen 0 is checked.
    return hasCompositingManager(x11->connection(), 0);
}
