// The one window, "main": a GTK window filled by a web view that starts on
// the embedded start page.
#pragma once

#include <optional>
#include <string>

#include "session/xdg.h"

namespace quinar {

namespace shell {
class App;
}

inline constexpr char kMainWindowLabel[] = "main";

// <data home>/com.tesbra.quinar; nothing when no data home can be found.
std::optional<std::string> web_data_dir(const xdg::Environment& env);

// The setup hook: creates and shows the window. On failure: the error text.
std::optional<std::string> create_main_window(shell::App& app);

}  // namespace quinar
