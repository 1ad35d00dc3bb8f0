/*
 * Decides from the environment, a probe file and a GPU check whether to set one variable, then
 * sets it for this process and the children that inherit its environment.
 */
#include "program/driver_workaround.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "program/gpu_presence.h"

namespace quinar {

bool needs_dmabuf_workaround(const char* current_value, const char* probe_path, bool (*without_gpu)()) {
  if (current_value) return false;
  struct stat info;
  return stat(probe_path, &info) == 0 || without_gpu();
}

bool draws_without_gpu() { return !has_gpu() || software_gl_forced(std::getenv("LIBGL_ALWAYS_SOFTWARE")); }

MaybeError apply_driver_workaround(const char* probe_path, bool (*without_gpu)()) {
  if (!needs_dmabuf_workaround(std::getenv(kDmabufVariable), probe_path, without_gpu)) return std::nullopt;
  // The variable is absent whenever this line is reached, so the overwrite flag replaces no value
  // of the user's.
  if (setenv(kDmabufVariable, "1", 1) != 0) {
    return std::string("cannot set ") + kDmabufVariable + "=1: " + std::strerror(errno);
  }
  return std::nullopt;
}

}  // namespace quinar
