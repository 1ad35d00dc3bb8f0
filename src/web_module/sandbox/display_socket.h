// The Wayland socket in the web process's sandbox. WebKit binds
// $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY into it, which for a display given as an
// absolute path (as Wayland allows) names no file: the web process then
// cannot reach the display, and WebKit ends the program.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace quinar::web::sandbox {

// The socket to add to the sandbox, for WAYLAND_DISPLAY's value (nullptr
// when unset) in a Wayland session; nothing when WebKit finds it itself, or
// when WebKit takes no such path (the whole root, or under /proc, /sys and
// /dev).
std::optional<std::string> display_socket_to_add(const char* wayland_display, bool wayland_session);

// Adds it to the context's sandbox; before the first web process starts.
void add_display_socket(WebKitWebContext* context);

}  // namespace quinar::web::sandbox
