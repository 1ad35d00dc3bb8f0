// The web view's permission requests, answered by the rules: the site's
// notification request through the bar and the settings file, everything
// else refused. Notifications go to the desktop's notification service;
// clicking one brings the window forward.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "web_module/permissions/settings_store.h"

namespace quinar::web::permissions {

// Before the first load. Returns the bar's widget (hidden) for the caller
// to place above the page.
GtkWidget* install_site_permissions(WebKitWebContext* context, WebKitWebView* view, GtkWindow* window,
                                    std::shared_ptr<SettingsStore> settings);

// The origin (scheme, host and port) of an address as WebKit writes it, or
// an empty text.
std::string origin_of_uri(const char* uri);

}  // namespace quinar::web::permissions
