// The boundary between the program and its web module. Everything that
// needs the web engine lives in the module, which the program loads only
// once it knows it is the first instance: a second launch hands over and
// exits without ever mapping WebKit's libraries.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace quinar {

// Takes the finished window into the application (services follow it).
using AdoptWindow = std::function<void(GtkWindow*)>;

// The module's entry point: creates the main window. On failure it returns
// false and sets *error.
using CreateMainWindowFn = bool (*)(const AdoptWindow* adopt, std::string* error);
inline constexpr char kCreateMainWindowSymbol[] = "quinar_create_main_window";

inline constexpr char kWebModuleName[] = "quinar-web.so";

}  // namespace quinar
