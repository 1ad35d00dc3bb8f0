// The boundary between the program and its web module. Everything that
// needs the web engine lives in the module, which the program loads only
// once it knows it is the first instance: a second launch hands over and
// exits without ever mapping WebKit's libraries.
#pragma once

#include <gtk/gtk.h>

#include "status.h"

namespace quinar {

// The module's entry point: puts the web view into the main window and
// starts loading, or says why it could not.
using FillMainWindowFn = Status (*)(GtkWindow* window);
inline constexpr char kFillMainWindowSymbol[] = "quinar_fill_main_window";

inline constexpr char kWebModuleName[] = "quinar-web.so";

}  // namespace quinar
