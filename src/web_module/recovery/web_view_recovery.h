// Keeps the window's web view from being left blank or on WebKit's own error
// text: a dead web process loads its page again, and a failed load of the top
// frame shows the program's error view.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace quinar::web::recovery {

// site: the address to go back to; local_scheme: the program's own scheme,
// which serves the error view.
void install_recovery(WebKitWebView* view, std::string site, std::string local_scheme);

}  // namespace quinar::web::recovery
