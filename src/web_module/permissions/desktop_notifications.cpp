#include "web_module/permissions/desktop_notifications.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config.h"
#include "shell/glib_ptr.h"
#include "shell/launch_focus.h"

namespace quinar::web::permissions {

namespace {

constexpr char kDataKey[] = "quinar-desktop-notifications";
constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
// A click on the notification itself invokes this action; most services
// show no button for it.
constexpr char kDefaultAction[] = "default";
constexpr char kDefaultActionLabel[] = "Abrir";

struct Shown {
  glib::Ref<WebKitNotification> notification;
  std::string tag;
  guint32 id = 0;  // the service's number for it, once it has answered
  // Closed by the page: before the service answered, it is closed once it
  // does; after, a newer one of its tag may take its place first.
  bool page_closed = false;
};

struct Delivery {
  GtkWindow* window;
  glib::Ref<GCancellable> cancellable = glib::adopt(g_cancellable_new());
  glib::Ref<GDBusConnection> bus;
  bool no_bus = false;
  guint subscription = 0;
  guint withdraw_idle = 0;
  std::vector<Shown> shown;
  // The token the service sent for a click, by notification, until the
  // click itself arrives.
  std::map<guint32, std::string> tokens;

  explicit Delivery(GtkWindow* w) : window(w) {}
  ~Delivery() {
    g_cancellable_cancel(cancellable.get());
    if (subscription) g_dbus_connection_signal_unsubscribe(bus.get(), subscription);
    if (withdraw_idle) g_source_remove(withdraw_idle);
  }

  Shown* find(WebKitNotification* notification) {
    auto it =
        std::find_if(shown.begin(), shown.end(), [&](const Shown& s) { return s.notification.get() == notification; });
    return it == shown.end() ? nullptr : &*it;
  }
  Shown* find(guint32 id) {
    auto it = std::find_if(shown.begin(), shown.end(), [&](const Shown& s) { return id && s.id == id; });
    return it == shown.end() ? nullptr : &*it;
  }
  // Takes the entry out; its notification stays alive in the result.
  glib::Ref<WebKitNotification> forget(Shown* entry) {
    auto notification = std::move(entry->notification);
    shown.erase(shown.begin() + (entry - shown.data()));
    return notification;
  }
};

Delivery* delivery_of(GtkWindow* window) {
  return static_cast<Delivery*>(g_object_get_data(G_OBJECT(window), kDataKey));
}

// The window, if it still lives, from a weak reference handed to a callback.
glib::Ref<GtkWindow> window_from(GWeakRef* ref) { return glib::adopt(static_cast<GtkWindow*>(g_weak_ref_get(ref))); }

GWeakRef* new_weak_ref(GtkWindow* window) {
  auto* ref = g_new0(GWeakRef, 1);
  g_weak_ref_init(ref, window);
  return ref;
}

void free_weak_ref(gpointer ref) {
  g_weak_ref_clear(static_cast<GWeakRef*>(ref));
  g_free(ref);
}

const char* or_empty(const char* text) { return text ? text : ""; }

void log_failure(const char* what, const GError* error) {
  std::fprintf(stderr, "quinar: could not %s: %s\n", what, error ? error->message : "no answer");
}

void close_on_desktop(Delivery& self, guint32 id) {
  g_dbus_connection_call(self.bus.get(), kService, kPath, kService, "CloseNotification", g_variant_new("(u)", id),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

// As a second launch does: out of the dock, shown, and given the focus, with
// the click's activation token where the service sent one. Without one, on
// X11, with the time of now, just after the user's click: GNOME Shell sends
// no token, and mutter refuses a request with the window's last input time.
void bring_forward(GtkWindow* window, const std::string& token) {
  gtk_window_deiconify(window);
  gtk_widget_show(GTK_WIDGET(window));
  if (!token.empty()) {
    shell::present_for_launch(window, token.c_str(), GDK_CURRENT_TIME);
  } else {
    gtk_window_present_with_time(window, shell::x11_time_now(gtk_widget_get_display(GTK_WIDGET(window))));
  }
}

void on_service_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                       GVariant* parameters, gpointer window_ref) {
  auto window = window_from(static_cast<GWeakRef*>(window_ref));
  Delivery* self = window ? delivery_of(window.get()) : nullptr;
  if (!self) return;
  if (g_strcmp0(signal, "ActivationToken") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 id = 0;
    const char* token = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &token);
    if (self->find(id)) self->tokens[id] = token;
  } else if (g_strcmp0(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 id = 0;
    const char* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    Shown* entry = self->find(id);
    if (!entry || g_strcmp0(action, kDefaultAction) != 0) return;
    auto notification = entry->notification;
    auto token = self->tokens.extract(id);
    bring_forward(window.get(), token ? token.mapped() : std::string());
    webkit_notification_clicked(notification.get());  // the page hears the click
  } else if (g_strcmp0(signal, "NotificationClosed") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 id = 0;
    g_variant_get(parameters, "(uu)", &id, nullptr);
    self->tokens.erase(id);
    if (Shown* entry = self->find(id)) {
      // Forgotten first, so that the page's close is not sent back.
      auto notification = self->forget(entry);
      webkit_notification_close(notification.get());
    }
  }
}

// A Notify call on its way: the window it is for, held weakly.
struct Sending {
  GWeakRef window_ref;
  glib::Ref<WebKitNotification> notification;

  Sending(GtkWindow* window, WebKitNotification* n) : notification(glib::Ref<WebKitNotification>::ref(n)) {
    g_weak_ref_init(&window_ref, window);
  }
  Sending(const Sending&) = delete;
  Sending& operator=(const Sending&) = delete;
  ~Sending() { g_weak_ref_clear(&window_ref); }
};

void on_notified(GObject* bus, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Sending> sending(static_cast<Sending*>(data));
  glib::Error error;
  auto reply = glib::adopt(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out()));
  auto window = window_from(&sending->window_ref);
  Delivery* self = window ? delivery_of(window.get()) : nullptr;
  if (!self) return;
  Shown* entry = self->find(sending->notification.get());
  if (!reply) {
    log_failure("show a notification on the desktop", error.get());
    if (entry) self->forget(entry);
    return;
  }
  guint32 id = 0;
  g_variant_get(reply.get(), "(u)", &id);
  if (!entry || entry->page_closed) {
    if (entry) self->forget(entry);
    close_on_desktop(*self, id);
    return;
  }
  entry->id = id;
}

void send(Delivery& self, WebKitNotification* notification, const std::string& tag) {
  // One the page closed to make way for this one (the same tag) is
  // replaced in place rather than closed and shown again.
  guint32 replaces = 0;
  if (!tag.empty()) {
    auto old = std::find_if(self.shown.begin(), self.shown.end(),
                            [&](const Shown& s) { return s.page_closed && s.id && s.tag == tag; });
    if (old != self.shown.end()) {
      replaces = old->id;
      self.forget(&*old);
    }
  }

  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", kDefaultAction);
  g_variant_builder_add(&actions, "s", kDefaultActionLabel);
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // The service finds the program's name and icon through its desktop entry.
  const std::string identifier(kConfig.identifier());
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(identifier.c_str()));
  const std::string name(kConfig.product_name());
  auto* parameters = g_variant_new("(susssasa{sv}i)", name.c_str(), replaces, identifier.c_str(),
                                   or_empty(webkit_notification_get_title(notification)),
                                   or_empty(webkit_notification_get_body(notification)), &actions, &hints, -1);
  // No limit of our own: a service started on demand may take seconds.
  g_dbus_connection_call(self.bus.get(), kService, kPath, kService, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, G_MAXINT, self.cancellable.get(), on_notified,
                         new Sending(self.window, notification));
}

void on_bus(GObject*, GAsyncResult* result, gpointer window) {
  glib::Error error;
  auto bus = glib::adopt(g_bus_get_finish(result, error.out()));
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // the window is gone
  Delivery* self = delivery_of(GTK_WINDOW(window));
  if (!bus) {
    log_failure("reach the session bus for notifications", error.get());
    self->no_bus = true;
    self->shown.clear();
    return;
  }
  self->bus = std::move(bus);
  // Before anything is sent, so that no click can come unheard.
  self->subscription = g_dbus_connection_signal_subscribe(self->bus.get(), kService, kService, nullptr, kPath, nullptr,
                                                          G_DBUS_SIGNAL_FLAGS_NONE, on_service_signal,
                                                          new_weak_ref(GTK_WINDOW(window)), free_weak_ref);
  // Those the page closed while waiting go unsent.
  std::erase_if(self->shown, [](const Shown& s) { return s.page_closed; });
  std::vector<std::pair<glib::Ref<WebKitNotification>, std::string>> waiting;
  for (const Shown& s : self->shown) waiting.emplace_back(s.notification, s.tag);
  for (const auto& [notification, tag] : waiting) send(*self, notification.get(), tag);
}

gboolean on_withdraw_idle(gpointer data) {
  auto* self = static_cast<Delivery*>(data);
  self->withdraw_idle = 0;
  std::erase_if(self->shown, [self](const Shown& s) {
    if (s.page_closed && s.id) close_on_desktop(*self, s.id);
    return s.page_closed && s.id;
  });
  return G_SOURCE_REMOVE;
}

// The page closed it, navigated away, or showed another of its tag, which
// the engine closes first.
void on_page_closed(WebKitNotification* notification, gpointer window) {
  Delivery* self = delivery_of(GTK_WINDOW(window));
  Shown* entry = self ? self->find(notification) : nullptr;
  if (!entry) return;
  entry->page_closed = true;
  if (!entry->id) return;  // closed once the service answers
  if (entry->tag.empty()) {
    close_on_desktop(*self, entry->id);
    self->forget(entry);
  } else if (!self->withdraw_idle) {
    // Closed at once unless a newer one of the tag takes its place first.
    self->withdraw_idle = g_idle_add(on_withdraw_idle, self);
  }
}

}  // namespace

bool delivers_notifications() {
  if (g_file_test("/.flatpak-info", G_FILE_TEST_EXISTS) || g_getenv("SNAP")) return false;
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS")) return true;
  const std::string runtime_bus = std::string(g_get_user_runtime_dir()) + "/bus";
  return g_file_test(runtime_bus.c_str(), G_FILE_TEST_EXISTS);
}

void deliver_notification(GtkWindow* window, WebKitNotification* notification) {
  Delivery* self = delivery_of(window);
  if (!self) {
    self = new Delivery(window);
    g_object_set_data_full(G_OBJECT(window), kDataKey, self, [](gpointer p) { delete static_cast<Delivery*>(p); });
    // Asked for without blocking: a stale bus address must not stall the
    // window.
    g_bus_get(G_BUS_TYPE_SESSION, self->cancellable.get(), on_bus, window);
  }
  if (self->no_bus || self->find(notification)) return;  // already on the desktop
  const char* tag_text = webkit_notification_get_tag(notification);
  const std::string tag = tag_text ? tag_text : "";
  self->shown.push_back({glib::Ref<WebKitNotification>::ref(notification), tag, 0});
  g_signal_connect_object(notification, "closed", G_CALLBACK(on_page_closed), window, GConnectFlags(0));
  if (self->bus) send(*self, notification, tag);
}

}  // namespace quinar::web::permissions
