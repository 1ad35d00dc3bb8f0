// The web view of the one window, "main": it fills the window and starts on
// the embedded start page.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "session/xdg.h"

namespace quinar {

// <data home>/com.tesbra.quinar; nothing when no data home can be found.
// A data home whose name WebKit cannot take as text counts as none.
std::optional<std::string> web_data_dir(const xdg::Environment& env);

// Puts the web view into the window and starts loading the start page.
// On failure: the error text.
std::optional<std::string> fill_main_window(GtkWindow* window);

}  // namespace quinar
