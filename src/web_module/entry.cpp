// The web module's one exported symbol.
#include "web_module.h"
#include "web_module/main_window.h"

extern "C" __attribute__((visibility("default"))) quinar::MaybeError quinar_fill_main_window(
    GtkWindow* window, quinar::WindowHooks hooks) {
  static_assert(std::is_same_v<decltype(&quinar_fill_main_window), quinar::FillMainWindowFn>);
  return quinar::web::fill_main_window(window, hooks);
}
