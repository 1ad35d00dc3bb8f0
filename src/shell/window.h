// A top-level window of the application, known by its label. It turns GTK's
// configure, delete and window-state events into the shell's window events.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>

#include "shell/glib_ptr.h"

namespace quinar::shell {

class App;

// Presents the window only when it is visible and not reported minimised:
// the focus rule of both a second launch and the window state's restore.
void present_if_shown(GtkWindow* window, bool minimized);

class Window {
 public:
  Window(App& app, std::string label, GtkWindow* window);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::string& label() const { return label_; }
  GtkWindow* gtk() const { return window_; }

  // As reported by the latest window-state event.
  bool minimized() const { return iconified_; }
  bool maximized() const { return maximized_; }
  bool fullscreen() const { return fullscreen_; }

  // The requests a second launch makes; each is a no-op on failure.
  void unminimize();
  void show();
  // Presents the window only when it is visible and not minimised.
  void focus();
  // Closes the window as the window manager's close does: the close request,
  // then the window is destroyed (and this object with it).
  void close();

  // The content asked for full screen (true, before the window goes full
  // screen) or left it (false); services hear of it as a window event.
  void page_fullscreen(bool entered);

 private:
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean flush_move(gpointer self);
  static gboolean report_settled(gpointer self);

  struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
  };
  // The frame's corner, in GDK's units, when the content's corner is at
  // `content` in root coordinates as an event gave it.
  Point frame_corner(Point content);
  void report_pending_move();
  void report_pending_resize();
  void settle_later();

  App& app_;
  std::string label_;
  GtkWindow* window_;  // owned by GTK's toplevel list until destroyed
  bool iconified_ = false;
  bool maximized_ = false;
  bool fullscreen_ = false;
  bool have_geometry_ = false;
  bool wm_tells_moves_ = false;  // a synthetic configure event has come
  Point last_position_;          // the frame's corner, in device pixels
  int last_w_ = 0, last_h_ = 0;
  Point event_content_;                // the content's corner, as the latest event read gave it
  std::optional<Point> frame_offset_;  // the content's corner within the frame
  guint move_timer_ = 0;               // a move waiting for its burst to end
  // Told from an idle: an un-maximise once GTK's own handlers have seen it,
  // and on Wayland a resize once the state that came with it is known.
  guint settle_idle_ = 0;
  bool resize_pending_ = false;
  bool unmaximized_pending_ = false;
  glib::Connection configure_, delete_, state_, destroy_;
};

}  // namespace quinar::shell
