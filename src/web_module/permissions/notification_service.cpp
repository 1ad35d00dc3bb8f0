/*
 * Keeps a per-view record of the notification service's state on the session bus, so the question
 * of whether the desktop can notify is answered from memory without a bus call. Following a view
 * attaches the record, obtains the bus asynchronously and then watches the service's name. When
 * the name has no owner, the bus is asked what it can start, and that reply alone can turn the
 * answer to no. The page script's question and the program's own check read the same flag.
 */
#include "web_module/permissions/notification_service.h"

#include <string>

#include "shell/glib_ptr.h"
#include "web_module/view/page_script.h"

namespace quinar::web::permissions {

namespace {

constexpr char kDataKey[] = "quinar-notification-service";
constexpr char kService[] = "org.freedesktop.Notifications";

// Owned by the view and passed as a bare pointer to the bus callbacks. `absent` is never true
// while `owned` is.
struct Watch {
  glib::Ref<GCancellable> cancellable = glib::adopt(g_cancellable_new());
  guint watch_id = 0;
  bool owned = false;
  // Nothing owns the name and the bus said it cannot start anything for it.
  bool absent = false;

  Watch() = default;
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
  // The answers still on their way come back cancelled, and touch nothing.
  ~Watch() {
    g_cancellable_cancel(cancellable.get());
    // The id is still 0 if the view goes before the bus arrives, and GLib rejects 0.
    if (watch_id) g_bus_unwatch_name(watch_id);
  }
};

Watch* watch_of(WebKitWebView* view) { return static_cast<Watch*>(g_object_get_data(G_OBJECT(view), kDataKey)); }

void on_activatable(GObject* bus, GAsyncResult* result, gpointer data) {
  glib::Error error;
  auto reply = glib::adopt(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out()));
  // Must come before `data` is used: after a cancel it points to a deleted Watch.
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // the view is gone
  auto* self = static_cast<Watch*>(data);
  // The service may have appeared while the list was on its way. One started by hand need not be
  // in the list, and would be marked absent while running.
  if (!reply || self->owned) return;  // no answer: as if it could
  auto names = glib::adopt(g_variant_get_child_value(reply.get(), 0));
  // The array is ours; its strings are the reply's.
  glib::Unique<const char*> list(g_variant_get_strv(names.get(), nullptr));
  self->absent = !g_strv_contains(list.get(), kService);
}

void on_appeared(GDBusConnection*, const char*, const char*, gpointer data) {
  auto* self = static_cast<Watch*>(data);
  self->owned = true;
  self->absent = false;
}

// Also called when the watch starts and finds no owner. `absent` keeps its value until the list
// arrives, so a service that has just quit still counts as available.
void on_vanished(GDBusConnection* bus, const char*, gpointer data) {
  auto* self = static_cast<Watch*>(data);
  self->owned = false;
  if (!bus) return;  // the bus itself is gone: nothing more to learn
  g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1,
                         self->cancellable.get(), on_activatable, self);
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  glib::Error error;
  auto bus = glib::adopt(g_bus_get_finish(result, error.out()));
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // the view is gone
  if (!bus) return;  // the notifications' own delivery says so
  auto* self = static_cast<Watch*>(data);
  self->watch_id = g_bus_watch_name_on_connection(bus.get(), kService, G_BUS_NAME_WATCHER_FLAGS_NONE, on_appeared,
                                                  on_vanished, self, nullptr);
}

gboolean on_asked(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer view) {
  auto answer =
      glib::adopt(jsc_value_new_boolean(jsc_value_get_context(value), desktop_can_notify(WEBKIT_WEB_VIEW(view))));
  webkit_script_message_reply_return_value(reply, answer.get());
  return TRUE;
}

}  // namespace

void follow_notification_service(WebKitWebView* view) {
  auto* self = new Watch();
  // Attached before the bus is requested, so that the view's end cancels the request.
  g_object_set_data_full(G_OBJECT(view), kDataKey, self, [](gpointer p) { delete static_cast<Watch*>(p); });
  // Asked for without blocking: a stale bus address must not stall the
  // window.
  g_bus_get(G_BUS_TYPE_SESSION, self->cancellable.get(), on_bus, self);
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  const std::string name(view::kNotificationHandler);
  const std::string signal = "script-message-with-reply-received::" + name;
  // Connected before the handler is registered, so no message is missed.
  g_signal_connect_object(manager, signal.c_str(), G_CALLBACK(on_asked), view, GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, name.c_str(), view::kWindowWorld);
  const std::string text(view::notification_asker_script());
  // The script needs the same world as the handler above, or it could not see it.
  auto script = glib::adopt(webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                             view::kWindowWorld, nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

bool desktop_can_notify(WebKitWebView* view) {
  const Watch* self = watch_of(view);
  return !self || !self->absent;
}

}  // namespace quinar::web::permissions
