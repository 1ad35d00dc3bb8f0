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

  Result<Size> inner_size() override;
  Result<Position> outer_position() override;
  Result<bool> is_maximized() override;
  Result<bool> is_minimized() override;
  Result<bool> is_fullscreen() override;
  Result<bool> is_visible() override;
  Result<bool> is_decorated() override;
  Result<std::vector<MonitorArea>> monitors() override;

  MaybeError set_decorations(bool decorated) override;
  MaybeError set_position(Position position) override;
  MaybeError set_size(Size size) override;
  MaybeError maximize() override;
  MaybeError set_fullscreen(bool fullscreen) override;
  MaybeError show() override;
  MaybeError focus() override;

 private:
  int scale() const;

  glib::Ref<GtkWindow> window_;
  ReportedState state_;
};

}  // namespace quinar::shell
