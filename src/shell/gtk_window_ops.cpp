/*
 * Reads and changes a GTK window for callers that count in device pixels. Getters multiply GTK's
 * logical values by the scale factor in 64 bits and fail when the product does not fit the result
 * type; setters divide by it and round. Minimised, maximised and full-screen answers come from the
 * callbacks in state_, not from GTK, so a change just requested shows up there only once it has
 * been reported. Setters return nullopt once the request has been made, which does not mean that
 * the window has already changed.
 */
#include "shell/gtk_window_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "shell/window.h"

namespace quinar::shell {

namespace {

// Device pixels to logical ones: halves go away from zero.
long to_logical(double device, int scale) { return std::lround(device / scale); }

bool fits_int32(std::int64_t v) {
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// Runs once: G_SOURCE_REMOVE destroys the source, and that calls the notify from maximize(), which
// drops the source's window reference.
gboolean maximize_now(gpointer window) {
  gtk_window_maximize(GTK_WINDOW(window));
  return G_SOURCE_REMOVE;
}

}  // namespace

// The callbacks hold the Window by reference, so it must still exist whenever a state is asked
// for. The reference on the GtkWindow does not keep the Window alive.
GtkWindowOps::GtkWindowOps(Window& window)
    : GtkWindowOps(window.gtk(), ReportedState{
                                     .minimized = [&window] { return window.minimized(); },
                                     .maximized = [&window] { return window.maximized(); },
                                     .fullscreen = [&window] { return window.fullscreen(); },
                                 }) {}

GtkWindowOps::GtkWindowOps(GtkWindow* window, ReportedState state)
    : window_(glib::Ref<GtkWindow>::ref(window)), state_(std::move(state)) {}

int GtkWindowOps::scale() const {
  // Never below 1, so that the divisions by it are safe.
  return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_.get())));
}

Result<Size> GtkWindowOps::inner_size() {
  int width = 0, height = 0;
  gtk_window_get_size(window_.get(), &width, &height);
  const std::int64_t w = std::int64_t{width} * scale(), h = std::int64_t{height} * scale();
  // Checked before the casts below, which would wrap a negative or too large value into a
  // plausible size.
  if (w < 0 || h < 0 || w > std::numeric_limits<std::uint32_t>::max() ||
      h > std::numeric_limits<std::uint32_t>::max()) {
    return Result<Size>::failure("window size out of range");
  }
  return Size{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
}

Result<Position> GtkWindowOps::outer_position() {
  int x = 0, y = 0;
  gtk_window_get_position(window_.get(), &x, &y);
  const std::int64_t dx = std::int64_t{x} * scale(), dy = std::int64_t{y} * scale();
  if (!fits_int32(dx) || !fits_int32(dy)) {
    return Result<Position>::failure("window position out of range");
  }
  return Position{static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy)};
}

// All three callbacks must be set: calling an empty std::function throws.
Result<bool> GtkWindowOps::is_maximized() { return state_.maximized(); }
Result<bool> GtkWindowOps::is_minimized() { return state_.minimized(); }
Result<bool> GtkWindowOps::is_fullscreen() { return state_.fullscreen(); }

Result<bool> GtkWindowOps::is_visible() { return static_cast<bool>(gtk_widget_is_visible(GTK_WIDGET(window_.get()))); }

Result<bool> GtkWindowOps::is_decorated() { return static_cast<bool>(gtk_window_get_decorated(window_.get())); }

Result<std::vector<MonitorArea>> GtkWindowOps::monitors() {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_.get()));
  if (!display) return Result<std::vector<MonitorArea>>::failure("window has no display");
  std::vector<MonitorArea> areas;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);  // owned by the display
    if (!monitor) continue;
    GdkRectangle r{};
    gdk_monitor_get_geometry(monitor, &r);  // the full area, in logical pixels
    // Each monitor's own scale is used, which may differ from the window's: a monitor at logical x
    // 1920 with scale 2 starts at 3840. The 64-bit type of s also widens the products below before
    // they can overflow.
    const std::int64_t s = std::max(1, gdk_monitor_get_scale_factor(monitor));
    const std::int64_t x = r.x * s, y = r.y * s, w = r.width * s, h = r.height * s;
    // One monitor out of range fails the whole call, so a caller never gets a partial list for
    // this reason.
    if (!fits_int32(x) || !fits_int32(y) || !fits_int32(w) || !fits_int32(h)) {
      return Result<std::vector<MonitorArea>>::failure("monitor geometry out of range");
    }
    areas.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(w),
                     static_cast<std::int32_t>(h)});
  }
  return areas;
}

MaybeError GtkWindowOps::set_decorations(bool decorated) {
  gtk_window_set_decorated(window_.get(), decorated);
  return std::nullopt;
}

MaybeError GtkWindowOps::set_position(Position position) {
  const int s = scale();
  // Rounding can shift an odd position: at scale 2, 101 becomes 51, which reads back as 102.
  gtk_window_move(window_.get(), static_cast<int>(to_logical(position.x, s)),
                  static_cast<int>(to_logical(position.y, s)));
  return std::nullopt;
}

MaybeError GtkWindowOps::set_size(Size size) {
  const int s = scale();
  // The limits apply after rounding: a width of 1 passes at scale 2 (0.5 becomes 1) but fails at
  // scale 3 (0.33 becomes 0).
  const long width = to_logical(size.width, s), height = to_logical(size.height, s);
  // gtk_window_resize only warns about these; say so instead.
  if (width < 1 || height < 1 || width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max()) {
    return "cannot resize the window to " + std::to_string(size.width) + "x" + std::to_string(size.height);
  }
  gtk_window_resize(window_.get(), static_cast<int>(width), static_cast<int>(height));
  return std::nullopt;
}

// The window stays valid until the callback has run, even if this object goes first: release()
// hands the added reference to the source, and the notify's temporary Ref drops it.
MaybeError GtkWindowOps::maximize() {
  // From an idle callback, once the pending move and resize have gone out.
  // The source keeps its own reference to the window.
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, maximize_now, glib::Ref<GtkWindow>::ref(window_.get()).release(),
                  [](gpointer window) { glib::adopt(static_cast<GtkWindow*>(window)); });
  return std::nullopt;
}

MaybeError GtkWindowOps::set_fullscreen(bool fullscreen) {
  if (fullscreen) {
    gtk_window_fullscreen(window_.get());
  } else {
    gtk_window_unfullscreen(window_.get());
  }
  return std::nullopt;
}

MaybeError GtkWindowOps::show() {
  gtk_widget_show_all(GTK_WIDGET(window_.get()));
  return std::nullopt;
}

MaybeError GtkWindowOps::focus() {
  // Succeeds even when nothing is presented, as for a hidden window or one still reported
  // minimised.
  present_if_shown(window_.get(), state_.minimized());
  return std::nullopt;
}

}  // namespace quinar::shell
