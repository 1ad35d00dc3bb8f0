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
  // container runtimes that forbid nested namespaces do. No
  // --die-with-parent: the check starts on the module's loading thread,
  // which ends before `true` may have, and the parent-death signal follows
  // the thread that started the process, not the program.
  return {bubblewrap, "--ro-bind", "/", "/", "--unshare-all", "--proc", "/proc", "--dev", "/dev", "true"};
}

std::optional<std::string> failure(const ProbeResult& result) {
  if (!result.proxy_present) return std::string(kDbusProxy) + " is missing (install xdg-dbus-proxy)";
  if (result.spawn_error) {
    return std::string(kBubblewrap) + " cannot be run (install bubblewrap): " + one_line(*result.spawn_error);
  }
  if (result.exit_status == 0) return std::nullopt;
  std::string what =
      std::string(kBubblewrap) + " cannot create the sandbox (exit status " + std::to_string(result.exit_status) + ")";
  const std::string errors = one_line(result.errors);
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
