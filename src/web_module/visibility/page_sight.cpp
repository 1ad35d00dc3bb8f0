#include "web_module/visibility/page_sight.h"

#include <gdk/gdkwayland.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "shell/glib_ptr.h"
#include "web_module/visibility/sight.h"

// Last: Xlib's macros (None, Status...) would clash with names above.
#include <X11/Xatom.h>
#include <gdk/gdkx.h>

namespace quinar::web::visibility {

namespace {

using Clock = Sight::Clock;

// What is known of the window's frames, on the window's frame clock.
class PageSight {
 public:
  PageSight(GtkWindow* window, WebKitWebView* view) : window_(window), view_(GTK_WIDGET(view)) {
    sight_.mapped(gtk_widget_get_mapped(GTK_WIDGET(window)));
    connect(window, "map-event", G_CALLBACK(on_map));
    connect(window, "unmap-event", G_CALLBACK(on_unmap));
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    // On X11 a frame's answer comes only from a compositing window manager,
    // which may well go on answering a window nobody sees: what it says of
    // the window counts instead.
    if (GDK_IS_X11_DISPLAY(display)) {
      watch_window_manager();
      return;
    }
    if (!GDK_IS_WAYLAND_DISPLAY(display)) return;
    clock_ = gtk_widget_get_frame_clock(GTK_WIDGET(window));
    if (!clock_) return;
    connect(window, "draw", G_CALLBACK(on_draw));
    connect(window, "configure-event", G_CALLBACK(on_configure));
    connect(clock_, "before-paint", G_CALLBACK(on_before_paint));
    connect(clock_, "after-paint", G_CALLBACK(on_after_paint));
  }
  PageSight(const PageSight&) = delete;
  PageSight& operator=(const PageSight&) = delete;
  ~PageSight() {
    if (timer_) g_source_remove(timer_);
    if (filtering_) gdk_window_remove_filter(nullptr, on_x_event, this);
  }

 private:
  void connect(gpointer instance, const char* signal, GCallback handler) {
    connections_.emplace_back(instance, g_signal_connect(instance, signal, handler, this));
  }

  // X11: the window's state (hidden), its workspace and the one shown.
  void watch_window_manager() {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    if (!gdk_window) return;
    xdisplay_ = GDK_WINDOW_XDISPLAY(gdk_window);
    xwindow_ = GDK_WINDOW_XID(gdk_window);
    xroot_ = GDK_ROOT_WINDOW();
    GdkDisplay* display = gdk_window_get_display(gdk_window);
    wm_desktop_ = gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_DESKTOP");
    current_desktop_ = gdk_x11_get_xatom_by_name_for_display(display, "_NET_CURRENT_DESKTOP");
    // GDK hears the toplevel's property changes already; the root's are
    // asked for on top of whatever this client selected there before.
    gdk_x11_display_error_trap_push(display);
    XWindowAttributes root{};
    if (XGetWindowAttributes(xdisplay_, xroot_, &root)) {
      XSelectInput(xdisplay_, xroot_, root.your_event_mask | PropertyChangeMask);
    }
    gdk_x11_display_error_trap_pop_ignored(display);
    gdk_window_add_filter(nullptr, on_x_event, this);
    filtering_ = true;
    connect(window_, "window-state-event", G_CALLBACK(on_state));
    sight_.hidden(gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED);
    read_workspaces();
  }

  std::optional<std::uint32_t> cardinal(Window xwindow, Atom property) const {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    gdk_x11_display_error_trap_push(display);
    const int status = XGetWindowProperty(xdisplay_, xwindow, property, 0, 1, False, XA_CARDINAL, &type, &format,
                                          &count, &after, &data);
    gdk_x11_display_error_trap_pop_ignored(display);
    std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    // Absent, or of another type: the window manager does not say.
    if (status != Success || !data || type != XA_CARDINAL || format != 32 || count != 1) return std::nullopt;
    // Format 32 comes as longs, whatever the size of a long.
    return static_cast<std::uint32_t>(*reinterpret_cast<unsigned long*>(data));
  }

  void read_workspaces() {
    sight_.workspaces(cardinal(xwindow_, wm_desktop_), cardinal(xroot_, current_desktop_));
    apply();
  }

  static GdkFilterReturn on_x_event(GdkXEvent* xevent, GdkEvent*, gpointer self) {
    auto* s = static_cast<PageSight*>(self);
    const auto* event = static_cast<const XEvent*>(xevent);
    if (event->type == PropertyNotify &&
        ((event->xproperty.window == s->xwindow_ && event->xproperty.atom == s->wm_desktop_) ||
         (event->xproperty.window == s->xroot_ && event->xproperty.atom == s->current_desktop_))) {
      s->read_workspaces();
    }
    return GDK_FILTER_CONTINUE;
  }

  static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    if (!(event->changed_mask & GDK_WINDOW_STATE_ICONIFIED)) return FALSE;
    static_cast<PageSight*>(self)->sight_.hidden(event->new_window_state & GDK_WINDOW_STATE_ICONIFIED);
    static_cast<PageSight*>(self)->apply();
    return FALSE;
  }

  static gboolean on_map(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<PageSight*>(self)->sight_.mapped(true);
    static_cast<PageSight*>(self)->apply();
    return FALSE;
  }

  static gboolean on_unmap(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<PageSight*>(self)->owed_from_.reset();
    static_cast<PageSight*>(self)->sight_.mapped(false);
    static_cast<PageSight*>(self)->apply();
    return FALSE;
  }

  // The window drew in this frame, so GDK hands the frame to the compositor
  // once it is painted, and waits for its answer before the next one.
  static gboolean on_draw(GtkWidget*, cairo_t*, gpointer self) {
    static_cast<PageSight*>(self)->drew_ = true;
    return FALSE;
  }

  // GDK acknowledges what the compositor configured in the next frame, and
  // commits the window then even when nothing is drawn. KWin 6 configures a
  // window it parks on another desktop (as `suspended`, which GTK 3 drops)
  // and leaves that commit unanswered: it draws nothing more.
  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<PageSight*>(self)->configured_ = true;
    return FALSE;
  }

  static void on_after_paint(GdkFrameClock* clock, gpointer self) {
    auto* s = static_cast<PageSight*>(self);
    const bool drew = std::exchange(s->drew_, false);
    if (!std::exchange(s->configured_, false) && !drew) return;
    if (!s->owed_from_) s->owed_from_ = gdk_frame_clock_get_frame_counter(clock);
    s->sight_.frame_handed_over(Clock::now());
    // A frame that committed nothing (a configure GDK had no need to
    // acknowledge, a frame held back while a resize settles) shows itself
    // by the next frame starting at once.
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_BEFORE_PAINT);
    s->arm();
  }

  // GDK holds the next frame back until the compositor answers the last one
  // committed: a frame that starts says the debt is paid.
  static void on_before_paint(GdkFrameClock*, gpointer self) { static_cast<PageSight*>(self)->check(); }

  static gboolean on_timer(gpointer self) {
    auto* s = static_cast<PageSight*>(self);
    s->timer_ = 0;  // the source ends with this call
    s->check();
    return G_SOURCE_REMOVE;
  }

  // Whether the compositor has answered the frame handed over: a later
  // frame started, or the frame's timings are complete.
  bool answered() const {
    if (gdk_frame_clock_get_frame_counter(clock_) > *owed_from_) return true;
    GdkFrameTimings* timings = gdk_frame_clock_get_timings(clock_, *owed_from_);
    return !timings || gdk_frame_timings_get_complete(timings);
  }

  void check() {
    if (!owed_from_) return;
    if (answered()) {
      owed_from_.reset();
      sight_.frame_answered();
    } else {
      sight_.unanswered(Clock::now());
    }
    apply();
    arm();
  }

  void arm() {
    const auto at = sight_.check_at();
    if (!at || timer_) return;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*at - Clock::now());
    timer_ = g_timeout_add(guint(std::max<std::chrono::milliseconds::rep>(wait.count(), 0)), on_timer, this);
  }

  void apply() {
    const bool seen = sight_.seen();
    if (seen != bool(gtk_widget_get_visible(view_))) gtk_widget_set_visible(view_, seen);
    // Hiding the view took the keyboard from it: the page has it back, also
    // when something showed the view again before the window was seen (a
    // second launch's show of the whole window, ahead of the map).
    if (seen && !gtk_window_get_focus(window_)) gtk_widget_grab_focus(view_);
  }

  GtkWindow* window_;
  GtkWidget* view_;
  GdkFrameClock* clock_ = nullptr;
  // X11 only.
  Display* xdisplay_ = nullptr;
  Window xwindow_ = 0, xroot_ = 0;
  Atom wm_desktop_ = 0, current_desktop_ = 0;
  bool filtering_ = false;
  Sight sight_;
  bool drew_ = false;
  bool configured_ = false;          // a configure for GDK to acknowledge in the next frame
  std::optional<gint64> owed_from_;  // the first frame handed over and not yet answered
  guint timer_ = 0;
  std::vector<glib::Connection> connections_;
};

}  // namespace

void hide_page_out_of_sight(GtkWindow* window, WebKitWebView* view) {
  // The view is the window's child: it goes first, and the watch with it.
  g_object_set_data_full(G_OBJECT(view), "quinar-page-sight", new PageSight(window, view),
                         [](gpointer p) { delete static_cast<PageSight*>(p); });
}

}  // namespace quinar::web::visibility
