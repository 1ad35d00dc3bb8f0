#include "web_module/start/opened_flag.h"

#include <utility>

#include "shell/glib_ptr.h"
#include "web_module/start/first_page.h"

namespace quinar::web::start {

namespace {

constexpr char kDataKey[] = "quinar-opened-flag";
constexpr char kFlagText[] = "1\n";

struct Watch {
  std::string path;
  url::Url site;
  bool written = false;
};

std::string flag_path(const std::string& data_dir) { return data_dir + "/" + kOpenedFlagFile; }

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  if (event != WEBKIT_LOAD_FINISHED || watch->written) return;
  // After a failed load the view reports the page it kept, not the failed one.
  const char* address = webkit_web_view_get_uri(view);
  WebKitWebResource* page = webkit_web_view_get_main_resource(view);
  WebKitURIResponse* response = page ? webkit_web_resource_get_response(page) : nullptr;
  const unsigned status = response ? webkit_uri_response_get_status_code(response) : 0;
  if (!address || !shows_site_page(watch->site, address, status)) return;
  watch->written = true;
  auto file = glib::adopt(g_file_new_for_path(watch->path.c_str()));
  // GIO's own thread writes it; the static text outlives the write.
  g_file_replace_contents_async(
      file.get(), kFlagText, sizeof kFlagText - 1, nullptr, FALSE, G_FILE_CREATE_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        glib::Error ignored;
        g_file_replace_contents_finish(G_FILE(source), result, nullptr, ignored.out());
      },
      nullptr);
}

}  // namespace

bool opened_before(const std::optional<std::string>& data_dir) {
  return data_dir && g_file_test(flag_path(*data_dir).c_str(), G_FILE_TEST_EXISTS);
}

void remember_when_site_loads(WebKitWebView* view, std::string data_dir, url::Url site) {
  auto* watch = new Watch{flag_path(data_dir), std::move(site)};
  g_object_set_data_full(G_OBJECT(view), kDataKey, watch, [](gpointer p) { delete static_cast<Watch*>(p); });
  // The handler lives as long as the view that owns the watch.
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), watch);
}

}  // namespace quinar::web::start
