/*
 * Maps one key press to a browser action, by key value first and then by the exact modifiers held.
 * It keeps no state and performs nothing itself: on_key in window_keys.cpp carries out the result
 * and lets kNone travel on.
 */
#include "web_module/keys/browser_keys.h"

#include <gdk/gdkkeysyms.h>

namespace quinar::web::keys {

BrowserKey browser_key(const KeyPress& key) {
  if (key.meta) return BrowserKey::kNone;
  const bool plain = !key.ctrl && !key.shift && !key.alt;
  const bool alt_only = key.alt && !key.ctrl && !key.shift;
  const bool ctrl_only = key.ctrl && !key.shift && !key.alt;
  switch (key.keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return alt_only ? BrowserKey::kBack : BrowserKey::kNone;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return alt_only ? BrowserKey::kForward : BrowserKey::kNone;
    case GDK_KEY_Back:
      return plain ? BrowserKey::kBack : BrowserKey::kNone;
    case GDK_KEY_Forward:
      return plain ? BrowserKey::kForward : BrowserKey::kNone;
    // Both cases are listed because Caps Lock changes the key value without setting Shift: Ctrl+F
    // then arrives as GDK_KEY_F with shift false, and still gives kFind.
    case GDK_KEY_f:
    case GDK_KEY_F:
      return ctrl_only ? BrowserKey::kFind : BrowserKey::kNone;
    case GDK_KEY_F3:
      if (key.ctrl || key.alt) return BrowserKey::kNone;
      return key.shift ? BrowserKey::kFindPrevious : BrowserKey::kFindNext;
    case GDK_KEY_g:
    case GDK_KEY_G:
      if (!key.ctrl || key.alt) return BrowserKey::kNone;
      return key.shift ? BrowserKey::kFindPrevious : BrowserKey::kFindNext;
    case GDK_KEY_w:
    case GDK_KEY_W:
    case GDK_KEY_q:
    case GDK_KEY_Q:
      return ctrl_only ? BrowserKey::kCloseWindow : BrowserKey::kNone;
    default:
      return BrowserKey::kNone;
  }
}

}  // namespace quinar::web::keys
