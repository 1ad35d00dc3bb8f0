/*
 * Sets a fixed list of WebKit features on a view and takes mouse buttons 8 and 9 away from the
 * engine, running a script in the page in their place. Presses and releases share one handler, and
 * a small state owned by the view carries the click count from one to the other, since a GDK
 * release event has no count of its own. Other buttons pass through untouched.
 */
#include "web_module/view/web_view_defaults.h"

#include "web_module/view/history_buttons.h"

namespace quinar::web::view {

namespace {

// The count starts at 1, so a release that arrives with no press before it reports a single click.
struct ButtonState {
  int last_press_count = 1;
};

int click_count(GdkEventType type) {
  if (type == GDK_2BUTTON_PRESS) return 2;
  if (type == GDK_3BUTTON_PRESS) return 3;
  return 1;
}

gboolean on_button(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  if (event->button != 8 && event->button != 9) return FALSE;
  auto* state = static_cast<ButtonState*>(data);
  const bool press = event->type != GDK_BUTTON_RELEASE;
  // Stored before the synthetic press is dropped below, or a double click would end with detail 1
  // instead of 2 on its release.
  if (press) state->last_press_count = click_count(event->type);
  // GDK follows the second press of a double click with a synthetic one:
  // it only raises the count that the release reports.
  if (press && event->type != GDK_BUTTON_PRESS) return TRUE;
  auto* view = WEBKIT_WEB_VIEW(widget);
  const auto mods = event->state;
  const std::string script = history_button_script({
      .press = press,
      .gdk_button = event->button,
      .x = event->x,
      .y = event->y,
      .zoom = webkit_web_view_get_zoom_level(view),
      .detail = press ? 1 : state->last_press_count,
      .ctrl = (mods & GDK_CONTROL_MASK) != 0,
      .meta = (mods & GDK_META_MASK) != 0,
      .shift = (mods & GDK_SHIFT_MASK) != 0,
      .alt = (mods & GDK_MOD1_MASK) != 0,
  });
  webkit_web_view_evaluate_javascript(view, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
  return TRUE;  // WebKit never sees these buttons
}

}  // namespace

void apply_web_view_defaults(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_enable_webaudio(settings, TRUE);
  webkit_settings_set_enable_page_cache(settings, TRUE);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);

  // With preedit off, the page is not given the text still being composed; the context can be
  // null, hence the test.
  if (WebKitInputMethodContext* im = webkit_web_view_get_input_method_context(view)) {
    webkit_input_method_context_set_enable_preedit(im, FALSE);
  }

  auto* state = new ButtonState();
  g_object_set_data_full(G_OBJECT(view), "quinar-history-buttons", state,
                         [](gpointer p) { delete static_cast<ButtonState*>(p); });
  // The handlers live as long as the view, which also owns their state.
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button), state);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button), state);
}

}  // namespace quinar::web::view
