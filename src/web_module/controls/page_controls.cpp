/*
 * Turns Ctrl keys caught on the window and Ctrl with the wheel on the view into zoom and print
 * commands. Both routes end in apply(), which steps the view's current level and saves the result
 * through the settings store. The state they share hangs on the view as object data, so it is
 * attached before either handler is connected.
 */
#include "web_module/controls/page_controls.h"

#include <utility>

#include "web_module/controls/page_keys.h"
#include "web_module/controls/page_printing.h"
#include "web_module/controls/zoom.h"

namespace quinar::web::controls {

namespace {

constexpr char kDataKey[] = "quinar-page-controls";

struct PageControls {
  std::shared_ptr<permissions::SettingsStore> settings;
  // Kept between events, because smooth scrolling sends parts of a notch that have to add up.
  WheelZoom wheel;
};

// Needs install_page_controls() to have run on this view: the callers use the result without a
// null check.
PageControls* controls_of(WebKitWebView* view) {
  return static_cast<PageControls*>(g_object_get_data(G_OBJECT(view), kDataKey));
}

void set_zoom(WebKitWebView* view, PageControls& controls, double level) {
  webkit_web_view_set_zoom_level(view, level);
  controls.settings->set_zoom(level);
}

// Steps from the level the view has now, not from the saved one: at 1.0 kZoomIn sets 1.1, and at
// 3.0 it stays there. False only when there was nothing to do.
bool apply(WebKitWebView* view, PageControls& controls, PageKey key) {
  const double level = webkit_web_view_get_zoom_level(view);
  switch (key) {
    case PageKey::kZoomIn:
      set_zoom(view, controls, zoom_in(level));
      return true;
    case PageKey::kZoomOut:
      set_zoom(view, controls, zoom_out(level));
      return true;
    case PageKey::kZoomReset:
      set_zoom(view, controls, kDefaultZoom);
      return true;
    case PageKey::kPrint:
      print_page(view);
      return true;
    case PageKey::kNone:
      break;
  }
  return false;
}

// On the window, ahead of its focus widget: the keys work whatever holds
// the focus, and the page never sees them.
gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer view) {
  const auto mods = event->state;
  const PageKey key = page_key({.keyval = event->keyval,
                                .ctrl = (mods & GDK_CONTROL_MASK) != 0,
                                .alt = (mods & GDK_MOD1_MASK) != 0,
                                .meta = (mods & (GDK_META_MASK | GDK_SUPER_MASK)) != 0});
  // FALSE lets the key go on to the focus widget, and so to the page.
  if (key == PageKey::kNone) return FALSE;
  auto* web_view = WEBKIT_WEB_VIEW(view);
  return apply(web_view, *controls_of(web_view), key);
}

gboolean on_scroll(GtkWidget* widget, GdkEventScroll* event, gpointer) {
  if (!(event->state & GDK_CONTROL_MASK)) return FALSE;
  auto* view = WEBKIT_WEB_VIEW(widget);
  PageControls& controls = *controls_of(view);
  PageKey key = PageKey::kNone;
  switch (event->direction) {
    case GDK_SCROLL_UP:
      key = PageKey::kZoomIn;
      break;
    case GDK_SCROLL_DOWN:
      key = PageKey::kZoomOut;
      break;
    case GDK_SCROLL_SMOOTH:
      // kNone until the deltas make a notch; the event is still taken below.
      key = controls.wheel.scroll(event->delta_y);
      break;
    default:
      return FALSE;  // sideways: the page's
  }
  apply(view, controls, key);
  return TRUE;  // Ctrl with the wheel never scrolls the page
}

}  // namespace

void install_page_controls(GtkWindow* window, WebKitWebView* view,
                           std::shared_ptr<permissions::SettingsStore> settings) {
  // Read before the next line moves the pointer away.
  webkit_web_view_set_zoom_level(view, settings->get().zoom);
  auto* controls = new PageControls{std::move(settings), {}};
  g_object_set_data_full(G_OBJECT(view), kDataKey, controls, [](gpointer p) { delete static_cast<PageControls*>(p); });
  // Tied to the view: the handler on the window goes when the view does.
  g_signal_connect_object(window, "key-press-event", G_CALLBACK(on_key), view, GConnectFlags(0));
  g_signal_connect(view, "scroll-event", G_CALLBACK(on_scroll), nullptr);
  install_printing(window, view);
}

}  // namespace quinar::web::controls
