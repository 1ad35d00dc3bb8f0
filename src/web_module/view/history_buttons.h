// Mouse buttons 8 (back) and 9 (forward): WebKit never sees them; the page
// gets a mouse event for each press and release, and a release that the page
// does not cancel steps through the history.
#pragma once

#include <string>

namespace quinar::web::view {

struct HistoryButtonEvent {
  bool press = true;
  unsigned gdk_button = 8;  // 8 or 9
  double x = 0;             // widget pixels
  double y = 0;
  double zoom = 1;  // the view's zoom level; the page's coordinates are CSS pixels
  int detail = 1;   // the click count
  bool ctrl = false;
  bool meta = false;
  bool shift = false;
  bool alt = false;
};

// The script that the event runs in the page.
std::string history_button_script(const HistoryButtonEvent& event);

}  // namespace quinar::web::view
