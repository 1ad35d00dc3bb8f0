#include "startup.h"

#include <cstdio>
#include <cstdlib>
#include <variant>

#include <glib.h>

#include "config.h"
#include "main_window.h"
#include "session/window_state_service.h"
#include "shell/app.h"

namespace quinar {

void fatal(const std::string& report) {
  std::fprintf(stderr, "%s\n", report.c_str());
  std::fflush(stderr);
  std::abort();
}

int run_application(std::vector<std::string> args) {
  (void)args;
  // The program name becomes the X11 WM_CLASS and the Wayland app id, which
  // docks match against the desktop entry's name. The GTK application itself
  // keeps no id.
  g_set_prgname(std::string(kConfig.identifier()).c_str());

  shell::AppBuilder builder;
  builder.service(std::make_unique<session::WindowStateService>());
  builder.setup(create_main_window);

  auto built = builder.build();
  if (auto* failed = std::get_if<shell::AppBuilder::GtkInitFailed>(&built)) {
    fatal("Failed to initialize gtk backend!: " + failed->message);
  }
  if (auto* failed = std::get_if<shell::AppBuilder::ServiceFailed>(&built)) {
    fatal("no se pudo abrir Quinar: " + failed->message);
  }
  auto& app = std::get<std::unique_ptr<shell::App>>(built);

  const auto outcome = app->run();
  if (outcome.setup_error) {
    fatal("Failed to setup app: error encountered during setup hook: " + *outcome.setup_error);
  }
  return outcome.status;
}

}  // namespace quinar
