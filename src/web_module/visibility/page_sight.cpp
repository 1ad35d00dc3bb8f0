#include "web_module/visibility/page_sight.h"

#include <gdk/gdkwayland.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "shell/glib_ptr.h"
#include "web_module/visibility/sight.h"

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
    // X11 says all there is to say with map and unmap. On X11 a frame's
    // answer comes only from a compositing window manager, so an
    // unanswered frame means nothing there.
    if (!GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)))) return;
    clock_ = gtk_widget_get_frame_clock(GTK_WIDGET(window));
    if (!clock_) return;
    connect(window, "draw", G_CALLBACK(on_draw));
    connect(clock_, "before-paint", G_CALLBACK(on_before_paint));
    connect(clock_, "after-paint", G_CALLBACK(on_after_paint));
  }
  PageSight(const PageSight&) = delete;
  PageSight& operator=(const PageSight&) = delete;
  ~PageSight() {
    if (timer_) g_source_remove(timer_);
  }

 private:
  void connect(gpointer instance, const char* signal, GCallback handler) {
    connections_.emplace_back(instance, g_signal_connect(instance, signal, handler, this));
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

  static void on_after_paint(GdkFrameClock* clock, gpointer self) {
    auto* s = static_cast<PageSight*>(self);
    if (!std::exchange(s->drew_, false)) return;
    if (!s->owed_from_) s->owed_from_ = gdk_frame_clock_get_frame_counter(clock);
    s->sight_.frame_handed_over(Clock::now());
    s->arm();
  }

  // A frame starts once GDK has its answer to the last one handed over;
  // whether the compositor answered is in the frames' timings.
  static void on_before_paint(GdkFrameClock*, gpointer self) { static_cast<PageSight*>(self)->check(); }

  static gboolean on_timer(gpointer self) {
    auto* s = static_cast<PageSight*>(self);
    s->timer_ = 0;  // the source ends with this call
    s->check();
    return G_SOURCE_REMOVE;
  }

  // Whether the compositor has answered any frame handed over since it
  // last answered. A frame that drew but was never handed over (GDK holds
  // frames back while a resize is settled) gets no answer; a later one does.
  bool answered() const {
    const gint64 now = gdk_frame_clock_get_frame_counter(clock_);
    for (gint64 frame = *owed_from_; frame <= now; ++frame) {
      GdkFrameTimings* timings = gdk_frame_clock_get_timings(clock_, frame);
      // Gone from the clock's short history: many frames ran since, so the
      // compositor was answering them.
      if (!timings || gdk_frame_timings_get_complete(timings)) return true;
    }
    return false;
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
  Sight sight_;
  bool drew_ = false;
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
