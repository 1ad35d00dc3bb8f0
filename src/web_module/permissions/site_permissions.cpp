#include "web_module/permissions/site_permissions.h"

#include <string>
#include <utility>

#include "config.h"
#include "shell/glib_ptr.h"
#include "web_module/permissions/desktop_notifications.h"
#include "web_module/permissions/notification_service.h"
#include "web_module/permissions/permission_bar.h"
#include "web_module/permissions/permission_rules.h"

namespace quinar::web::permissions {

namespace {

constexpr char kDataKey[] = "quinar-site-permissions";

struct SitePermissions {
  std::shared_ptr<SettingsStore> settings;
  PermissionBar* bar;  // owned by its widget, which the window holds
  GtkWindow* window;   // outlives the view, its child
};

// WebKit's request does not say which document asked. The top document must
// be the site's; a frame of another address never loads (the navigation
// policy hands it out) and WebKit itself refuses frames of opaque origins.
bool showing_site(WebKitWebView* view, const SettingsStore& settings) {
  return origin_of_uri(webkit_web_view_get_uri(view)) == settings.site_origin();
}

// WebKit answers the notification permission from this list before any page
// script runs.
void on_initialize_notifications(WebKitWebContext* context, gpointer view) {
  const auto* self = static_cast<SitePermissions*>(g_object_get_data(G_OBJECT(view), kDataKey));
  const auto decision = self->settings->get().notifications;
  if (decision == NotificationDecision::kNone) return;
  auto origin = glib::adopt(webkit_security_origin_new_for_uri(self->settings->site_origin().c_str()));
  glib::Unique<GList> list(g_list_prepend(nullptr, origin.get()));
  const bool allowed = decision == NotificationDecision::kAllowed;
  webkit_web_context_initialize_notification_permissions(context, allowed ? list.get() : nullptr,
                                                         allowed ? nullptr : list.get());
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  auto* self = static_cast<SitePermissions*>(data);
  const auto kind =
      WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) ? PermissionKind::kNotifications : PermissionKind::kOther;
  switch (decide_permission(kind, showing_site(view, *self->settings), self->settings->get().notifications)) {
    case PermissionAnswer::kAsk:
      self->bar->ask(request);
      break;
    case PermissionAnswer::kAllow:
      webkit_permission_request_allow(request);
      break;
    case PermissionAnswer::kDeny:
      webkit_permission_request_deny(request);
      break;
  }
  return TRUE;
}

gboolean on_query_permission(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer data) {
  auto* self = static_cast<SitePermissions*>(data);
  const char* name = webkit_permission_state_query_get_name(query);
  const auto kind = g_strcmp0(name, "notifications") == 0 ? PermissionKind::kNotifications : PermissionKind::kOther;
  WebKitSecurityOrigin* origin = webkit_permission_state_query_get_security_origin(query);
  glib::CharPtr text(origin ? webkit_security_origin_to_string(origin) : nullptr);
  const bool from_site = text && self->settings->site_origin() == text.get();
  WebKitPermissionState state = WEBKIT_PERMISSION_STATE_DENIED;
  switch (permission_state(kind, from_site, self->settings->get().notifications)) {
    case PermissionState::kPrompt:
      state = WEBKIT_PERMISSION_STATE_PROMPT;
      break;
    case PermissionState::kGranted:
      state = WEBKIT_PERMISSION_STATE_GRANTED;
      break;
    case PermissionState::kDenied:
      break;
  }
  webkit_permission_state_query_finish(query, state);
  return TRUE;
}

// Where the engine delivers them (inside a desktop sandbox): a click brings
// the window forward.
void on_notification_clicked(WebKitNotification*, gpointer window) {
  gtk_window_deiconify(GTK_WINDOW(window));
  gtk_widget_show(GTK_WIDGET(window));
  gtk_window_present(GTK_WINDOW(window));
}

gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer data) {
  auto* self = static_cast<SitePermissions*>(data);
  // Asked at the first notification, not at start-up.
  static const bool own_delivery = delivers_notifications();
  // Nothing on the desktop can show it: never "shown" (the engine's own
  // delivery fails as well); the page script tells the page "error".
  if (own_delivery && !desktop_can_notify(view)) return FALSE;
  if (own_delivery) {
    deliver_notification(self->window, notification);
    return TRUE;  // shown: the page hears so
  }
  // The handler goes with whichever of the two is finalised first.
  g_signal_connect_object(notification, "clicked", G_CALLBACK(on_notification_clicked), self->window, GConnectFlags(0));
  return FALSE;
}

}  // namespace

std::string origin_of_uri(const char* uri) {
  if (!uri || !*uri) return {};
  auto origin = glib::adopt(webkit_security_origin_new_for_uri(uri));
  if (!origin) return {};
  glib::CharPtr text(webkit_security_origin_to_string(origin.get()));
  return text ? std::string(text.get()) : std::string();
}

GtkWidget* install_site_permissions(WebKitWebContext* context, WebKitWebView* view, GtkWindow* window,
                                    std::shared_ptr<SettingsStore> settings) {
  // The engine's delivery (inside a desktop sandbox) names the program to
  // the notification service with this.
  g_set_application_name(std::string(kConfig.product_name()).c_str());
  PermissionBar* bar =
      PermissionBar::create([settings](NotificationDecision decision) { settings->set_notifications(decision); });
  auto* self = new SitePermissions{std::move(settings), bar, window};
  g_object_set_data_full(G_OBJECT(view), kDataKey, self, [](gpointer p) { delete static_cast<SitePermissions*>(p); });
  // The view owns the state of its handlers; the context's handler goes
  // with the view.
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), self);
  g_signal_connect(view, "query-permission-state", G_CALLBACK(on_query_permission), self);
  g_signal_connect(view, "show-notification", G_CALLBACK(on_show_notification), self);
  if (delivers_notifications()) follow_notification_service(view);
  g_signal_connect_object(context, "initialize-notification-permissions", G_CALLBACK(on_initialize_notifications), view,
                          GConnectFlags(0));

  return bar->widget();
}

}  // namespace quinar::web::permissions
