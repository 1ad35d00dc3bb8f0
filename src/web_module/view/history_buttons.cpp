/*
 * Turns one press or release of a side button into a script that dispatches the matching DOM mouse
 * event under the pointer.
 */
#include "web_module/view/history_buttons.h"

#include <cstdio>

namespace quinar::web::view {

std::string history_button_script(const HistoryButtonEvent& e) {
  // The DOM numbers back 3 and forward 4; any value but 8 counts as forward.
  const int button = e.gdk_button == 8 ? 3 : 4;
  const char* step = button == 3 ? "history.back()" : "history.forward()";
  // Zero or negative zoom counts as 1, since it divides below: at zoom 2, widget x 300 becomes
  // clientX 150.
  const double zoom = e.zoom > 0 ? e.zoom : 1;
  char text[1024];
  // dispatchEvent returns false once a listener cancels; the literal "false" written for a press
  // leaves the step to the release.
  std::snprintf(text, sizeof text,
                "(() => { const x = %.17g, y = %.17g;"
                " const target = document.elementFromPoint(x, y) || document.documentElement;"
                " const event = new MouseEvent(\"%s\", { bubbles: true, cancelable: true, composed: true,"
                " button: %d, clientX: x, clientY: y, detail: %d,"
                " ctrlKey: %s, metaKey: %s, shiftKey: %s, altKey: %s });"
                " if (target.dispatchEvent(event) && %s) %s; })();",
                e.x / zoom, e.y / zoom, e.press ? "mousedown" : "mouseup", button, e.detail, e.ctrl ? "true" : "false",
                e.meta ? "true" : "false", e.shift ? "true" : "false", e.alt ? "true" : "false",
                e.press ? "false" : "true", step);
  return text;
}

}  // namespace quinar::web::view
