// Reading a window's properties from the X server, as a window manager or a taskbar reads
// them.
#pragma once

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace sumbra::testing {

inline xcb_connection_t* X11Connection() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

inline xcb_atom_t X11Atom(const char* name) {
  xcb_connection_t* connection = X11Connection();
  auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// The property's value as bytes; empty when the window has none of that type, nothing when
// the server did not answer.
inline std::optional<std::vector<char>> X11Property(QWidget& window, const char* name,
                                                    xcb_atom_t type) {
  xcb_connection_t* connection = X11Connection();
  auto cookie = xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.winId()),
                                 X11Atom(name), type, 0, 1u << 24);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
  if (reply == nullptr) return std::nullopt;
  const char* bytes = static_cast<const char*>(xcb_get_property_value(reply));
  std::vector<char> value(bytes, bytes + xcb_get_property_value_length(reply));
  std::free(reply);
  return value;
}

}  // namespace sumbra::testing
