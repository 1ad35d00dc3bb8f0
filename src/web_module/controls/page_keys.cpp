/*
 * Maps key values and wheel movement to zoom and print actions; the key mapping keeps no state,
 * while the wheel keeps a running total between calls.
 */
#include "web_module/controls/page_keys.h"

#include <gdk/gdkkeysyms.h>

namespace quinar::web::controls {

PageKey page_key(const KeyPress& key) {
  if (!key.ctrl || key.alt || key.meta) return PageKey::kNone;
  switch (key.keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      return PageKey::kZoomIn;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      return PageKey::kZoomOut;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
    case GDK_KEY_KP_Insert:  // keypad 0 with Num Lock off
      return PageKey::kZoomReset;
    case GDK_KEY_p:
    case GDK_KEY_P:
      return PageKey::kPrint;
    default:
      return PageKey::kNone;
  }
}

PageKey WheelZoom::scroll(double dy) {
  // A change of direction starts afresh.
  if ((dy < 0) != (pending_ < 0)) pending_ = 0;
  pending_ += dy;
  // Three deltas of -0.4 add up to -1.2, so the third zooms in. The surplus is dropped, and one
  // call gives at most one step.
  if (pending_ <= -1) {
    pending_ = 0;
    return PageKey::kZoomIn;
  }
  if (pending_ >= 1) {
    pending_ = 0;
    return PageKey::kZoomOut;
  }
  return PageKey::kNone;
}

}  // namespace quinar::web::controls
