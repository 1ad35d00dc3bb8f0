// Serves the embedded assets to a web view context under the program's own
// URI scheme.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace quinar::content {

// Registers the scheme on the context, marks it secure and display isolated,
// and refuses what other origins ask of it. allow_origin is
// the origin of the web view's first page.
void register_local_scheme(WebKitWebContext* context, std::string scheme, std::string allow_origin);

}  // namespace quinar::content
