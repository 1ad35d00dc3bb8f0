// The floor: the least program any shell on GTK 3 + WebKitGTK 4.1 must be.
// One window, one web view, persistent website data, the title following
// the page's. Quinar's start-up and memory are measured against it; with
// --sandbox its web process runs in WebKit's bubblewrap sandbox, as Quinar's.
// With --never-accelerate the view's hardware acceleration policy is NEVER:
// no accelerated compositing, the page painted for the window as it asks;
// with --on-demand it is ON_DEMAND: compositing only once the page needs it
// (WebGL, video, 3D transforms). --no-canvas-acceleration paints 2D canvases
// on the CPU. --hide-when-unmapped hides the view while the window manager
// has the window unmapped (minimised, or on a workspace not shown), for the
// page to know it is hidden.
//
//   floor [--sandbox] [--never-accelerate | --on-demand] [--no-canvas-acceleration] [--hide-when-unmapped]
//         URL DATA_DIR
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
  bool sandbox = false, never_accelerate = false, on_demand = false, canvas_acceleration = true,
       hide_when_unmapped = false;
  while (argc > 1 && argv[1][0] == '-' && argv[1][1] == '-') {
    const std::string flag = argv[1];
    if (flag == "--sandbox") {
      sandbox = true;
    } else if (flag == "--never-accelerate") {
      never_accelerate = true;
    } else if (flag == "--on-demand") {
      on_demand = true;
    } else if (flag == "--no-canvas-acceleration") {
      canvas_acceleration = false;
    } else if (flag == "--hide-when-unmapped") {
      hide_when_unmapped = true;
    } else {
      break;
    }
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: %s [--sandbox] [--never-accelerate | --on-demand] [--no-canvas-acceleration] "
                 "[--hide-when-unmapped] URL DATA_DIR\n",
                 argv[0]);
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
  auto* settings = webkit_web_view_get_settings(view);
  if (never_accelerate) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  } else if (on_demand) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND);
  }
  if (!canvas_acceleration) webkit_settings_set_enable_2d_canvas_acceleration(settings, FALSE);

  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(window, 1280, 800);
  g_signal_connect(view, "notify::title", G_CALLBACK(follow_title), window);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  if (hide_when_unmapped) {
    g_signal_connect(window, "unmap-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer view) -> gboolean {
                       gtk_widget_hide(GTK_WIDGET(view));
                       return FALSE;
                     }),
                     view);
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer view) -> gboolean {
                       gtk_widget_show(GTK_WIDGET(view));
                       return FALSE;
                     }),
                     view);
  }
  gtk_widget_show_all(GTK_WIDGET(window));

  webkit_web_view_load_uri(view, argv[1]);
  gtk_main();
  return 0;
}
