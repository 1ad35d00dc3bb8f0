// Whether the desktop can show notifications: a program owns the
// notification service's name (org.freedesktop.Notifications) on the
// session bus, or the bus can start one. Followed on the bus from before the
// first page, so that each notification is decided at once. The engine
// gives a page no failure when a notification cannot be shown: the page
// script asks here, and tells the page "error" in place of "show".
#pragma once

#include <webkit2/webkit2.h>

namespace quinar::web::permissions {

// Follows the service for the view and answers the page script's question
// through its message handler on the view's content manager. Before the
// first load; all of it goes with the view.
void follow_notification_service(WebKitWebView* view);

// False only once the bus has said that nothing owns the service's name and
// nothing can start it; true while it has not said (or is not followed).
bool desktop_can_notify(WebKitWebView* view);

}  // namespace quinar::web::permissions
