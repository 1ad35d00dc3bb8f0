#include "session/single_instance_service.h"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "config.h"
#include "session/single_instance.h"
#include "shell/app.h"
#include "shell/folded_request.h"
#include "shell/launch_focus.h"
#include "shell/window.h"

namespace quinar::session {
namespace {

// This launch's startup id or token. GDK took DESKTOP_STARTUP_ID from the
// environment (on Wayland too, keeping it to itself): env_startup_id is the
// value read before GTK started. GTK 3 does not read Wayland's token.
std::optional<LaunchFeedback> this_launch_feedback(const std::string& env_startup_id) {
  GdkDisplay* display = gdk_display_get_default();
  const bool wayland = display && GDK_IS_WAYLAND_DISPLAY(display);
  const bool x11 = display && GDK_IS_X11_DISPLAY(display);
  const char* startup_id = x11 ? gdk_x11_display_get_startup_notification_id(display) : env_startup_id.c_str();
  const char* token = g_getenv("XDG_ACTIVATION_TOKEN");
  const bool has_id = startup_id && *startup_id;
  return launch_feedback(wayland, startup_id ? startup_id : "", token ? token : "",
                         x11 && !has_id ? shell::x11_time_now(display) : 0);
}

// Ends the feedback of a launch that handed over: on X11 the "remove"
// message, waited for so that it leaves before the process does. On Wayland
// the running instance's activation with the token ends it.
void end_launch_feedback() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  gdk_notify_startup_complete();
  gdk_display_sync(display);
}

}  // namespace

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

ActivateCallback bring_main_window_forward_for() {
  struct Latest {
    std::mutex mutex;
    shell::App* app = nullptr;
    std::string id;  // the startup id of the latest call
  };
  auto latest = std::make_shared<Latest>();
  auto present = std::make_shared<shell::FoldedRequest>([latest] {
    shell::App* app;
    std::string id;
    {
      std::lock_guard lock(latest->mutex);
      app = latest->app;
      id = latest->id;
    }
    if (shell::Window* window = app->find_window(kMainWindowLabel)) {
      window->unminimize();
      window->show();
      shell::present_for_launch(window->gtk(), id.c_str(), startup_id_time(id));
    }
  });
  auto plain = bring_main_window_forward();
  return [latest, present, plain](shell::App& app, const std::optional<LaunchFeedback>& feedback) {
    if (!feedback) return plain(app, {}, {});
    {
      std::lock_guard lock(latest->mutex);
      latest->app = &app;
      latest->id = feedback->id;
    }
    present->request();
  };
}

SingleInstanceService::SingleInstanceService(std::string identifier, std::vector<std::string> process_argv,
                                             SecondLaunchCallback on_second_launch)
    : identifier_(std::move(identifier)),
      argv_(std::move(process_argv)),
      startup_id_(g_getenv("DESKTOP_STARTUP_ID") ? g_getenv("DESKTOP_STARTUP_ID") : ""),
      on_second_launch_(std::move(on_second_launch)) {}

SingleInstanceService::~SingleInstanceService() = default;

MaybeError SingleInstanceService::init(shell::App& app) {
  auto handler = [this, app = &app](std::vector<std::string> argv, std::string cwd) {
    if (on_second_launch_) on_second_launch_(*app, argv, cwd);
  };
  auto on_activate = [app = &app, activate = bring_main_window_forward_for()](std::optional<LaunchFeedback> feedback) {
    activate(*app, feedback);
  };
  StartResult started =
      start_single_instance(identifier_, BusEnvironment::process(), argv_, current_directory(), std::move(handler),
                            std::move(on_activate), this_launch_feedback(startup_id_));
  switch (started.kind) {
    case StartResult::Kind::Owner:
      owner_ = std::move(started.owner);
      return std::nullopt;
    case StartResult::Kind::WithoutService:
      // WebKit hands the bus that DBUS_SESSION_BUS_ADDRESS names to its
      // sandboxed web process through a proxy, and ends the whole program
      // when that proxy cannot start (the socket's folder of an earlier
      // login is gone): a bus this launch cannot use is not handed on.
      // Changing the environment is safe here: only GLib's own worker
      // threads run yet, which never read it; the web engine is loaded
      // later, by the setup hook.
      g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
      return std::nullopt;
    case StartResult::Kind::HandedOver:
      end_launch_feedback();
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
