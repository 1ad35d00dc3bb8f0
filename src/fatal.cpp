/*
 * Prints a report and raises SIGABRT, skipping destructors and atexit handlers.
 */
#include "fatal.h"

#include <cstdio>
#include <cstdlib>

namespace quinar {

void fatal(const std::string& report) {
  std::fprintf(stderr, "%s\n", report.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace quinar
