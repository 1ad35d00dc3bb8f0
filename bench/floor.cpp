// The floor: the least program any shell on GTK 3 + WebKitGTK 4.1 must be.
// One window, one web view, persistent website data, the title following
// the page's. Quinar's start-up and memory are measured against it; with
// --sandbox its web process runs in WebKit's bubblewrap sandbox, as Quinar's.
//
//   floor [--sandbox] URL DATA_DIR
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace {

void follow_title(WebKitWebView* view, GParamSpec*, gpointer window) {
  const char* title = webkit_web_view_get_title(view);
  gtk_window_set_title(GTK_WINDOW(window), title ? title : "");
}

}  // namespace

int main(int argc, char** argv) {
  const bool sandbox = argc > 1 && std::string(argv[1]) == "--sandbox";
  if (sandbox) {
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s [--sandbox] URL DATA_DIR\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);

  const std::string dir = argv[2];
  auto* manager = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                           dir.c_str(), "base-cache-directory", dir.c_str(), nullptr));
  auto* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  if (sandbox) webkit_web_context_set_sandbox_enabled(context, TRUE);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  g_object_unref(context);

  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(window, 1280, 800);
  g_signal_connect(view, "notify::title", G_CALLBACK(follow_title), window);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(GTK_WIDGET(window));

  webkit_web_view_load_uri(view, argv[1]);
  gtk_main();
  return 0;
}
