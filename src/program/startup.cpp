#include "program/startup.h"

#include <gdk/gdk.h>
#include <glib.h>

#include <memory>
#include <variant>

#include "config.h"
#include "fatal.h"
#include "program/main_window_frame.h"
#include "program/orphan_reaper.h"
#include "program/web_module_loader.h"
#include "session/single_instance_service.h"
#include "session/window_state_service.h"
#include "shell/app.h"
#include "shell/window.h"

namespace quinar {

namespace {

// A page's full screen reaches the window's services as a window event.
WindowHooks page_fullscreen_hooks(shell::App& app) {
  return {.page_fullscreen =
              [](void* data, bool entered) {
                if (auto* main = static_cast<shell::App*>(data)->find_window(kMainWindowLabel)) {
                  main->page_fullscreen(entered);
                }
              },
          .data = &app};
}

// The setup hook: the window "main" is built and mapped while the web module
// is still loading; the module then fills it with the web view. The hook
// does not wait for the module: meanwhile the window is drawn and follows
// the desktop's moves, so the window state hears of them as they happen.
shell::SetupHook create_main_window() {
  return [](shell::App& app) -> MaybeError {
    // The first window loads GTK's theme, and GIO's modules with it, through
    // GModule. The module load holds GModule's lock throughout, so it starts
    // only once the window exists; and only once it is realized, since the
    // window's X resources load the cursor library, which would wait for the
    // dynamic loader's lock and hold the map back until the whole load ends.
    GtkWindow* window = create_main_window_frame();
    // The remembered geometry is applied before the window maps, so the
    // window manager places it there at once and records it as the geometry
    // to return to when a restored maximised window is un-maximised. The
    // window is shown whatever the remembered state says.
    app.adopt_window(kMainWindowLabel, window);
    gtk_widget_realize(GTK_WIDGET(window));
    load_web_module([&app, window](Result<FillMainWindowFn> entry) {
      // Closed before the module was loaded: nothing left to fill.
      if (!app.find_window(kMainWindowLabel)) return;
      MaybeError failed = entry.ok() ? entry.value()(window, page_fullscreen_hooks(app)) : entry.error();
      if (failed) fatal("Failed to setup app: error encountered during setup hook: " + *failed);
    });
    gtk_widget_show_all(GTK_WIDGET(window));
    // The map request goes out now, not at the loop's next turn.
    gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(window)));
    return std::nullopt;
  };
}

}  // namespace

int run_application(std::vector<std::string> args) {
  // The program name becomes the X11 WM_CLASS and the Wayland app id, which
  // docks match against the desktop entry's name. The GTK application itself
  // keeps no id.
  g_set_prgname(std::string(kConfig.identifier()).c_str());

  shell::AppBuilder builder;
  // A second launch hands over and exits while the first service runs,
  // before the window state is read.
  builder.service(std::make_unique<session::SingleInstanceService>(std::string(kConfig.identifier()), std::move(args)));
  builder.service(std::make_unique<session::WindowStateService>());
  builder.service(std::make_unique<OrphanReaperService>());
  builder.setup(create_main_window());
  builder.end_process_after_loop();

  auto built = builder.build();
  if (auto* failed = std::get_if<shell::AppBuilder::GtkInitFailed>(&built)) {
    fatal("Failed to initialize gtk backend!: " + failed->message);
  }
  if (auto* failed = std::get_if<shell::AppBuilder::ServiceFailed>(&built)) {
    fatal("no se pudo abrir Quinar: " + failed->message);
  }
  auto& app = std::get<std::unique_ptr<shell::App>>(built);
  // GTK's initialisation names the WM_CLASS class after the program name
  // with a capital first letter; docks match the desktop entry's
  // StartupWMClass against it, so both parts are the identifier.
  gdk_set_program_class(std::string(kConfig.identifier()).c_str());
  const auto outcome = app->run();
  if (outcome.setup_error) {
    fatal("Failed to setup app: error encountered during setup hook: " + *outcome.setup_error);
  }
  return outcome.status;
}

}  // namespace quinar
