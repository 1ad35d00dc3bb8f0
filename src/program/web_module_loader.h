// Loads the web module on a thread of its own, so that mapping the web
// engine's libraries overlaps with the rest of start-up.
#pragma once

#include <functional>
#include <string>

#include "status.h"
#include "web_module.h"

namespace quinar {

// Starts loading at once, on a thread of its own. Then `loaded` runs on the
// UI thread with the entry point, or why the load failed, while the module
// prepares on the loading thread (the sandbox check starts there). The UI
// thread never waits for the load: the window it made meanwhile keeps
// answering the desktop.
using WebModuleLoaded = std::function<void(Result<FillMainWindowFn> entry)>;
void load_web_module(WebModuleLoaded loaded);

// Where the module lives: beside the program (the build tree), else in
// kWebModuleInstallDir of the prefix, ../lib/quinar/modules/ from the
// program's folder (an installed program).
std::string web_module_path(const std::string& program_dir, bool (*exists)(const std::string&));

}  // namespace quinar
