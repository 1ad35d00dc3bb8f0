// The browser keys the window answers itself, before the page sees them:
// zoom and print.
#pragma once

namespace quinar::web::controls {

enum class PageKey { kNone, kZoomIn, kZoomOut, kZoomReset, kPrint };

struct KeyPress {
  unsigned keyval;  // GDK's key value, as the layout produced it
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
};

// Ctrl with plus or equal (main row or keypad), minus, 0 or P; Shift may be
// held, since plus needs it on many layouts. Alt or Meta make it the
// page's key.
PageKey page_key(const KeyPress& key);

// A wheel turn with Ctrl held: up zooms in, down zooms out. Smooth scrolling
// adds up deltas until one notch's worth is reached.
class WheelZoom {
 public:
  // dy < 0 is up. Returns kZoomIn, kZoomOut or kNone.
  PageKey scroll(double dy);

 private:
  double pending_ = 0;
};

}  // namespace quinar::web::controls
