// The site's notifications, delivered to the desktop's notification service
// (org.freedesktop.Notifications) by the program itself rather than by the
// web engine. The engine's own delivery asks the service for its
// capabilities once, blocking, with a 20 ms limit, and on a later answer (a
// service started on demand, a busy moment) drops every notification of the
// session without a word. Here nothing waits on the service: each
// notification is sent as soon as the bus is there, however slowly it
// answers. A click on one (the service's default action) brings the window
// forward, with the activation token the service sent for that click, and
// the page hears it; a notification closed on either side is closed on the
// other; one that replaces another of the same tag takes its place.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quinar::web::permissions {

// Whether the program delivers the notifications of this session itself:
// not without a session bus (GLib would start a bus of its own), nor inside
// a Flatpak or Snap sandbox, where the engine goes through the desktop
// portal and has no such limit.
bool delivers_notifications();

// Sends the notification to the desktop for the window's page. The window
// keeps the connection to the service for as long as it lives.
void deliver_notification(GtkWindow* window, WebKitNotification* notification);

}  // namespace quinar::web::permissions
