#include "session/single_instance_service.h"

#include <atomic>
#include <memory>
#include <utility>

#include "config.h"
#include "session/single_instance.h"
#include "shell/app.h"
#include "shell/folded_request.h"
#include "shell/window.h"

namespace quinar::session {
SecondLaunchCallback bring_main_window_forward() {
  // Any program on the bus may call: a burst of calls must not queue a burst
  // of window operations ahead of the user's own input.
  auto app = std::make_shared<std::atomic<shell::App*>>(nullptr);
  auto forward = std::make_shared<shell::FoldedRequest>([app] {
    // Looked up when the request runs, on the user-interface thread: the
    // window may not exist yet, or no longer.
    if (shell::Window* window = app->load()->find_window(kMainWindowLabel)) {
      window->unminimize();
      window->show();
      window->focus();
    }
  });
  return [app, forward](shell::App& running, const std::vector<std::string>&, const std::string&) {
    app->store(&running);
    forward->request();
  };
}

SingleInstanceService::SingleInstanceService(std::string identifier,
                                             std::vector<std::string> process_argv,
                                             SecondLaunchCallback on_second_launch)
    : identifier_(std::move(identifier)),
      argv_(std::move(process_argv)),
      on_second_launch_(std::move(on_second_launch)) {}

SingleInstanceService::~SingleInstanceService() = default;

std::optional<std::string> SingleInstanceService::init(shell::App& app) {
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
