// The web process sandbox: WebKit's own bubblewrap sandbox, and what is
// decided around it. Pure: the glue lives in probe.* and
// failure_view.*.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quinar::web::sandbox {

// WebKit's own documented switch that runs its processes unsandboxed; the
// program has no switch of its own.
inline constexpr char kDisableVariable[] = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS";
// Where WebKit looks for its helpers: fixed paths, not looked up on PATH.
inline constexpr char kBubblewrap[] = "/usr/bin/bwrap";
inline constexpr char kDbusProxy[] = "/usr/bin/xdg-dbus-proxy";

// What the program must do before the first web process starts.
enum class Plan {
  kProbe,  // WebKit will use bubblewrap: check first that it can start
  kTrust,  // WebKit will not use bubblewrap here: nothing to check
};

// disable_variable: the value of kDisableVariable, or nullptr when unset.
// in_flatpak: WebKit then confines its processes through Flatpak instead.
Plan plan(const char* disable_variable, bool in_flatpak);

// A bubblewrap run that needs what WebKit's own needs (new namespaces,
// a private /proc and /dev) and then runs `true`.
std::vector<std::string> probe_command(const std::string& bubblewrap);

// Why the sandbox cannot start, from what the probe saw: whether the
// D-Bus proxy exists, whether bubblewrap could be started at all (and the
// error if not), its exit status and what it wrote on standard error.
struct ProbeResult {
  bool proxy_present = true;
  std::optional<std::string> spawn_error;
  int exit_status = 0;
  std::string errors;
};
// Nothing when the sandbox can start; otherwise what failed, in one line.
std::optional<std::string> failure(const ProbeResult& result);

// The line on standard error: what failed and how to run without the
// sandbox.
std::string report(const std::string& failure);

// What the window shows instead of the site.
struct Message {
  std::string heading;
  std::string body;
};
Message message();

}  // namespace quinar::web::sandbox
