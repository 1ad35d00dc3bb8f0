/*
 * Prepares a web view and replaces the engine's handling of mouse buttons 8 and 9 with a script
 * that sends the page a DOM mouse event and, on release, moves through the history unless the page
 * cancels that event. The signal handler gathers position, zoom, modifiers and click count from
 * GDK; a separate function without GTK calls turns them into the script text. The click count
 * outlives each event in a state object that the view frees.
 */
#include "web_view_defaults.h"

#include <cstdio>

namespace quinar {

namespace {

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
  // A double click arrives as press, release, press, 2BUTTON_PRESS, release: the stored count goes
  // 1, 1, 2, so the two releases report 1 and 2.
  if (press) state->last_press_count = click_count(event->type);
  // GDK follows the second press of a double click with a synthetic one:
  // it only raises the count that the release reports.
  if (press && event->type != GDK_BUTTON_PRESS) return TRUE;
  auto* view = WEBKIT_WEB_VIEW(widget);
  const auto mods = event->state;
  const std::string script = history_button_script(
      press, event->button, event->x, event->y, webkit_web_view_get_zoom_level(view),
      press ? 1 : state->last_press_count,
      mods & GDK_CONTROL_MASK, mods & GDK_META_MASK, mods & GDK_SHIFT_MASK, mods & GDK_MOD1_MASK);
  webkit_web_view_evaluate_javascript(view, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  return TRUE;  // WebKit never sees these buttons
}

}  // namespace

std::string history_button_script(bool press, unsigned gdk_button, double x, double y, double zoom, int detail,
                                  bool ctrl, bool meta, bool shift, bool alt) {
  // The DOM numbers these buttons 3 and 4. Anything but 8 becomes 4 here, so the caller lets only
  // 8 and 9 through.
  const int button = gdk_button == 8 ? 3 : 4;
  const char* step = button == 3 ? "history.back()" : "history.forward()";
  // Widget pixels are divided by the zoom to get CSS pixels: 300 at zoom 1.5 gives 200. A zoom of
  // 0 or less would break the division, so it counts as 1.
  if (zoom <= 0) zoom = 1;
  char text[1024];
  // dispatchEvent returns false when a listener calls preventDefault, and that stops the history
  // step. A press puts a literal false into the same condition, so it never navigates.
  std::snprintf(text, sizeof text,
                "(() => { const x = %.17g, y = %.17g;"
                " const target = document.elementFromPoint(x, y) || document.documentElement;"
                " const event = new MouseEvent(\"%s\", { bubbles: true, cancelable: true, composed: true,"
                " button: %d, clientX: x, clientY: y, detail: %d,"
                " ctrlKey: %s, metaKey: %s, shiftKey: %s, altKey: %s });"
                " if (target.dispatchEvent(event) && %s) %s; })();",
                x / zoom, y / zoom, press ? "mousedown" : "mouseup", button, detail, ctrl ? "true" : "false",
                meta ? "true" : "false", shift ? "true" : "false", alt ? "true" : "false", press ? "false" : "true",
                step);
  return text;
}

void apply_web_view_defaults(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_enable_webaudio(settings, TRUE);
  webkit_settings_set_enable_page_cache(settings, TRUE);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);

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

}  // namespace quinar
