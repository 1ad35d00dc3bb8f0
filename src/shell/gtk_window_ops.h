// WindowOps on a real GTK top-level window. GTK works in logical pixels; the
// operations convert to and from device pixels with the window's scale factor.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <vector>

#include "shell/glib_ptr.h"
#include "shell/window_ops.h"

namespace quinar::shell {

class Window;

class GtkWindowOps final : public WindowOps {
 public:
  // What only window-state events tell: the latest one's answers.
  struct ReportedState {
    std::function<bool()> minimized;
    std::function<bool()> maximized;
    std::function<bool()> fullscreen;
  };

  // The shell's window, with the states that it has followed.
  explicit GtkWindowOps(Window& window);
  GtkWindowOps(GtkWindow* window, ReportedState state);

  OpResult<Size> inner_size() override;
  OpResult<Position> outer_position() override;
  OpResult<bool> is_maximized() override;
  OpResult<bool> is_minimized() override;
  OpResult<bool> is_fullscreen() override;
  OpResult<bool> is_visible() override;
  OpResult<bool> is_decorated() override;
  OpResult<std::vector<MonitorArea>> monitors() override;

  OpStatus set_decorations(bool decorated) override;
  OpStatus set_position(Position position) override;
  OpStatus set_size(Size size) override;
  OpStatus maximize() override;
  OpStatus set_fullscreen(bool fullscreen) override;
  OpStatus show() override;
  OpStatus focus() override;

 private:
  int scale() const;

  glib::Ref<GtkWindow> window_;
  ReportedState state_;
};

}  // namespace quinar::shell
