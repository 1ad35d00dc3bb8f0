// The one window, "main": a GTK window filled by a web view that starts on
// the embedded start page.
#pragma once

#include <optional>
#include <string>

#include "session/xdg.h"
#include "web_module.h"

namespace quinar {

// <data home>/com.tesbra.quinar; nothing when no data home can be found.
std::optional<std::string> web_data_dir(const xdg::Environment& env);

// Creates and shows the window, hands it to adopt, then starts loading the
// start page. On failure: the error text.
std::optional<std::string> create_main_window(const AdoptWindow& adopt);

}  // namespace quinar
