// The web module's one exported symbol.
#include "web_module/main_window.h"
#include "web_module.h"

extern "C" __attribute__((visibility("default"))) quinar::Status quinar_fill_main_window(GtkWindow* window) {
  static_assert(std::is_same_v<decltype(&quinar_fill_main_window), quinar::FillMainWindowFn>);
  return quinar::fill_main_window(window);
}
