#include "shell/window.h"

#include "shell/app.h"

namespace quinar::shell {

Window::Window(App& app, std::string label, GtkWindow* window) : app_(app), label_(std::move(label)), window_(window) {
  configure_ = {window_, g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this)};
  delete_ = {window_, g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this)};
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
}

gboolean Window::on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
  auto* self = static_cast<Window*>(data);
  const int scale = gtk_widget_get_scale_factor(widget);
  int w = 0, h = 0;
  gtk_window_get_size(self->window_, &w, &h);
  w *= scale;
  h *= scale;
  const bool first = !self->have_geometry_;
  // The window manager sends a configure event for every restack too. The
  // event's own position tells a move; only then is the frame's position
  // asked of the X server, a round trip.
  bool moved = false;
  if (first || event->x != self->event_x_ || event->y != self->event_y_) {
    int x = 0, y = 0;
    gtk_window_get_position(self->window_, &x, &y);
    x *= scale;
    y *= scale;
    moved = first || x != self->last_x_ || y != self->last_y_;
    self->last_x_ = x;
    self->last_y_ = y;
  }
  const bool resized = first || w != self->last_w_ || h != self->last_h_;
  self->have_geometry_ = true;
  self->event_x_ = event->x;
  self->event_y_ = event->y;
  self->last_w_ = w;
  self->last_h_ = h;
  if (moved) {
    if (self->move_timer_) g_source_remove(self->move_timer_);
    self->move_timer_ = g_timeout_add(kMoveSettleMs, flush_move, self);
  }
  if (resized) self->app_.window_event(*self, {.kind = WindowEvent::Kind::Resized, .width = w, .height = h});
  return FALSE;
}

gboolean Window::flush_move(gpointer data) {
  auto* self = static_cast<Window*>(data);
  self->move_timer_ = 0;
  self->app_.window_event(*self, {.kind = WindowEvent::Kind::Moved, .x = self->last_x_, .y = self->last_y_});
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
  self->app_.window_event(*self, {.kind = WindowEvent::Kind::CloseRequested});
  return FALSE;  // nothing vetoes a close
}

gboolean Window::on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<Window*>(data);
  // A move that settled before the window was maximised or made full-screen
  // is reported first, in the state it was made in, so that the state
  // change's own moves shift it aside.
  if (event->changed_mask & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) self->report_pending_move();
  const auto state = event->new_window_state;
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
