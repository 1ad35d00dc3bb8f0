// The web module's one exported symbol.
#include "main_window.h"
#include "web_module.h"

extern "C" __attribute__((visibility("default"))) bool quinar_create_main_window(const quinar::AdoptWindow* adopt,
                                                                                 std::string* error) {
  static_assert(std::is_same_v<decltype(&quinar_create_main_window), quinar::CreateMainWindowFn>);
  if (auto failure = quinar::create_main_window(*adopt)) {
    *error = *failure;
    return false;
  }
  return true;
}
