#include "shell/app.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "shell/exit_signals.h"
#include "shell/window.h"

namespace quinar::shell {

AppBuilder::AppBuilder() : setup_([](App&) -> MaybeError { return std::nullopt; }) {}

AppBuilder& AppBuilder::service(std::unique_ptr<Service> service) {
  services_.push_back(std::move(service));
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::end_process_after_loop() {
  end_process_ = true;
  return *this;
}

AppBuilder::Built AppBuilder::build() {
  // GTK sees the program name only, so it parses no option of its own.
  char program[] = "quinar";
  char* argv_storage[] = {program, nullptr};
  int argc = 1;
  char** argv = argv_storage;
  if (!gtk_init_check(&argc, &argv)) {
    const char* display = g_getenv("DISPLAY");
    return GtkInitFailed{std::string("cannot open display: ") + (display ? display : "")};
  }

  std::unique_ptr<App> app(new App());
  app->gtk_ = glib::adopt(gtk_application_new(nullptr, G_APPLICATION_DEFAULT_FLAGS));
  glib::Error error;
  if (!g_application_register(G_APPLICATION(app->gtk_.get()), nullptr, error.out())) {
    return ServiceFailed{error.message()};
  }
  app->setup_ = std::move(setup_);
  app->end_process_ = end_process_;
  app->services_ = std::move(services_);
  for (auto& service : app->services_) {
    if (auto failure = service->init(*app)) return ServiceFailed{*failure};
  }
  return app;
}

App::~App() { release_services(); }

namespace {

struct RunState {
  App* app;
  MaybeError setup_error;
};

}  // namespace

App::Outcome App::run() {
  RunState state{this, std::nullopt};
  // "activate" is the application's first "ready": the setup hook runs once.
  auto on_activate = +[](GApplication*, gpointer data) {
    auto* st = static_cast<RunState*>(data);
    if (st->app->ready_seen_) return;
    st->app->ready_seen_ = true;
    // Keep the loop alive while the hook creates the first window.
    g_application_hold(G_APPLICATION(st->app->gtk_.get()));
    st->setup_error = st->app->setup_(*st->app);
    g_application_release(G_APPLICATION(st->app->gtk_.get()));
    if (st->setup_error) g_application_quit(G_APPLICATION(st->app->gtk_.get()));
  };
  glib::Connection activate(gtk_.get(), g_signal_connect(gtk_.get(), "activate", G_CALLBACK(on_activate), &state));
  // "shutdown" comes once the loop has ended, before GApplication's own
  // ending: the end of the process when asked for (see end_process_after_loop).
  auto on_shutdown = +[](GApplication*, gpointer data) {
    auto* st = static_cast<RunState*>(data);
    if (!st->app->end_process_ || st->setup_error) return;
    st->app->end_of_loop();
    std::fflush(nullptr);
    _exit(0);
  };
  glib::Connection shutdown(gtk_.get(), g_signal_connect(gtk_.get(), "shutdown", G_CALLBACK(on_shutdown), &state));

  // A logout or a service manager's stop ends the program as a closed
  // window does, with the window's state saved. The close waits until the
  // display's events that came before the signal (the last move or resize)
  // have been handled, so that it records what the user last saw.
  glib::Ref<GSource> closing;
  ExitSignals signals([this, &closing](int) {
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
    closing = glib::adopt(g_idle_source_new());
    g_source_set_priority(closing.get(), G_PRIORITY_LOW);
    g_source_set_callback(
        closing.get(),
        [](gpointer app) {
          static_cast<App*>(app)->close_all_windows();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_source_attach(closing.get(), nullptr);
  });
  int status = g_application_run(G_APPLICATION(gtk_.get()), 0, nullptr);
  if (closing) g_source_destroy(closing.get());
  activate.disconnect();
  shutdown.disconnect();
  if (state.setup_error) return {status, state.setup_error};
  end_of_loop();
  return {status, std::nullopt};
}

void App::end_of_loop() {
  for (auto& service : services_) service->exit_notification(*this);
  release_services();
  // Windows are gone by now; anything left is destroyed with its GTK owner.
  windows_.clear();
}

Window& App::adopt_window(std::string label, GtkWindow* window) {
  gtk_window_set_application(window, gtk_.get());
  auto owned = std::make_unique<Window>(*this, label, window);
  Window& ref = *owned;
  windows_[std::move(label)] = std::move(owned);
  for (auto& service : services_) service->window_created(*this, ref);
  return ref;
}

Window* App::find_window(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

void App::exit_now(int status) {
  release_services();
  std::exit(status);
}

void App::window_event(Window& window, const WindowEvent& event) {
  for (auto& service : services_) service->window_event(*this, window, event);
}

void App::window_destroyed(Window& window) {
  auto it = windows_.find(window.label());
  if (it != windows_.end() && it->second.get() == &window) {
    // Deleting the Window here is safe: it touches nothing after this call.
    windows_.erase(it);
  }
}

void App::close_all_windows() {
  std::vector<Window*> open;
  for (auto& [label, window] : windows_) open.push_back(window.get());
  // Closing the last window ends the loop; without one, end it here.
  if (open.empty()) g_application_quit(G_APPLICATION(gtk_.get()));
  for (Window* window : open) window->close();  // each erases itself
}

void App::release_services() {
  if (released_) return;
  released_ = true;
  for (auto& service : services_) service->release(*this);
}

}  // namespace quinar::shell
