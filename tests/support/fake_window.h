// A window for the window-state rules: answers queries from its fields, logs
// every request, and fails any operation named in `failing`.
#pragma once

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "session/state_file.h"
#include "shell/window_ops.h"

namespace quinar::session {

// Readable records in failure messages.
inline void PrintTo(const WindowRecord& r, std::ostream* os) {
  *os << "{" << r.width << "x" << r.height << " at " << r.x << "," << r.y << " prev " << r.prev_x << "," << r.prev_y
      << (r.maximized ? " maximized" : "") << (r.visible ? " visible" : "") << (r.decorated ? " decorated" : "")
      << (r.fullscreen ? " fullscreen" : "") << "}";
}

}  // namespace quinar::session

namespace quinar::testing {

using shell::MonitorArea;
using shell::Position;
using shell::Size;

// Stands in for a real window: queries read the public fields, which a test may set at will, and
// requests write the same fields, so a later query sees what an earlier request did. Both kinds go
// through the two private templates, which look the operation's name up in `failing`. Only
// requests are logged.
class FakeWindow final : public shell::WindowOps {
 public:
  Size size{1280, 800};
  Position position{40, 30};
  bool maximized = false;
  bool minimized = false;
  bool fullscreen = false;
  bool visible = false;
  bool decorated = true;
  // A single monitor at the origin; a test can replace or empty the list to try other layouts.
  std::vector<MonitorArea> monitor_list{{0, 0, 1920, 1080}};
  // Operation names (as logged, without arguments) that fail.
  std::set<std::string> failing;
  // Requests in the order made, e.g. "set_position(10,20)".
  std::vector<std::string> requests;
  // Runs inside every request, as a window system that answers at once would.
  std::function<void()> during_request;

  Result<Size> inner_size() override { return query("inner_size", size); }
  Result<Position> outer_position() override { return query("outer_position", position); }
  Result<bool> is_maximized() override { return query("is_maximized", maximized); }
  Result<bool> is_minimized() override { return query("is_minimized", minimized); }
  Result<bool> is_fullscreen() override { return query("is_fullscreen", fullscreen); }
  Result<bool> is_visible() override { return query("is_visible", visible); }
  Result<bool> is_decorated() override { return query("is_decorated", decorated); }
  Result<std::vector<MonitorArea>> monitors() override { return query("monitors", monitor_list); }

  // The logged argument is the word true or false, giving "set_decorations(true)".
  MaybeError set_decorations(bool d) override {
    return request("set_decorations", d ? "true" : "false", [&] { decorated = d; });
  }
  MaybeError set_position(Position p) override {
    return request("set_position", std::to_string(p.x) + "," + std::to_string(p.y), [&] { position = p; });
  }
  // Logs width before height: {1280, 800} becomes "set_size(1280,800)".
  MaybeError set_size(Size s) override {
    return request("set_size", std::to_string(s.width) + "," + std::to_string(s.height), [&] { size = s; });
  }
  // No request here clears `maximized`; a test resets the field itself.
  MaybeError maximize() override {
    return request("maximize", "", [&] { maximized = true; });
  }
  MaybeError set_fullscreen(bool f) override {
    return request("set_fullscreen", f ? "true" : "false", [&] { fullscreen = f; });
  }
  MaybeError show() override {
    return request("show", "", [&] { visible = true; });
  }
  // Changes no field, so the log is the only trace of it.
  MaybeError focus() override {
    return request("focus", "", [] {});
  }

 private:
  template <typename T>
  Result<T> query(const std::string& name, const T& answer) {
    // The name alone is matched, so "inner_size" in `failing` fails each such query until it is
    // taken out.
    if (failing.count(name)) return Result<T>::failure(name + " failed");
    return answer;
  }
  template <typename Apply>
  MaybeError request(const std::string& name, const std::string& args, Apply apply) {
    // Logged before the failure check, so a refused request still shows up in `requests`.
    requests.push_back(name + "(" + args + ")");
    // A failed request leaves the field as it was and does not run `during_request`.
    if (failing.count(name)) return name + " failed";
    apply();
    // Runs after the field has changed, so a callback that queries the window already gets the new
    // state.
    if (during_request) during_request();
    return std::nullopt;
  }
};

}  // namespace quinar::testing
