// The single-instance service as the shell sees it: registered first, it
// either keeps the session bus name for the application, hands a second
// launch over to the running instance and ends the process, or lets the
// application run without the bus.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session/launch_feedback.h"
#include "shell/service.h"

namespace quinar::session {

class NameOwner;

// Runs on the D-Bus serving thread, never on the user-interface thread: it
// must post anything that touches a window.
using SecondLaunchCallback =
    std::function<void(shell::App& app, const std::vector<std::string>& argv, const std::string& cwd)>;

// The program's reaction to a second launch: posts un-minimise, show and
// focus of the window "main" to the user-interface thread, in that order,
// without waiting. Calls that come while that is still waiting fold into it.
// argv and cwd are not used.
SecondLaunchCallback bring_main_window_forward();

// The reaction to a launch that carried a launcher's startup id or
// activation token: the window is presented with it (the latest id when calls
// fold). Without one, the same as bring_main_window_forward().
using ActivateCallback = std::function<void(shell::App& app, const std::optional<LaunchFeedback>& feedback)>;
ActivateCallback bring_main_window_forward_for();

class SingleInstanceService final : public shell::Service {
 public:
  // identifier: the application identifier the bus names derive from.
  // process_argv: the process's arguments as raw bytes, program name first.
  SingleInstanceService(std::string identifier, std::vector<std::string> process_argv,
                        SecondLaunchCallback on_second_launch = bring_main_window_forward());
  ~SingleInstanceService() override;

  // Owner: nothing. No usable bus: DBUS_SESSION_BUS_ADDRESS is removed from
  // the environment, so that the web engine does not try that bus either;
  // must run before any thread that reads the environment starts. Name
  // taken: forwards the launch (with
  // the launcher's startup id or token, if any) and, on success, ends the
  // launch's feedback and the process with status 0 through App::exit_now;
  // else the failure text. Invalid bus names: their failure text.
  MaybeError init(shell::App& app) override;
  // Gives the bus name back (after every exit notification).
  void release(shell::App& app) override;

 private:
  std::string identifier_;
  std::vector<std::string> argv_;
  // DESKTOP_STARTUP_ID as the launch found it: GTK takes it out of the
  // environment when it starts, before the service initialises.
  std::string startup_id_;
  SecondLaunchCallback on_second_launch_;
  std::unique_ptr<NameOwner> owner_;  // declared last: stops serving first
};

}  // namespace quinar::session
