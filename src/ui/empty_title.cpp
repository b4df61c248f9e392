/*
 * Replaces the window's _NET_WM_NAME property with a zero-length UTF-8 string over Qt's own X11
 * connection. The checks run from cheap to costly, and every early exit comes before the property
 * is touched. Builds without XCB compile only the caption check and a false result.
 */
#include "ui/empty_title.h"

#include <QGuiApplication>
#include <QWidget>

#if defined(SUMBRA_HAVE_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#endif

namespace sumbra::ui {

#if defined(SUMBRA_HAVE_XCB) && QT_CONFIG(xcb)
namespace {

// Asks the server for the number behind an atom name and waits for the answer, one round trip per
// call. The 0 lets the server create a missing atom, so XCB_ATOM_NONE here means the request
// failed.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

}  // namespace
#endif

bool ShowEmptyTitle(QWidget* window) {
  // Tested before winId(), which would itself create a native window.
  if (!window->windowTitle().isEmpty() || !window->testAttribute(Qt::WA_WState_Created)) {
    return false;
  }
#if defined(SUMBRA_HAVE_XCB) && QT_CONFIG(xcb)
  // Other platforms may answer the X11 interface too (offscreen does, with no connection).
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) return false;
  const xcb_atom_t name = Atom(connection, "_NET_WM_NAME");
  const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");
  if (name == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) return false;
  // Qt leaves the older WM_NAME empty already; window managers read _NET_WM_NAME first.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                      name, utf8, 8, 0, nullptr);
  // Requests sit in xcb's buffer until flushed.
  xcb_flush(connection);
  return true;
#else
  return false;
#endif
}

}  // namespace sumbra::ui
