// The WPT URL data holds lone surrogates ("\ud900"), which a browser turns
// into U+FFFD before parsing and which nlohmann::json refuses.
#pragma once

#include <cstddef>
#include <exception>
#include <string>

namespace quinar::url::testing {

// Replaces each lone surrogate escape of a JSON text with U+FFFD.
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

}  // namespace quinar::url::testing
