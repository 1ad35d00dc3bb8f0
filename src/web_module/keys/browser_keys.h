// The keys of a browser's app window that the page may take for itself:
// the app acts on them only when the page has left them alone.
#pragma once

namespace quinar::web::keys {

enum class BrowserKey { kNone, kBack, kForward, kFind, kFindNext, kFindPrevious, kCloseWindow };

struct KeyPress {
  unsigned keyval;  // GDK's key value, as the layout produced it
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool meta = false;  // Meta or Super
};

// Alt+Left and Alt+Right, and the keyboard's Back and Forward keys: the
// history, as mouse buttons 8 and 9. Ctrl+F: the find bar. F3 and Ctrl+G
// (with Shift: backwards): the next match. Ctrl+W and Ctrl+Q: close the
// window. Any other modifier held makes it another key.
BrowserKey browser_key(const KeyPress& key);

}  // namespace quinar::web::keys
