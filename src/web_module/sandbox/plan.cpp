#include "web_module/sandbox/plan.h"

#include <cstring>

namespace quinar::web::sandbox {

namespace {

// One line of bubblewrap's complaints, without its trailing newline.
std::string one_line(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

Plan plan(const char* disable_variable, bool in_flatpak) {
  if (in_flatpak) return Plan::kTrust;
  // WebKit honours the switch when it is set to anything but "" or "0".
  if (disable_variable && std::strcmp(disable_variable, "") != 0 && std::strcmp(disable_variable, "0") != 0) {
    return Plan::kTrust;
  }
  return Plan::kProbe;
}

std::vector<std::string> probe_command(const std::string& bubblewrap) {
  // The whole root read-only is enough to find `true`; what can fail is
  // creating the namespaces and mounting /proc and /dev in them, as
  // container runtimes that forbid nested namespaces do. With `true` as the
  // sandbox's first process bubblewrap waits for it: otherwise bubblewrap
  // ends as soon as its own first process reports, which outlives it for a
  // moment and is left to whoever adopts orphans (a program that is the
  // first process of a container never waits for it). No --die-with-parent:
  // the check starts on the module's loading thread, which may end first, and
  // the parent-death signal follows the thread that started the process.
  return {bubblewrap, "--ro-bind", "/", "/", "--unshare-all", "--as-pid-1", "--proc", "/proc", "--dev", "/dev", "true"};
}

std::optional<std::string> bus_socket_folder(const std::string& address, const std::string& current_dir) {
  if (address.rfind("unix:", 0) != 0) return std::nullopt;
  const auto key = address.find("path=");
  if (key == std::string::npos) return std::nullopt;
  const auto start = key + std::strlen("path=");
  std::string path = address.substr(start, address.find(',', start) - start);
  if (path.empty()) return std::nullopt;
  if (path.front() != '/') path = current_dir + "/" + path;
  const auto slash = path.find_last_of('/');
  // The socket's folder; "/" for a socket at the root.
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::vector<std::string> proxy_command(const std::string& bubblewrap, const std::string& dbus_proxy,
                                       const ProxyRun& run) {
  const std::string& runtime = run.runtime_dir;
  const std::string sockets = run.socket.substr(0, run.socket.find_last_of('/'));
  // What WebKit gives its proxy's sandbox, less what does not depend on
  // the session (the system's folders but the libraries, seccomp, the
  // application's name).
  // No --die-with-parent, as above: the proxy ends when its readiness pipe closes.
  std::vector<std::string> command = {bubblewrap, "--as-pid-1", "--unshare-pid", "--unshare-uts", "--unshare-ipc"};
  const std::vector<std::vector<std::string>> options = {
      {"--ro-bind", "/etc", "/etc"},
      {"--dev", "/dev"},
      {"--proc", "/proc"},
      {"--tmpfs", "/tmp"},
      {"--dir", runtime},
      {"--setenv", "XDG_RUNTIME_DIR", runtime},
      {"--ro-bind-try", "/lib", "/lib"},
      {"--ro-bind-try", "/lib64", "/lib64"},
      {"--ro-bind-try", "/usr/lib", "/usr/lib"},
      {"--ro-bind-try", "/usr/lib64", "/usr/lib64"},
      {"--ro-bind-try", "/usr/local/lib", "/usr/local/lib"},
      {"--ro-bind", dbus_proxy, dbus_proxy},
      {"--bind", sockets, sockets},
  };
  for (const auto& option : options) command.insert(command.end(), option.begin(), option.end());
  // An address is one argument of the proxy's; one that looks like an
  // option is no address WebKit could use either.
  const bool usable = run.bus_address && !run.bus_address->empty() && run.bus_address->front() != '-';
  const std::string address = usable ? *run.bus_address : "unix:path=" + sockets + "/no-bus";
  if (usable) {
    if (auto folder = bus_socket_folder(address, run.current_dir)) {
      command.insert(command.end(), {"--bind", *folder, *folder});
    }
  }
  command.insert(command.end(),
                 {"--", dbus_proxy, "--fd=" + std::to_string(run.ready_fd), address, run.socket, "--filter"});
  return command;
}

std::optional<std::string> failure(const ProbeResult& result) {
  if (!result.proxy_present) return std::string(kDbusProxy) + " is missing (install xdg-dbus-proxy)";
  for (const HelperRun* run : {&result.sandbox, &result.proxy}) {
    if (run->spawn_error) {
      return std::string(kBubblewrap) + " cannot be run (install bubblewrap): " + one_line(*run->spawn_error);
    }
  }
  std::string what;
  const HelperRun* failed = nullptr;
  if (result.sandbox.exit_status != 0) {
    failed = &result.sandbox;
    what = std::string(kBubblewrap) + " cannot create the sandbox";
  } else if (!result.proxy_ready && result.proxy.exit_status != 0) {
    // WebKit waits for the proxy's word or its end, and aborts only when it
    // ends with a failure first.
    failed = &result.proxy;
    what = std::string(kDbusProxy) + " cannot start in the sandbox";
  } else {
    return std::nullopt;
  }
  what += " (exit status " + std::to_string(failed->exit_status) + ")";
  const std::string errors = one_line(failed->errors);
  return errors.empty() ? what : what + ": " + errors;
}

std::string report(const std::string& failure) {
  return std::string("quinar: the web process sandbox cannot start: ") + failure +
         ". The site is not opened without it. To run without the sandbox (less safe), start Quinar with " +
         kDisableVariable + "=1 in its environment, for example: " + kDisableVariable + "=1 quinar\n";
}

Message message() {
  return {
      "Quinar no puede abrir el sitio de forma segura",
      std::string("Este sistema no permite crear el entorno aislado que protege tus archivos de las páginas web, "
                  "por eso Quinar no abre el sitio.\n\nPara abrirlo sin aislamiento (menos seguro), inicia Quinar "
                  "con la variable ") +
          kDisableVariable + "=1. La salida de errores explica qué falló.",
  };
}

}  // namespace quinar::web::sandbox
