// What a registered service may hook into: the build, each new window, the
// window's events, and the end of the application.
#pragma once

#include <optional>
#include <string>

#include "status.h"

namespace quinar::shell {

class App;
class Window;

// Geometry in device pixels (logical pixels times the window's scale factor).
struct WindowEvent {
  // PageFullscreen*: the content asked for full screen (before the window
  // goes full screen), and later left it. Unmaximized: the window left the
  // maximised state for the plain one (not full screen, tiled or minimised).
  enum class Kind { Moved, Resized, Unmaximized, CloseRequested, PageFullscreenEntered, PageFullscreenLeft };
  Kind kind;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class Service {
 public:
  virtual ~Service() = default;

  // While the application is built, in registration order. An error text
  // makes the build fail.
  virtual MaybeError init(App& app) {
    (void)app;
    return std::nullopt;
  }
  // Right after a window exists, before it is shown to the user's first look.
  virtual void window_created(App& app, Window& window) {
    (void)app;
    (void)window;
  }
  virtual void window_event(App& app, Window& window, const WindowEvent& event) {
    (void)app;
    (void)window;
    (void)event;
  }
  // The final exit notification: the loop has ended, no window is left.
  virtual void exit_notification(App& app) { (void)app; }
  // Gives back what the service kept with the application. Called after every
  // service has had its exit notification, and before a hand-over exit.
  virtual void release(App& app) { (void)app; }
};

}  // namespace quinar::shell
