// The flag that a page of the site has loaded with this data, on disk: read
// once when the window is filled, written once when the site first loads.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "url/url.h"

namespace quinar::web::start {

// Whether the flag file is in the web data directory; false without one.
bool opened_before(const std::optional<std::string>& data_dir);

// Writes the flag file, off the UI thread, the first time a load of the view
// finishes on a page of the site. A failed write is not reported: the next
// start goes through the start page again.
void remember_when_site_loads(WebKitWebView* view, std::string data_dir, url::Url site);

}  // namespace quinar::web::start
