// Puts the navigation policy in front of a web view: its navigation
// decisions and its requests for new windows. A click on a link to a file
// the page made (blob:, data:) is a download instead, saved by the window.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "navigation/navigation.h"

namespace quinar::web::view {

// The view owns the policy from now on.
void install_navigation_policy(WebKitWebView* view, std::unique_ptr<NavigationPolicy> policy);

}  // namespace quinar::web::view
