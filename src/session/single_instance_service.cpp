#include "session/single_instance_service.h"

#include <utility>

#include "config.h"
#include "session/single_instance.h"
#include "shell/app.h"
#include "shell/main_thread.h"
#include "shell/window.h"

namespace quinar::session {
namespace {

// Looks the window up when the request runs, on the user-interface thread:
// it may not exist yet, or no longer.
void post_to_main_window(shell::App& app, void (shell::Window::*request)()) {
  shell::post_to_ui([app = &app, request] {
    if (shell::Window* window = app->find_window(kMainWindowLabel)) (window->*request)();
  });
}

}  // namespace

void bring_main_window_forward(shell::App& app, const std::vector<std::string>&,
                               const std::string&) {
  post_to_main_window(app, &shell::Window::unminimize);
  post_to_main_window(app, &shell::Window::show);
  post_to_main_window(app, &shell::Window::focus);
}

SingleInstanceService::SingleInstanceService(std::string identifier,
                                             std::vector<std::string> process_argv,
                                             SecondLaunchCallback on_second_launch)
    : identifier_(std::move(identifier)),
      argv_(std::move(process_argv)),
      on_second_launch_(std::move(on_second_launch)) {}

SingleInstanceService::~SingleInstanceService() = default;

Status SingleInstanceService::init(shell::App& app) {
  auto handler = [this, app = &app](std::vector<std::string> argv, std::string cwd) {
    if (on_second_launch_) on_second_launch_(*app, argv, cwd);
  };
  StartResult started = start_single_instance(identifier_, BusEnvironment::process(), argv_,
                                              current_directory(), std::move(handler));
  switch (started.kind) {
    case StartResult::Kind::Owner:
      owner_ = std::move(started.owner);
      return std::nullopt;
    case StartResult::Kind::WithoutService:
      return std::nullopt;
    case StartResult::Kind::HandedOver:
      app.exit_now(0);
    case StartResult::Kind::Failed:
      break;
  }
  return std::move(started.error);
}

void SingleInstanceService::release(shell::App&) {
  if (owner_) owner_->release();
  owner_.reset();
}

}  // namespace quinar::session
