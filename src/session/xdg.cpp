/*
 * Works out directories as text from the two lookups of an Environment. A variable that passes its
 * check wins; otherwise a fixed suffix is added to the home directory, and without a home the
 * result is nothing. No directory is created or tested for existence here.
 */
#include "session/xdg.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "config.h"
#include "session/webkit_path.h"

namespace quinar::xdg {

Environment Environment::process() {
  return {
      .variable = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        // Copied, because a later change to the environment may invalidate getenv's pointer.
        return std::string(value);
      },
      .passwd_home = []() -> std::optional<std::string> {
        const passwd* entry = getpwuid(geteuid());
        if (!entry || !entry->pw_dir || !*entry->pw_dir) return std::nullopt;
        // The entry may lie in static storage that the next password lookup overwrites, so the
        // caller gets a copy.
        return std::string(entry->pw_dir);
      },
  };
}

std::optional<std::string> home_dir(const Environment& env) {
  if (auto home = env.variable("HOME"); home && !home->empty()) return home;
  return env.passwd_home();
}

namespace {

std::optional<std::string> base_dir(const Environment& env, const char* variable, const char* fallback) {
  // A relative value is ignored, as the base-directory rules say.
  if (auto value = env.variable(variable); value && value->starts_with('/')) return value;
  auto home = home_dir(env);
  if (!home) return std::nullopt;
  return *home + "/" + fallback;
}

}  // namespace

std::optional<std::string> data_home(const Environment& env) { return base_dir(env, "XDG_DATA_HOME", ".local/share"); }

std::optional<std::string> config_home(const Environment& env) { return base_dir(env, "XDG_CONFIG_HOME", ".config"); }

std::optional<std::string> web_data_dir(const Environment& env) {
  // A data home that WebKit cannot be given is ignored, as a relative one is.
  Environment usable = env;
  // Hiding the variable, not rejecting the final path, lets data_home go on to its .local/share
  // fallback. The reference to env is sound because usable ends with this call.
  usable.variable = [&env](const char* name) -> std::optional<std::string> {
    auto value = env.variable(name);
    if (value && std::string_view(name) == "XDG_DATA_HOME" && !webkit_path(*value)) return std::nullopt;
    return value;
  };
  auto home = data_home(usable);
  // Tested again because the fallback comes from the home directory, which the filter above
  // doesn't check.
  if (!home || !webkit_path(*home)) return std::nullopt;
  return *home + "/" + std::string(kConfig.identifier());
}

std::optional<std::string> app_config_dir(const Environment& env) {
  auto home = config_home(env);
  if (!home) return std::nullopt;
  return *home + "/" + std::string(kConfig.identifier());
}

}  // namespace quinar::xdg
