// What the shell sets up on every web view it makes: settings, input method,
// and the back and forward mouse buttons handed to the page.
#pragma once

#include <webkit2/webkit2.h>

namespace quinar::web::view {

void apply_web_view_defaults(WebKitWebView* view);

}  // namespace quinar::web::view
