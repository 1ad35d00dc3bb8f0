#include "web_module/view/page_title.h"

#include <string>

#include "config.h"
#include "shell/glib_ptr.h"
#include "web_module/view/page_script.h"
#include "web_module/view/window_title.h"

namespace quinar::web::view {

namespace {

constexpr char kDataKey[] = "quinar-page-title";

struct Follower {
  GtkWindow* window;  // outlives the view, its child
  std::string told;   // the page's title as the page script last told it
};

void show_title(WebKitWebView* view, const Follower& self) {
  const char* title = webkit_web_view_get_title(view);
  // No page title (between pages, after the web process ended): the product's
  // name, never an empty title bar.
  const std::string shown = window_title(whole_title(title ? title : "", self.told), kConfig.product_name());
  gtk_window_set_title(self.window, shown.c_str());
}

void on_title(WebKitWebView* view, GParamSpec*, gpointer self) { show_title(view, *static_cast<Follower*>(self)); }

// What the old document told is no title of the new one's.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<Follower*>(self)->told.clear();
}

void on_told(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
  auto* self = static_cast<Follower*>(g_object_get_data(G_OBJECT(view), kDataKey));
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!self || !value || !jsc_value_is_string(value)) return;
  // As bytes: the text itself would end at the NUL again.
  auto bytes = glib::adopt(jsc_value_to_string_as_bytes(value));
  gsize size = 0;
  const auto* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes.get(), &size)) : nullptr;
  self->told.assign(data ? data : "", data ? size : 0);
  show_title(WEBKIT_WEB_VIEW(view), *self);
}

}  // namespace

void follow_page_title(GtkWindow* window, WebKitWebView* view) {
  auto* self = new Follower{window, {}};
  g_object_set_data_full(G_OBJECT(view), kDataKey, self, [](gpointer p) { delete static_cast<Follower*>(p); });
  // The view owns the follower; the content manager's handler goes with the
  // view.
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title), self);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), self);
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  const std::string name(kTitleHandler);
  const std::string signal = "script-message-received::" + name;
  g_signal_connect_object(manager, signal.c_str(), G_CALLBACK(on_told), view, GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler_in_world(manager, name.c_str(), kWindowWorld);
  const std::string text(title_teller_script());
  auto script = glib::adopt(webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWindowWorld,
                                                             nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

}  // namespace quinar::web::view
