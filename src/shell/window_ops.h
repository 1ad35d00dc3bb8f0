// The window operations that window-state persistence needs, as an interface:
// the rules are tested against a fake window and run on GTK through
// GtkWindowOps. Sizes and positions are in device pixels (logical pixels
// times the window's scale factor).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quinar::shell {

// Nothing on success, else the error text.
using OpStatus = std::optional<std::string>;

// A query's answer, or the error text of a query that failed.
template <typename T>
class OpResult {
 public:
  OpResult(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  static OpResult failure(std::string error) { return OpResult(Failure{std::move(error)}); }

  bool ok() const { return value_.index() == 0; }
  const T& value() const { return std::get<0>(value_); }
  const T& operator*() const { return value(); }
  const T* operator->() const { return &value(); }
  const std::string& error() const { return std::get<1>(value_).text; }

 private:
  struct Failure {
    std::string text;
  };
  explicit OpResult(Failure f) : value_(std::move(f)) {}
  std::variant<T, Failure> value_;
};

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
  virtual OpResult<Size> inner_size() = 0;
  // The outer top-left corner.
  virtual OpResult<Position> outer_position() = 0;
  // As reported by the window's latest window-state event.
  virtual OpResult<bool> is_maximized() = 0;
  virtual OpResult<bool> is_minimized() = 0;
  virtual OpResult<bool> is_fullscreen() = 0;
  virtual OpResult<bool> is_visible() = 0;
  virtual OpResult<bool> is_decorated() = 0;
  // Every monitor of the window's display, in the display's order.
  virtual OpResult<std::vector<MonitorArea>> monitors() = 0;

  virtual OpStatus set_decorations(bool decorated) = 0;
  virtual OpStatus set_position(Position position) = 0;
  // The content area's size.
  virtual OpStatus set_size(Size size) = 0;
  virtual OpStatus maximize() = 0;
  virtual OpStatus set_fullscreen(bool fullscreen) = 0;
  virtual OpStatus show() = 0;
  // Presents the window, only when it is visible and not minimised.
  virtual OpStatus focus() = 0;
};

}  // namespace quinar::shell
