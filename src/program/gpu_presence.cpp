/*
 * Looks through the device directory for render nodes and resolves each one's kernel driver
 * through sysfs, stopping at the first that is neither vgem nor vkms. A directory that cannot be
 * opened counts as no GPU.
 */
#include "program/gpu_presence.h"

#include <dirent.h>
#include <glib.h>
#include <unistd.h>

#include <array>
#include <string>
#include <string_view>

namespace quinar {

namespace {

// The basename of what /sys/class/drm/<node>/device/driver links to.
std::string driver_of(const std::string& drm_class, const char* node) {
  const std::string link = drm_class + "/" + node + "/device/driver";
  std::array<char, 512> target{};
  // readlink adds no terminator, so n gives the length. A link ending in "/drivers/vgem" yields
  // "vgem".
  const ssize_t n = readlink(link.c_str(), target.data(), target.size() - 1);
  if (n <= 0) return "";
  const std::string_view path(target.data(), size_t(n));
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

bool has_gpu(const char* render_nodes, const char* drm_class) {
  DIR* dir = opendir(render_nodes);
  if (!dir) return false;
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    // Tests position 0 only, so entries such as "card0" are skipped.
    if (std::string_view(entry->d_name).rfind("renderD", 0) != 0) continue;
    const std::string driver = driver_of(drm_class, entry->d_name);
    if (driver != "vgem" && driver != "vkms") {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

bool software_gl_forced(const char* value) {
  if (!value) return false;
  for (const char* yes : {"1", "true", "yes", "y"}) {
    // The whole value must match, so "0", "on" and an empty value count as no.
    if (g_ascii_strcasecmp(value, yes) == 0) return true;
  }
  return false;
}

}  // namespace quinar
