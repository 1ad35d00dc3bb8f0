// The start-up sequence: assemble the application, build it, run it.
#pragma once

#include <string>
#include <vector>

namespace quinar {

// Writes the report on standard error and aborts the process.
[[noreturn]] void fatal(const std::string& report);

// Builds and runs the application; returns the process's exit status.
// The driver workaround must already be applied.
int run_application(std::vector<std::string> args);

}  // namespace quinar
