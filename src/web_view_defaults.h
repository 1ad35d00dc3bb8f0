// What the shell sets up on every web view it makes: settings, input method,
// and the back and forward mouse buttons handed to the page.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace quinar {

void apply_web_view_defaults(WebKitWebView* view);

// The script that a press or release of mouse button 8 (back) or 9
// (forward) runs in the page. x and y are in widget pixels.
std::string history_button_script(bool press, unsigned gdk_button, double x, double y, double zoom, int detail,
                                  bool ctrl, bool meta, bool shift, bool alt);

}  // namespace quinar
