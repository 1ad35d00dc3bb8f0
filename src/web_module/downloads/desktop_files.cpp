/*
 * Hands saved files to the desktop through GIO without blocking the interface. Opening is a single
 * launch by URI, while showing a file is a chain: get the session bus, call the file manager, and
 * open the folder if either step fails. One heap-allocated request travels along that chain, and
 * each callback takes it over. The check in may_open is separate: open_file does not repeat it, so
 * callers decide first.
 */
#include "web_module/downloads/desktop_files.h"

#include <gio/gio.h>

#include <memory>

#include "shell/glib_ptr.h"
#include "web_module/downloads/viewer_files.h"

namespace quinar::web::downloads {

namespace {

// When this runs out the call fails, and on_shown opens the folder instead.
constexpr int kShowItemsTimeoutMs = 10000;

void launch_default(GtkWidget* widget, const std::string& uri) {
  auto context = glib::adopt(G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(gtk_widget_get_display(widget))));
  g_app_info_launch_default_for_uri_async(uri.c_str(), context.get(), nullptr, nullptr, nullptr);
}

// Empty when the path has no URI form, as with a relative path; callers test for that.
std::string file_uri(const std::string& path) {
  glib::CharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return uri ? uri.get() : std::string();
}

// What the call needs after the bar may be gone: the folder to open when no
// file manager answers, and the display to open it on.
struct ShowRequest {
  std::string file;
  std::string folder;
  glib::Ref<GAppLaunchContext> context;
};

void open_folder(const ShowRequest& request) {
  g_app_info_launch_default_for_uri_async(request.folder.c_str(), request.context.get(), nullptr, nullptr, nullptr);
}

void on_shown(GObject* bus, GAsyncResult* result, gpointer data) {
  // Takes ownership back from the call, so the request is freed on either outcome.
  const std::unique_ptr<ShowRequest> request(static_cast<ShowRequest*>(data));
  glib::Error error;
  auto reply = glib::adopt(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out()));
  if (!reply) open_folder(*request);
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ShowRequest> request(static_cast<ShowRequest*>(data));
  glib::Error error;
  auto bus = glib::adopt(g_bus_get_finish(result, error.out()));
  if (!bus) {
    open_folder(*request);
    return;
  }
  const char* items[] = {request->file.c_str(), nullptr};
  // "^as" copies the null-terminated array, and the call consumes the floating variant, so neither
  // needs freeing here.
  GVariant* parameters = g_variant_new("(^ass)", items, "");
  // Starting the file manager where the bus can is what the call is for.
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", parameters, nullptr, G_DBUS_CALL_FLAGS_NONE,
                         kShowItemsTimeoutMs, nullptr, on_shown, request.release());
}

}  // namespace

bool may_open(const std::string& path) {
  auto file = glib::adopt(g_file_new_for_path(path.c_str()));
  // The same content type that picks the default application when opened.
  auto info = glib::adopt(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                            G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr));
  const char* type = info ? g_file_info_get_content_type(info.get()) : nullptr;
  // A file that cannot be queried is not opened. A symbolic link is judged as a link, not by its
  // target.
  if (!type) return false;
  glib::CharPtr mime(g_content_type_get_mime_type(type));
  glib::CharPtr name(g_path_get_basename(path.c_str()));
  return mime && opens_in_a_viewer(name.get(), mime.get());
}

void open_file(GtkWidget* widget, const std::string& path) {
  const std::string uri = file_uri(path);
  if (!uri.empty()) launch_default(widget, uri);
}

void show_in_folder(GtkWidget* widget, const std::string& path) {
  glib::CharPtr folder(g_path_get_dirname(path.c_str()));
  auto request = std::make_unique<ShowRequest>(ShowRequest{file_uri(path), file_uri(folder.get()), {}});
  if (request->file.empty() || request->folder.empty()) return;
  // Taken now, while the widget is sure to exist; the callbacks never touch it.
  request->context =
      glib::adopt(G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(gtk_widget_get_display(widget))));
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, request.release());
}

}  // namespace quinar::web::downloads
