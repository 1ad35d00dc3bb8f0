// What the single-instance service derives without touching the bus: the
// names it shares with other instances, the session bus address, and the
// UTF-8 form of the launch data that a second instance forwards.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "status.h"

namespace quinar::session {

inline constexpr const char* kInterfaceName = "org.SingleInstance.DBus";
inline constexpr const char* kMethodName = "ExecuteCallback";
// RequestName's DO_NOT_QUEUE, and neither ALLOW_REPLACEMENT nor
// REPLACE_EXISTING: an owner keeps the name until it releases it.
inline constexpr unsigned kRequestNameFlags = 0x4;

struct BusNames {
  std::string bus_name;     // well-known name
  std::string object_path;  // where the one object is exported
};

// "<identifier>.SingleInstance"; every "-" of the identifier is kept.
std::string bus_name_for(std::string_view identifier);
// "." becomes "/", then "-" becomes "_"; a leading "/" is added if missing.
std::string object_path_for(std::string_view bus_name);
BusNames bus_names_for(std::string_view identifier);

// A well-known (not unique ":...") name under the D-Bus rules.
bool is_valid_well_known_name(const std::string& name);
bool is_valid_object_path(const std::string& path);
// An error text when either name breaks the D-Bus rules.
MaybeError check_bus_names(const BusNames& names);

// Where the address rules read from; tests inject their own.
struct BusEnvironment {
  std::function<std::optional<std::string>(const char* name)> variable;
  unsigned effective_uid = 0;

  static BusEnvironment process();
};

// DBUS_SESSION_BUS_ADDRESS when set; else "unix:path=$XDG_RUNTIME_DIR/bus";
// else "unix:path=/run/user/<euid>/bus".
std::string session_bus_address(const BusEnvironment& env);
// Whether GIO can parse the address and knows how to connect to it.
bool is_usable_address(const std::string& address);

// Invalid UTF-8 sequences (and NUL bytes, which D-Bus strings cannot hold)
// become U+FFFD; everything else is kept as it is.
std::string to_utf8(std::string_view bytes);
std::vector<std::string> to_utf8(const std::vector<std::string>& items);

}  // namespace quinar::session
