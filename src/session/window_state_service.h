// Window-state persistence as a shell service: it loads the window state file
// while the application is built, restores each window as it is created,
// follows moves and resizes in memory, refreshes a window's record when the
// window is asked to close, and writes the file at the final exit
// notification. Register it right after the single-instance service.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "session/window_state.h"
#include "session/xdg.h"
#include "shell/service.h"

namespace quinar::session {

class WindowStateService final : public shell::Service {
 public:
  // env: where the configuration home comes from. flags: the parts of the
  // state that are kept (all of them by default).
  explicit WindowStateService(xdg::Environment env = xdg::Environment::process(), std::uint32_t flags = kAllStateFlags);

  // Loads the file; never fails.
  MaybeError init(shell::App& app) override;
  void window_created(shell::App& app, shell::Window& window) override;
  void window_event(shell::App& app, shell::Window& window, const shell::WindowEvent& event) override;
  // Writes the file; a failure leaves the previous one and says nothing.
  void exit_notification(shell::App& app) override;

 private:
  xdg::Environment env_;
  std::uint32_t flags_;
  std::unique_ptr<WindowStates> states_;  // from init on
};

}  // namespace quinar::session
