/*
 * Decides how a page's dialogs behave without touching a widget: their words, when a row may be
 * stopped, and which keys still act. Each opening() relies on the time the last answered() left
 * behind.
 */
#include "web_module/dialogs/dialog_rules.h"

namespace quinar::web::dialogs {

DialogWords dialog_words(DialogKind kind) {
  switch (kind) {
    case DialogKind::kAlert:
      return {.heading = "", .cancel = "", .accept = "_Aceptar", .keyboard_on_accept = true};
    case DialogKind::kConfirm:
    case DialogKind::kPrompt:
      return {.heading = "", .cancel = "_Cancelar", .accept = "_Aceptar", .keyboard_on_accept = true};
    case DialogKind::kLeavePage:
      // Leaving loses what the page has not saved: the keyboard is on staying.
      return {.heading = "¿Está seguro de que quiere abandonar esta página?",
              .cancel = "_Permanecer en la página",
              .accept = "_Abandonar la página",
              .keyboard_on_accept = false};
  }
  return {};
}

DialogRow::Show DialogRow::opening(Clock::time_point now) {
  if (stopped_) return Show::kAnswerAtOnce;
  // Answered at 10 s, a dialog opened at 12 s continues the row; one opened at 13 s starts again
  // at 1, as the gap must be under 3 s.
  const bool follows = last_answer_ && now - *last_answer_ < kGap;
  in_row_ = follows ? in_row_ + 1 : 1;
  return in_row_ > kPlainInARow ? Show::kWithStopOffer : Show::kPlain;
}

void DialogRow::answered(Clock::time_point now, bool stop) {
  last_answer_ = now;
  if (stop) stopped_ = true;
}

void DialogRow::new_page() { *this = DialogRow(); }

}  // namespace quinar::web::dialogs

#include <gdk/gdkkeysyms.h>

namespace quinar::web::dialogs {

DialogKey dialog_key(const keys::KeyPress& key) {
  // Comes before the modifier test, so a key browser_key() takes as close counts even with Alt or
  // Meta held.
  if (keys::browser_key(key) == keys::BrowserKey::kCloseWindow) return DialogKey::kClose;
  if (key.alt || key.meta) return DialogKey::kNone;
  switch (key.keyval) {
    case GDK_KEY_F5:
      return DialogKey::kReload;
    case GDK_KEY_r:
    case GDK_KEY_R:
      return key.ctrl && !key.shift ? DialogKey::kReload : DialogKey::kNone;
    default:
      return DialogKey::kNone;
  }
}

}  // namespace quinar::web::dialogs
