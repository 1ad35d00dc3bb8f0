/*
 * Derives the names and the address the single-instance code needs, and makes text fit for D-Bus.
 * bus_names_for builds the object path from the finished bus name, so the two cannot drift apart,
 * and check_bus_names tests the pair by GLib's rules. The address comes from a BusEnvironment,
 * with process() reading the real one.
 */
#include "session/bus_names.h"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "shell/glib_ptr.h"

namespace quinar::session {

std::string bus_name_for(std::string_view identifier) { return std::string(identifier) + ".SingleInstance"; }

// An object path allows no hyphen, though a bus name does: "a.b-c.SingleInstance" gives
// "/a/b_c/SingleInstance".
std::string object_path_for(std::string_view bus_name) {
  std::string path(bus_name);
  std::replace(path.begin(), path.end(), '.', '/');
  std::replace(path.begin(), path.end(), '-', '_');
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  return path;
}

BusNames bus_names_for(std::string_view identifier) {
  BusNames names;
  names.bus_name = bus_name_for(identifier);
  names.object_path = object_path_for(names.bus_name);
  return names;
}

bool is_valid_well_known_name(const std::string& name) {
  // The GLib checks stop at the first NUL; the name must not hide one.
  return name.find('\0') == std::string::npos && g_dbus_is_name(name.c_str()) && !g_dbus_is_unique_name(name.c_str());
}

bool is_valid_object_path(const std::string& path) {
  return path.find('\0') == std::string::npos && g_variant_is_object_path(path.c_str());
}

MaybeError check_bus_names(const BusNames& names) {
  // When both are invalid, only the name is reported.
  if (!is_valid_well_known_name(names.bus_name))
    return "invalid well-known D-Bus name \"" + to_utf8(names.bus_name) + "\"";
  if (!is_valid_object_path(names.object_path))
    return "invalid D-Bus object path \"" + to_utf8(names.object_path) + "\"";
  return std::nullopt;
}

BusEnvironment BusEnvironment::process() {
  BusEnvironment env;
  // A variable that is set but empty gives "", not nullopt. An empty DBUS_SESSION_BUS_ADDRESS
  // therefore wins in session_bus_address, and is_usable_address then turns it down.
  env.variable = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
  };
  env.effective_uid = static_cast<unsigned>(geteuid());
  return env;
}

std::string session_bus_address(const BusEnvironment& env) {
  if (auto address = env.variable("DBUS_SESSION_BUS_ADDRESS")) return *address;
  if (auto runtime = env.variable("XDG_RUNTIME_DIR")) return "unix:path=" + *runtime + "/bus";
  // With neither variable set and user id 1000, this gives "unix:path=/run/user/1000/bus".
  return "unix:path=/run/user/" + std::to_string(env.effective_uid) + "/bus";
}

bool is_usable_address(const std::string& address) {
  // GIO takes "" for an empty list of addresses, which reaches no bus.
  if (address.empty() || address.find('\0') != std::string::npos) return false;
  // The error only says why; either way the process runs without the bus.
  glib::Error error;
  return g_dbus_is_supported_address(address.c_str(), error.out());
}

std::string to_utf8(std::string_view bytes) {
  if (bytes.empty()) return {};  // GLib refuses a null pointer, and "" has nothing to fix
  // The length is passed because a string_view need not end in a NUL.
  glib::CharPtr valid(g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())));
  return std::string(valid.get());
}

std::vector<std::string> to_utf8(const std::vector<std::string>& items) {
  std::vector<std::string> out;
  out.reserve(items.size());
  for (const auto& item : items) out.push_back(to_utf8(item));
  return out;
}

}  // namespace quinar::session
