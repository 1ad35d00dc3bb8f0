#include "web_module/sandbox/inherited_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace quinar::web::sandbox {
namespace {

// The watch opens its files on its first look, five seconds after the first
// helper starts; looking every five seconds for two minutes also covers a
// first helper that waits for the sandbox check or a slow machine.
constexpr guint kLookSeconds = 5;
constexpr int kLooks = 24;

}  // namespace

bool is_engine_watch_file(std::string_view target, pid_t own_pid) {
  if (target == "/proc/meminfo" || target == "/proc/zoneinfo") return true;
  if (target == "/proc/self/cgroup" || target == "/proc/" + std::to_string(own_pid) + "/cgroup") return true;
  if (!target.starts_with("/sys/fs/cgroup/")) return false;
  return target.substr(target.rfind('/') + 1).starts_with("memory.");
}

WatchFilesFound keep_watch_files_from_helpers() {
  WatchFilesFound found;
  const pid_t own = getpid();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string name = entry.path().filename();
    int fd = -1;
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc() || fd <= STDERR_FILENO) continue;
    std::error_code unreadable;
    const auto target = std::filesystem::read_symlink(entry.path(), unreadable);
    if (unreadable || !is_engine_watch_file(target.native(), own)) continue;
    if (target == "/proc/meminfo") found.watching = true;
    const int flags = fcntl(fd, F_GETFD);
    if (flags < 0 || (flags & FD_CLOEXEC)) continue;
    if (fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0) ++found.marked;
  }
  return found;
}

void keep_watch_files_from_later_helpers(WebKitWebView* view) {
  g_signal_connect(
      view, "web-process-terminated",
      G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer) { keep_watch_files_from_helpers(); }),
      nullptr);

  // The watch is one per process, whatever the number of views: one timer.
  // Looks left; negative until the timer starts.
  static int looks_left = -1;
  if (looks_left >= 0) return;
  looks_left = kLooks;
  g_timeout_add_seconds(
      kLookSeconds,
      [](gpointer) -> gboolean {
        return keep_watch_files_from_helpers().watching || --looks_left == 0 ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
      },
      nullptr);
}

}  // namespace quinar::web::sandbox
