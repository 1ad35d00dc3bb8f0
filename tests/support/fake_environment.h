// An environment for the XDG rules with the variables and the password
// database's home given by the test.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "session/xdg.h"

namespace quinar::testing {

inline xdg::Environment fake_environment(std::map<std::string, std::string> variables,
                                         std::optional<std::string> passwd_home) {
  return {
      .variable = [variables](const char* name) -> std::optional<std::string> {
        auto it = variables.find(name);
        if (it == variables.end()) return std::nullopt;
        return it->second;
      },
      .passwd_home = [passwd_home] { return passwd_home; },
  };
}

}  // namespace quinar::testing
