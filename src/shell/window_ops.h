// The window operations that window-state persistence needs, as an interface:
// the rules are tested against a fake window and run on GTK through
// GtkWindowOps. Sizes and positions are in device pixels (logical pixels
// times the window's scale factor).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "status.h"

namespace quinar::shell {

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Size&) const = default;
};

struct Position {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Position&) const = default;
};

// A monitor's full area (not its work area).
struct MonitorArea {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const MonitorArea&) const = default;
};

class WindowOps {
 public:
  virtual ~WindowOps() = default;

  // The content area's size.
  virtual Result<Size> inner_size() = 0;
  // The outer top-left corner.
  virtual Result<Position> outer_position() = 0;
  // As reported by the window's latest window-state event.
  virtual Result<bool> is_maximized() = 0;
  virtual Result<bool> is_minimized() = 0;
  virtual Result<bool> is_fullscreen() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_decorated() = 0;
  // Every monitor of the window's display, in the display's order.
  virtual Result<std::vector<MonitorArea>> monitors() = 0;

  virtual MaybeError set_decorations(bool decorated) = 0;
  virtual MaybeError set_position(Position position) = 0;
  // The content area's size.
  virtual MaybeError set_size(Size size) = 0;
  virtual MaybeError maximize() = 0;
  virtual MaybeError set_fullscreen(bool fullscreen) = 0;
  virtual MaybeError show() = 0;
  // Presents the window, only when it is visible and not minimised.
  virtual MaybeError focus() = 0;
};

}  // namespace quinar::shell
