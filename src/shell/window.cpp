#include "shell/window.h"

#include <gdk/gdkwayland.h>

#include <utility>

#include "shell/app.h"
#include "shell/plain_state.h"

namespace quinar::shell {

Window::Window(App& app, std::string label, GtkWindow* window) : app_(app), label_(std::move(label)), window_(window) {
  configure_ = {window_, g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this)};
  // After the handlers of the window's content, which may hold the close
  // (the page asked first): only a close that goes through refreshes the
  // window's state.
  delete_ = {window_, g_signal_connect_after(window_, "delete-event", G_CALLBACK(on_delete), this)};
  state_ = {window_, g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state), this)};
  destroy_ = {window_, g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this)};
}

namespace {

// Window managers move a window in several steps when they maximise it or
// place it; only the position where a burst of moves ends is reported, so
// that the position before the burst is the one a move shifts aside.
constexpr guint kMoveSettleMs = 100;

}  // namespace

Window::~Window() {
  if (move_timer_) g_source_remove(move_timer_);
  if (settle_idle_) g_source_remove(settle_idle_);
}

gboolean Window::on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
  auto* self = static_cast<Window*>(data);
  const int scale = gtk_widget_get_scale_factor(widget);
  int w = 0, h = 0;
  gtk_window_get_size(self->window_, &w, &h);
  w *= scale;
  h *= scale;
  const bool first = !self->have_geometry_;
  // A window manager that puts the window in a frame tells every move with a
  // synthetic event in root coordinates. A real event's position is relative
  // to the frame, and GDK replaces it with the window's position at the time
  // GDK reads the event, which may already be that of the next move: once the
  // window manager has spoken, real events tell only sizes.
  if (event->send_event) self->wm_tells_moves_ = true;
  const Point content{event->x, event->y};
  // The window manager also sends a synthetic event for every restack; only
  // a new position costs round trips to the X server.
  bool moved = false;
  if (first || ((event->send_event || !self->wm_tells_moves_) && content != self->event_content_)) {
    const Point frame = self->frame_corner(content);
    const Point at{frame.x * scale, frame.y * scale};
    moved = first || at != self->last_position_;
    self->last_position_ = at;
    self->event_content_ = content;
  }
  const bool resized = first || w != self->last_w_ || h != self->last_h_;
  self->have_geometry_ = true;
  self->last_w_ = w;
  self->last_h_ = h;
  if (moved) {
    if (self->move_timer_) g_source_remove(self->move_timer_);
    self->move_timer_ = g_timeout_add(kMoveSettleMs, flush_move, self);
  }
  if (resized) {
    self->resize_pending_ = true;
    // A Wayland compositor's configure carries the size and the state at
    // once, and GDK reports the size first: the resize is told once the
    // state is known. On X11 they are events of their own, each told as it
    // comes, so that a size from before a maximise is told in its state.
    if (GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(widget))) {
      self->settle_later();
    } else {
      self->report_pending_resize();
    }
  }
  return FALSE;
}

void Window::settle_later() {
  // After GTK's own handlers, and after the events already queued with this
  // one (the state that came with a new size).
  if (!settle_idle_) settle_idle_ = g_idle_add_full(G_PRIORITY_HIGH_IDLE, report_settled, this, nullptr);
}

gboolean Window::report_settled(gpointer data) {
  auto* self = static_cast<Window*>(data);
  self->settle_idle_ = 0;
  if (std::exchange(self->unmaximized_pending_, false)) {
    self->app_.window_event(*self, {.kind = WindowEvent::Kind::Unmaximized});
  }
  self->report_pending_resize();
  return G_SOURCE_REMOVE;
}

void Window::report_pending_resize() {
  if (!std::exchange(resize_pending_, false)) return;
  app_.window_event(*this, {.kind = WindowEvent::Kind::Resized, .width = last_w_, .height = last_h_});
}

Window::Point Window::frame_corner(Point content) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk_window) return content;
  Point now{};
  gdk_window_get_origin(gdk_window, &now.x, &now.y);
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk_window, &frame);
  // The X server answers for the present, and the window may have moved on
  // since the event was sent. Where the content is still where the event
  // says, the frame's offset around it is measured; otherwise the offset
  // measured last places the event's own position. The offset changes with
  // the state (a maximised frame drops its border), so it is not kept from
  // the first reading alone.
  if (now == content) frame_offset_ = Point{now.x - frame.x, now.y - frame.y};
  if (!frame_offset_) return {frame.x, frame.y};
  return {content.x - frame_offset_->x, content.y - frame_offset_->y};
}

gboolean Window::flush_move(gpointer data) {
  auto* self = static_cast<Window*>(data);
  self->move_timer_ = 0;
  self->app_.window_event(*self,
                          {.kind = WindowEvent::Kind::Moved, .x = self->last_position_.x, .y = self->last_position_.y});
  return G_SOURCE_REMOVE;
}

void Window::report_pending_move() {
  if (!move_timer_) return;
  g_source_remove(move_timer_);
  flush_move(this);
}

gboolean Window::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<Window*>(data);
  self->report_pending_move();
  self->report_pending_resize();
  self->app_.window_event(*self, {.kind = WindowEvent::Kind::CloseRequested});
  return FALSE;  // the content let it go: nothing here vetoes it
}

gboolean Window::on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<Window*>(data);
  // A move that settled before the window was maximised or made full-screen
  // is reported first, in the state it was made in, so that the state
  // change's own moves shift it aside.
  if (event->changed_mask & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) self->report_pending_move();
  const auto state = event->new_window_state;
  if ((event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) && is_plain_state(state)) {
    self->unmaximized_pending_ = true;
    self->settle_later();
  }
  self->iconified_ = state & GDK_WINDOW_STATE_ICONIFIED;
  self->maximized_ = state & GDK_WINDOW_STATE_MAXIMIZED;
  self->fullscreen_ = state & GDK_WINDOW_STATE_FULLSCREEN;
  return FALSE;
}

void Window::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<Window*>(data);
  self->app_.window_destroyed(*self);  // deletes self
}

void Window::page_fullscreen(bool entered) {
  using Kind = WindowEvent::Kind;
  app_.window_event(*this, {.kind = entered ? Kind::PageFullscreenEntered : Kind::PageFullscreenLeft});
}

void Window::close() {
  report_pending_move();
  report_pending_resize();
  app_.window_event(*this, {.kind = WindowEvent::Kind::CloseRequested});
  gtk_widget_destroy(GTK_WIDGET(window_));
}

void Window::unminimize() { gtk_window_deiconify(window_); }

void Window::show() { gtk_widget_show_all(GTK_WIDGET(window_)); }

void Window::focus() { present_if_shown(window_, iconified_); }

void present_if_shown(GtkWindow* window, bool minimized) {
  if (gtk_widget_get_visible(GTK_WIDGET(window)) && !minimized) gtk_window_present_with_time(window, 0);
}

}  // namespace quinar::shell
