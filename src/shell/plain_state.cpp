#include "shell/plain_state.h"

namespace quinar::shell {

bool is_plain_state(GdkWindowState state) {
  constexpr auto kNotPlain = GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED;
  constexpr auto kEdges = GDK_WINDOW_STATE_TOP_TILED | GDK_WINDOW_STATE_RIGHT_TILED | GDK_WINDOW_STATE_BOTTOM_TILED |
                          GDK_WINDOW_STATE_LEFT_TILED;
  if (state & kNotPlain) return false;
  if ((state & kEdges) == kEdges) return true;
  return !(state & (kEdges | GDK_WINDOW_STATE_TILED));
}

}  // namespace quinar::shell
