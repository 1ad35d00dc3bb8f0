// The activation token that a desktop's notification service sends with a
// click on a notification (its ActivationToken signal, just before
// ActionInvoked). On Wayland a window may take the focus only with a token
// that comes from the user's action, so the click hands it to the window.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace quinar::web::permissions {

// Listens on the session bus, when there is one, for as long as the window
// lives; once, however often it is called.
void listen_for_notification_tokens(GtkWindow* window);

// The token of the click being reported now, once; none when the service
// sent none (or the window does not listen).
std::optional<std::string> take_notification_token(GtkWindow* window);

}  // namespace quinar::web::permissions
