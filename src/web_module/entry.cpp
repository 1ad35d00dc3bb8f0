// The web module's one exported symbol.
#include "web_module/main_window.h"
#include "web_module.h"

extern "C" __attribute__((visibility("default"))) bool quinar_fill_main_window(GtkWindow* window, std::string* error) {
  static_assert(std::is_same_v<decltype(&quinar_fill_main_window), quinar::FillMainWindowFn>);
  if (auto failure = quinar::fill_main_window(window)) {
    *error = *failure;
    return false;
  }
  return true;
}
