// The start-up sequence: assemble the application, build it, run it.
#pragma once

#include <string>
#include <vector>

namespace quinar {

// Builds and runs the application; returns the process's exit status.
// The driver workaround must already be applied.
int run_application(std::vector<std::string> args);

}  // namespace quinar
