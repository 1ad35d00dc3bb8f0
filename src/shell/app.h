// Our small window shell: an application assembled from services and a
// setup hook, run on GTK's loop until its last window closes.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/glib_ptr.h"
#include "shell/service.h"

namespace quinar::shell {

class Window;
class App;

// Returns an error text, or nothing on success.
using SetupHook = std::function<MaybeError(App&)>;

class App {
 public:
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs the loop on the calling thread until the last window has closed,
  // then delivers the exit notification and releases the services.
  // A failed setup hook ends the loop at once, with no exit notification.
  struct Outcome {
    int status = 0;
    MaybeError setup_error;
  };
  Outcome run();

  GtkApplication* gtk() const { return gtk_.get(); }

  // Takes a new top-level window into the application; services hear of it
  // and follow its events until it is destroyed.
  Window& adopt_window(std::string label, GtkWindow* window);
  Window* find_window(std::string_view label);

  // Leaves the process with the given status before any window exists, after
  // the clean-up that the shell does before an exit.
  [[noreturn]] void exit_now(int status);

 private:
  friend class AppBuilder;
  friend class Window;
  App() = default;
  void window_event(Window& window, const WindowEvent& event);
  void window_destroyed(Window& window);
  void release_services();
  void close_all_windows();
  // The exit notification, then the services' release.
  void end_of_loop();

  glib::Ref<GtkApplication> gtk_;
  std::vector<std::unique_ptr<Service>> services_;
  SetupHook setup_;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
  bool ready_seen_ = false;
  bool released_ = false;
  bool end_process_ = false;
};

class AppBuilder {
 public:
  AppBuilder();
  // Services are initialised in the order they are registered.
  AppBuilder& service(std::unique_ptr<Service> service);
  AppBuilder& setup(SetupHook hook);
  // Once the loop has ended and the services have had the exit notification
  // and been released, the process ends at once with status 0 instead of
  // run() returning: GApplication's own ending would load the settings
  // backend only to sync settings the program never writes, and the
  // libraries' destructors only free what the exit frees anyway.
  AppBuilder& end_process_after_loop();

  // Initialises GTK and the registered services. On failure: the error text.
  // GTK's own failure carries the prefix "Failed to initialize gtk backend!".
  struct GtkInitFailed {
    std::string message;
  };
  struct ServiceFailed {
    std::string message;
  };
  using Built = std::variant<std::unique_ptr<App>, GtkInitFailed, ServiceFailed>;
  Built build();

 private:
  std::vector<std::unique_ptr<Service>> services_;
  SetupHook setup_;
  bool end_process_ = false;
};

}  // namespace quinar::shell
