// Owners for WebKit's boxed (non-GObject) types that this module makes.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

namespace quinar::web {

struct SecurityOriginDeleter {
  void operator()(WebKitSecurityOrigin* p) const { webkit_security_origin_unref(p); }
};
using SecurityOriginPtr = std::unique_ptr<WebKitSecurityOrigin, SecurityOriginDeleter>;

struct ListDeleter {
  void operator()(GList* p) const { g_list_free(p); }
};
// A list that does not own its elements.
using ListPtr = std::unique_ptr<GList, ListDeleter>;

}  // namespace quinar::web
