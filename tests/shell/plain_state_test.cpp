// The states a window leaves the maximised state for, and which of them is
// the plain one that gets its normal size back.
#include "shell/plain_state.h"

#include <gtest/gtest.h>

namespace quinar::shell {
namespace {

constexpr auto kFocused = GDK_WINDOW_STATE_FOCUSED;
constexpr auto kAllEdges = GDK_WINDOW_STATE_TOP_TILED | GDK_WINDOW_STATE_RIGHT_TILED | GDK_WINDOW_STATE_BOTTOM_TILED |
                           GDK_WINDOW_STATE_LEFT_TILED;
constexpr auto kLeftHalf = GDK_WINDOW_STATE_TOP_TILED | GDK_WINDOW_STATE_BOTTOM_TILED | GDK_WINDOW_STATE_LEFT_TILED;
constexpr auto kAllResizable = GDK_WINDOW_STATE_TOP_RESIZABLE | GDK_WINDOW_STATE_RIGHT_RESIZABLE |
                               GDK_WINDOW_STATE_BOTTOM_RESIZABLE | GDK_WINDOW_STATE_LEFT_RESIZABLE;

struct Case {
  const char* what;
  int state;
  bool plain;
};

TEST(PlainState, TellsThePlainStateFromTheOthers) {
  const Case cases[] = {
      {"nothing set", 0, true},
      {"focused, resizable on every edge", kFocused | kAllResizable, true},
      // mutter 48 on X11, just un-maximised: the edge constraints of the
      // maximised window are still there.
      {"tiled on all four edges, left from maximised", kFocused | GDK_WINDOW_STATE_TILED | kAllEdges, true},
      {"maximised", GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_TILED | kAllEdges, false},
      {"full screen", GDK_WINDOW_STATE_FULLSCREEN, false},
      {"minimised", GDK_WINDOW_STATE_ICONIFIED, false},
      {"tiled to the left half", GDK_WINDOW_STATE_TILED | kLeftHalf, false},
      {"tiled, no edges told (a window manager without edge constraints)", GDK_WINDOW_STATE_TILED, false},
      {"tiled at the top edge only", GDK_WINDOW_STATE_TOP_TILED, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_plain_state(static_cast<GdkWindowState>(c.state)), c.plain) << c.what;
  }
}

}  // namespace
}  // namespace quinar::shell
