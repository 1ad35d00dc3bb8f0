/*
 * Passes the shell's window hooks on to a single WindowStates, which init builds from the state
 * file. Each window hook wraps its window in a GtkWindowOps that lives only for that call. Until
 * init has run, the other hooks do nothing. At exit, the table is saved with a lookup that finds
 * the remaining windows by label.
 */
#include "session/window_state_service.h"

#include <gdk/gdkwayland.h>

#include <algorithm>
#include <utility>

#include "shell/app.h"
#include "shell/gtk_window_ops.h"
#include "shell/window.h"

namespace quinar::session {

using shell::WindowEvent;

WindowStateService::WindowStateService(xdg::Environment env, std::uint32_t flags)
    : env_(std::move(env)), flags_(flags) {}

MaybeError WindowStateService::init(shell::App&) {
  std::uint32_t flags = flags_;
  // A Wayland client can neither read nor set its global position: leave
  // position out there, so the position an X11 session recorded survives.
  GdkDisplay* display = gdk_display_get_default();
  // Only the local copy loses the bit: with all flags set, 0x3f becomes 0x3d, while flags_ stays
  // as configured.
  if (display && GDK_IS_WAYLAND_DISPLAY(display)) flags &= ~std::uint32_t(kPosition);
  states_ = std::make_unique<WindowStates>(load_state_table(xdg::app_config_dir(env_)), flags);
  return std::nullopt;
}

void WindowStateService::window_created(shell::App&, shell::Window& window) {
  if (!states_) return;
  shell::GtkWindowOps ops(window);
  states_->window_created(window.label(), ops);
}

void WindowStateService::window_event(shell::App&, shell::Window& window, const WindowEvent& event) {
  if (!states_) return;
  shell::GtkWindowOps ops(window);
  switch (event.kind) {
    case WindowEvent::Kind::Moved:
      states_->moved(window.label(), ops, {event.x, event.y});
      break;
    case WindowEvent::Kind::Resized:
      // Clamped before the cast, because a width of -1 would otherwise turn into 4294967295.
      states_->resized(window.label(), ops,
                       {static_cast<std::uint32_t>(std::max(0, event.width)),
                        static_cast<std::uint32_t>(std::max(0, event.height))});
      break;
    case WindowEvent::Kind::Unmaximized:
      states_->unmaximized(window.label(), ops);
      break;
    case WindowEvent::Kind::CloseRequested:
      states_->close_requested(window.label(), ops);
      break;
    case WindowEvent::Kind::PageFullscreenEntered:
      states_->page_fullscreen_entered(window.label(), ops);
      break;
    case WindowEvent::Kind::PageFullscreenLeft:
      states_->page_fullscreen_left(window.label());
      break;
  }
}

void WindowStateService::exit_notification(shell::App& app) {
  if (!states_) return;
  auto dir = xdg::app_config_dir(env_);
  // With no configuration directory the save is skipped, so this session's records end with the
  // process.
  if (!dir) return;
  (void)states_->save(*dir, [&app](const std::string& label) -> std::unique_ptr<shell::WindowOps> {
    shell::Window* window = app.find_window(label);
    // A window destroyed earlier has already left the app's map; null tells the save that there is
    // nothing to query.
    if (!window) return nullptr;
    return std::make_unique<shell::GtkWindowOps>(*window);
  });
}

}  // namespace quinar::session
