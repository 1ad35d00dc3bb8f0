// Loads the web module on a thread of its own, so that mapping the web
// engine's libraries overlaps with the rest of start-up.
#pragma once

#include <future>
#include <string>

#include "status.h"
#include "web_module.h"

namespace quinar {

class WebModuleLoader {
 public:
  // Starts loading at once; once loaded, the module prepares on the same
  // thread (the sandbox check starts there).
  WebModuleLoader();
  // Waits for the load: the entry point, or why it failed.
  Result<FillMainWindowFn> entry();

 private:
  std::future<Result<FillMainWindowFn>> loading_;
};

// Where the module lives: beside the program (the build tree), else in
// ../lib/quinar/ (an installed program).
std::string web_module_path(const std::string& program_dir, bool (*exists)(const std::string&));

}  // namespace quinar
