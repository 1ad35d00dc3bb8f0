#include "web_module/view/main_window.h"

#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstring>

#include "config.h"
#include "content/local_scheme.h"
#include "content/scheme_handler.h"
#include "navigation/desktop_opener.h"
#include "navigation/navigation.h"
#include "session/webkit_path.h"
#include "session/xdg.h"
#include "shell/glib_ptr.h"
#include "url/url.h"
#include "web_module/controls/page_controls.h"
#include "web_module/controls/page_fullscreen.h"
#include "web_module/dialogs/context_menu.h"
#include "web_module/dialogs/page_close.h"
#include "web_module/dialogs/script_dialogs.h"
#include "web_module/downloads/downloads.h"
#include "web_module/find/find_bar.h"
#include "web_module/keys/window_keys.h"
#include "web_module/permissions/settings_store.h"
#include "web_module/permissions/site_permissions.h"
#include "web_module/recovery/web_view_recovery.h"
#include "web_module/sandbox/display_socket.h"
#include "web_module/sandbox/gate.h"
#include "web_module/sandbox/inherited_files.h"
#include "web_module/start/first_page.h"
#include "web_module/start/opened_flag.h"
#include "web_module/start/start_view.h"
#include "web_module/view/page_focus.h"
#include "web_module/view/page_language.h"
#include "web_module/view/page_script.h"
#include "web_module/view/page_title.h"
#include "web_module/view/web_view_defaults.h"
#include "web_module/view/web_view_policy.h"
#include "web_module/visibility/page_sight.h"

namespace quinar::web::view {

namespace {

constexpr GdkRGBA kBackground = {0x0d / 255.0, 0x11 / 255.0, 0x17 / 255.0, 1.0};

// The browsing context on the web data directory, persistent between runs.
Result<glib::Ref<WebKitWebContext>> make_context(const std::optional<std::string>& dir) {
  glib::Ref<WebKitWebsiteDataManager> manager;
  if (dir) {
    if (g_mkdir_with_parents(dir->c_str(), 0777) != 0) {
      return Result<glib::Ref<WebKitWebContext>>::failure("cannot create the web data directory " + *dir + ": " +
                                                          std::strerror(errno));
    }
    const std::string text = webkit_path(*dir).value_or(*dir);
    manager = glib::adopt(
        WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", text.c_str(),
                                                 "base-cache-directory", text.c_str(), nullptr)));
  } else if (!webkit_path(g_get_user_data_dir()) || !webkit_path(g_get_user_cache_dir())) {
    // WebKit's own default location is under these; it could not use them
    // and would write into the current folder. Keep nothing instead.
    manager = glib::adopt(webkit_website_data_manager_new_ephemeral());
  } else {
    // No data home at all: WebKit's own default location.
    manager = glib::adopt(webkit_website_data_manager_new(nullptr));
  }
  auto context = glib::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
  if (dir) {
    const std::string cookies = webkit_path(*dir).value_or(*dir) + "/cookies";
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_TEXT);
  }
  // The web process runs the site's code: confine it in WebKit's own
  // bubblewrap sandbox, which binds only what it needs (our data and cache
  // directories among them). Nothing of the user's is added to it, only the
  // display's socket where WebKit misses it.
  webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
  sandbox::add_display_socket(context.get());
  set_page_language(context.get());
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  webkit_web_context_set_use_system_appearance_for_scrollbars(context.get(), FALSE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  return context;
}

}  // namespace

MaybeError fill_main_window(GtkWindow* window, WindowHooks hooks) {
  auto site = url::parse(kConfig.sitio());
  if (!site) return "SITIO es una dirección válida: " + std::string(kConfig.sitio()) + " is not a valid URL";

  const auto data_dir = xdg::web_data_dir(xdg::Environment::process());
  auto made = make_context(data_dir);
  if (!made.ok()) return made.error();
  auto& context = made.value();
  // Every start goes on to the site: its name resolves while the view is made.
  webkit_web_context_prefetch_dns(context.get(), site->hostname().c_str());
  const bool opened_before = start::opened_before(data_dir);
  const url::Url site_address = *site;
  const std::string start_page =
      start::address_of(start::FirstPage::kStartPage, kConfig.local_scheme(), kConfig.sitio());
  content::register_local_scheme(context.get(), std::string(kConfig.local_scheme()), content::origin_of(start_page));

  // The page script runs in the top frame only, before the document's own.
  auto scripts = glib::adopt(webkit_user_content_manager_new());
  const std::string script_text = page_script(kConfig.sitio());
  auto script = glib::adopt(webkit_user_script_new(script_text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(scripts.get(), script.get());

  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager", scripts.get(), nullptr));
  apply_web_view_defaults(view);
  // The window's view always loads the site; on a first start the start page
  // checks it first, in a view of its own in front.
  start::StartInFront front{GTK_WIDGET(view), nullptr};
  if (start::first_page(opened_before) == start::FirstPage::kStartPage) {
    front = start::put_start_page_in_front(view, std::string(kConfig.local_scheme()));
    apply_web_view_defaults(front.start_view);
    webkit_web_view_set_background_color(front.start_view, &kBackground);
  }
  const ExternalOpening opening(std::chrono::system_clock::now, open_on_desktop);
  install_navigation_policy(
      view, std::make_unique<NavigationPolicy>(std::move(*site), std::string(kConfig.local_scheme()),
                                               [opening](const url::Url& target) { opening.open(target); }));
  // Before the recovery's handler, which starts a new web process.
  sandbox::keep_watch_files_from_later_helpers(view);
  recovery::install_recovery(view, std::string(kConfig.sitio()), std::string(kConfig.local_scheme()));
  if (data_dir && !opened_before) start::remember_when_site_loads(view, *data_dir, site_address);
  webkit_web_view_set_background_color(view, &kBackground);
  controls::follow_page_fullscreen(view, hooks);
  auto settings = std::make_shared<permissions::SettingsStore>(
      data_dir, permissions::origin_of_uri(std::string(kConfig.sitio()).c_str()));
  GtkWidget* permission_bar = permissions::install_site_permissions(context.get(), view, window, settings);
  controls::install_page_controls(window, view, std::move(settings));
  GtkWidget* download_bar = downloads::install_downloads(context.get(), downloads::desktop_download_folder);

  follow_page_title(window, view);
  auto* find_bar = find::FindBar::create(view);
  keys::install_window_keys(window, view, find_bar);
  // The page's dialogs and menu in Spanish, and the page asked before the
  // window closes.
  dialogs::install_script_dialogs(window, view);
  dialogs::install_context_menu(view);
  dialogs::ask_page_before_close(window, view);
  // The permission, download and find bars, when they show, sit above the
  // page, and give the keyboard back to it when they close.
  GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  for (GtkWidget* bar : {permission_bar, download_bar, find_bar->widget()}) {
    gtk_box_pack_start(GTK_BOX(page), bar, FALSE, FALSE, 0);
    return_focus_to_page(bar, view);
  }
  gtk_box_pack_start(GTK_BOX(page), front.area, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), page);
  gtk_widget_show(page);
  gtk_widget_show(GTK_WIDGET(view));
  visibility::hide_page_out_of_sight(window, view);
  // The window was shown before the view existed, so it chose no focus
  // widget: keys go to the page only once the view holds the focus.
  gtk_widget_grab_focus(front.start_view ? GTK_WIDGET(front.start_view) : GTK_WIDGET(view));
  // No helper process starts before the sandbox is known to start: WebKit
  // aborts the program when it cannot.
  sandbox::start_when_sandboxed(window, [view, start_view = front.start_view, start_page] {
    if (start_view) webkit_web_view_load_uri(start_view, start_page.c_str());
    webkit_web_view_load_uri(view, std::string(kConfig.sitio()).c_str());
  });
  return std::nullopt;
}

}  // namespace quinar::web::view
