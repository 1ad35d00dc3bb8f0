// A failure that makes start-up impossible: a report, then an abort.
#pragma once

#include <string>

namespace quinar {

// Writes the report on standard error and aborts the process: no exit
// status, no exit notification, nothing saved.
[[noreturn]] void fatal(const std::string& report);

}  // namespace quinar
