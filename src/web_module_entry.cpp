// The web module's one exported symbol.
#include "main_window.h"
#include "web_module.h"

// error is written only on failure and must then be valid.
extern "C" __attribute__((visibility("default"))) bool quinar_fill_main_window(GtkWindow* window, quinar::WindowHooks hooks,
                                                                                 std::string* error) {
  // A C symbol carries no parameter types, so a changed signature has to fail here.
  static_assert(std::is_same_v<decltype(&quinar_fill_main_window), quinar::FillMainWindowFn>);
  if (auto failure = quinar::fill_main_window(window, hooks)) {
    *error = *failure;
    return false;
  }
  return true;
}
