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

// WebKit runs its D-Bus proxy in a bubblewrap sandbox of its own before the
// first web process, waits until the proxy says it is ready, and aborts the
// program when the proxy ends first. The check runs it the same way.
struct ProxyRun {
  std::string runtime_dir;                 // where WebKit keeps its proxies' sockets
  std::string socket;                      // the check's own socket there
  std::optional<std::string> bus_address;  // DBUS_SESSION_BUS_ADDRESS, when set
  std::string current_dir;                 // for a relative socket path in the address
  int ready_fd = 3;                        // where the proxy writes when it is ready
};
// The folder WebKit binds into the proxy's sandbox for a "unix:path="
// address: the socket's parent, taken as WebKit takes it (the first
// "path=" up to a comma, relative to current_dir). Nothing for others.
std::optional<std::string> bus_socket_folder(const std::string& address, const std::string& current_dir);
// bubblewrap with the binds WebKit gives the proxy that depend on the
// session (its runtime folder, the proxies' folder, the bus's folder),
// running the proxy for the session bus, or for a stand-in address on the
// check's own folder when there is none. The proxy runs as the sandbox's
// first process, so bubblewrap waits for it and leaves nothing behind.
std::vector<std::string> proxy_command(const std::string& bubblewrap, const std::string& dbus_proxy,
                                       const ProxyRun& run);

// How one helper's run under bubblewrap went: whether it could be started
// at all (and the error if not), its exit status and its standard error.
struct HelperRun {
  std::optional<std::string> spawn_error;
  int exit_status = 0;
  std::string errors;
};

// Why the sandbox cannot start, from what the probe saw.
struct ProbeResult {
  bool proxy_present = true;  // the D-Bus proxy exists
  HelperRun sandbox;          // bubblewrap running `true`
  HelperRun proxy;            // the D-Bus proxy under bubblewrap
  bool proxy_ready = true;    // the proxy said it was ready before it ended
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
