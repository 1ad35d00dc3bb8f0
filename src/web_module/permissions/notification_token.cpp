#include "web_module/permissions/notification_token.h"

#include <gio/gio.h>

#include <chrono>
#include <string>
#include <utility>

#include "shell/glib_ptr.h"

namespace quinar::web::permissions {

namespace {

constexpr char kDataKey[] = "quinar-notification-token";
// The token and the click it goes with arrive back to back; an older one
// belonged to a click reported to someone else.
constexpr auto kFreshFor = std::chrono::seconds(2);

struct Listener {
  glib::Ref<GCancellable> cancellable = glib::adopt(g_cancellable_new());
  glib::Ref<GDBusConnection> bus;
  guint subscription = 0;
  std::string token;
  std::chrono::steady_clock::time_point at;

  ~Listener() {
    g_cancellable_cancel(cancellable.get());
    if (subscription) g_dbus_connection_signal_unsubscribe(bus.get(), subscription);
  }
};

// The bus may still deliver a signal after the subscription ends: the
// handler finds the listener through the window, held weakly.
void on_token(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
              gpointer window_ref) {
  auto window = glib::adopt(G_OBJECT(g_weak_ref_get(static_cast<GWeakRef*>(window_ref))));
  if (!window) return;
  auto* self = static_cast<Listener*>(g_object_get_data(window.get(), kDataKey));
  if (!self || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
  const char* token = nullptr;
  g_variant_get(parameters, "(u&s)", nullptr, &token);
  self->token = token;
  self->at = std::chrono::steady_clock::now();
}

void on_bus(GObject*, GAsyncResult* result, gpointer window) {
  glib::Error error;
  auto bus = glib::adopt(g_bus_get_finish(result, error.out()));
  // Cancelled: the window is gone. No bus: no tokens.
  if (!bus) return;
  auto* self = static_cast<Listener*>(g_object_get_data(G_OBJECT(window), kDataKey));
  self->bus = std::move(bus);
  auto* window_ref = g_new0(GWeakRef, 1);
  g_weak_ref_init(window_ref, window);
  self->subscription = g_dbus_connection_signal_subscribe(
      self->bus.get(), "org.freedesktop.Notifications", "org.freedesktop.Notifications", "ActivationToken",
      "/org/freedesktop/Notifications", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_token, window_ref, [](gpointer ref) {
        g_weak_ref_clear(static_cast<GWeakRef*>(ref));
        g_free(ref);
      });
}

}  // namespace

void listen_for_notification_tokens(GtkWindow* window) {
  if (g_object_get_data(G_OBJECT(window), kDataKey)) return;
  // No usable bus (its address removed as stale, none in the runtime
  // folder): GLib would start a bus of its own with dbus-launch. No tokens.
  if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) {
    const std::string runtime_bus = std::string(g_get_user_runtime_dir()) + "/bus";
    if (!g_file_test(runtime_bus.c_str(), G_FILE_TEST_EXISTS)) return;
  }
  auto* self = new Listener;
  g_object_set_data_full(G_OBJECT(window), kDataKey, self, [](gpointer p) { delete static_cast<Listener*>(p); });
  // The connection is the one WebKit hears the click on, so the token comes
  // first. Asked for without blocking: a stale bus address must not stall
  // the window.
  g_bus_get(G_BUS_TYPE_SESSION, self->cancellable.get(), on_bus, window);
}

std::optional<std::string> take_notification_token(GtkWindow* window) {
  auto* self = static_cast<Listener*>(g_object_get_data(G_OBJECT(window), kDataKey));
  if (!self || self->token.empty()) return std::nullopt;
  std::string token = std::exchange(self->token, {});
  if (std::chrono::steady_clock::now() - self->at > kFreshFor) return std::nullopt;
  return token;
}

}  // namespace quinar::web::permissions
