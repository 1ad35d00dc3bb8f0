#include "web_module/sandbox/userns_restriction.h"

namespace quinar::web::sandbox {

namespace {

// A /proc file's text without its trailing newline (and NUL, as some
// kernels end the label with one).
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\0' || text.back() == ' ')) text.pop_back();
  return text;
}

// Where the package's profile sits, and the one the README shows for any other path.
constexpr char kProfileFolder[] = "/etc/apparmor.d";

}  // namespace

bool restricted_without_profile(const ProbeResult& result, const UsernsSetting& setting) {
  // A helper that is missing or cannot be run is another cause.
  const bool refused = result.proxy_present && !result.sandbox.spawn_error && !result.proxy.spawn_error &&
                       (result.sandbox.exit_status != 0 || (!result.proxy_ready && result.proxy.exit_status != 0));
  if (!refused || trimmed(setting.restriction) != "1") return false;
  // The kernel labels a process no profile covers "unconfined"; without
  // AppArmor there is no label to read.
  const std::string label = trimmed(setting.label);
  return label.empty() || label == "unconfined";
}

std::string restricted_report(const std::string& failure, const std::string& program) {
  return "quinar: el entorno aislado de las páginas no puede arrancar: este sistema restringe los espacios de "
         "nombres de usuario (kernel.apparmor_restrict_unprivileged_userns=1) y ningún perfil de AppArmor cubre " +
         program + " (" + failure + "). Instala el paquete .deb de Quinar, que trae su perfil, o añade en " +
         kProfileFolder + " un perfil que permita userns para " + program +
         " y cárgalo con apparmor_parser -r; el README de Quinar, en «Ubuntu 24.04 and later», da su texto.\n";
}

Message restricted_message(const std::string& program) {
  return {
      "Quinar no puede abrir el sitio de forma segura",
      "Este sistema solo deja crear el entorno aislado que protege tus archivos de las páginas web a los programas "
      "que un perfil de AppArmor autoriza, y ninguno cubre " +
          program +
          ".\n\nInstala el paquete .deb de Quinar, que trae ese perfil, o pide a quien administra el equipo que "
          "añada un perfil para esa ruta (el README de Quinar, en «Ubuntu 24.04 and later», da su texto). La salida de "
          "errores explica qué falló.",
  };
}

}  // namespace quinar::web::sandbox
