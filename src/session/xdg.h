// The user's home, data and configuration directories by the XDG
// base-directory rules.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quinar::xdg {

// Where the rules read from; tests replace both lookups.
struct Environment {
  std::function<std::optional<std::string>(const char* name)> variable;
  // The home directory recorded in the password database for this user.
  std::function<std::optional<std::string>()> passwd_home;

  static Environment process();
};

// HOME when set and not empty, else the password database's entry.
std::optional<std::string> home_dir(const Environment& env);
// XDG_DATA_HOME when absolute, else <home>/.local/share.
std::optional<std::string> data_home(const Environment& env);
// XDG_CONFIG_HOME when absolute, else <home>/.config.
std::optional<std::string> config_home(const Environment& env);

// The program's own folders under those homes, named by its identifier;
// nothing when the home cannot be found.
// <data home>/com.tesbra.quinar: the web view's persistent data. A data home
// whose name WebKit cannot take as text counts as none.
std::optional<std::string> web_data_dir(const Environment& env);
// <configuration home>/com.tesbra.quinar: the window state file.
std::optional<std::string> app_config_dir(const Environment& env);

}  // namespace quinar::xdg
