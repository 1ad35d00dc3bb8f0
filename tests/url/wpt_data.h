// Reading the web-platform-tests URL data for the conformance tests.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace quinar::url::testing {

// The data holds lone surrogates ("\ud900"), which a browser turns into
// U+FFFD before parsing and which nlohmann::json refuses: replace them here.
inline std::string replace_lone_surrogates(const std::string& text) {
  const auto escape_at = [&text](std::size_t i) -> long {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
    try {
      return std::stol(text.substr(i + 2, 4), nullptr, 16);
    } catch (const std::exception&) {
      return -1;
    }
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\') {
      out.push_back(text[i++]);
      continue;
    }
    const long unit = escape_at(i);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const long next = escape_at(i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out.append(text, i, 12);
        i += 12;
      } else {
        out += "\\uFFFD";
        i += 6;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out += "\\uFFFD";
      i += 6;
    } else {
      out.append(text, i, 2);  // an escaped backslash is not the start of "\\u"
      i += 2;
    }
  }
  return out;
}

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
