/*
 * Turns WAYLAND_DISPLAY and the kind of GDK display in use into at most one extra sandbox path for
 * the web context.
 */
#include "web_module/sandbox/display_socket.h"

#include <gdk/gdkwayland.h>

#include <string_view>

namespace quinar::web::sandbox {

std::optional<std::string> display_socket_to_add(const char* wayland_display, bool wayland_session) {
  if (!wayland_session || !wayland_display || wayland_display[0] != '/') return std::nullopt;
  const std::string_view path(wayland_display);
  if (path == "/") return std::nullopt;
  for (std::string_view refused : {"/proc", "/sys", "/dev"}) {
    // A prefix counts only as a whole folder name: /dev and /dev/wl are refused, while /devel/wl
    // passes.
    if (path.substr(0, refused.size()) == refused && (path.size() == refused.size() || path[refused.size()] == '/')) {
      return std::nullopt;
    }
  }
  return std::string(path);
}

void add_display_socket(WebKitWebContext* context) {
  GdkDisplay* display = gdk_display_get_default();
  // The variable can be set while GDK runs on X11, so the open display decides; with none open
  // yet, nothing is added.
  const bool wayland = display && GDK_IS_WAYLAND_DISPLAY(display);
  if (const auto socket = display_socket_to_add(g_getenv("WAYLAND_DISPLAY"), wayland)) {
    // Read-write, as WebKit binds the socket it finds itself.
    webkit_web_context_add_path_to_sandbox(context, socket->c_str(), FALSE);
  }
}

}  // namespace quinar::web::sandbox
