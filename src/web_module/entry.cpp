// The web module's two exported symbols.
#include "web_module.h"
#include "web_module/sandbox/gate.h"
#include "web_module/view/main_window.h"

// C linkage leaves the symbol's name unmangled, so that it can be looked up by that name.
extern "C" __attribute__((visibility("default"))) void quinar_prepare_web() {
  // Stops the build when the signature and the function type in the shared header drift apart.
  static_assert(std::is_same_v<decltype(&quinar_prepare_web), quinar::PrepareWebFn>);
  quinar::web::sandbox::check_early();
}

extern "C" __attribute__((visibility("default"))) quinar::MaybeError quinar_fill_main_window(
    GtkWindow* window, quinar::WindowHooks hooks) {
  static_assert(std::is_same_v<decltype(&quinar_fill_main_window), quinar::FillMainWindowFn>);
  return quinar::web::view::fill_main_window(window, hooks);
}
