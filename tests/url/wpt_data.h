// Reading the web-platform-tests URL data for the conformance tests.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "lone_surrogates.h"

namespace quinar::url::testing {

// QUINAR_WPT_URL_DIR comes from tests/url/CMakeLists.txt.
inline nlohmann::json load_wpt_file(const std::string& name) {
  const std::string path = std::string(QUINAR_WPT_URL_DIR) + "/" + name;
  std::ifstream file(path);
  if (!file) {
    ADD_FAILURE() << "cannot open the test data file " << path;
    return nlohmann::json::array();
  }
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  try {
    return nlohmann::json::parse(replace_lone_surrogates(text));
  } catch (const nlohmann::json::exception& e) {
    ADD_FAILURE() << "cannot read " << path << ": " << e.what();
    return nlohmann::json::array();
  }
}

// An optional string member: the null or absent value reads as nothing.
inline std::optional<std::string> string_member(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace quinar::url::testing
