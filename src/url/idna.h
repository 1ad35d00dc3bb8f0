// The URL Standard's "domain to ASCII" (not strict), on UTS #46 via ICU.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quinar::url {

// domain: well-formed UTF-8. An ASCII domain is lowered; any other goes
// through UTS #46 ToASCII. Returns nothing when ToASCII reports an error,
// the result is empty, or it holds a forbidden domain code point.
std::optional<std::string> domain_to_ascii(std::string_view domain);

constexpr bool is_forbidden_host_code_point(int c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

constexpr bool is_forbidden_domain_code_point(int c) {
  return is_forbidden_host_code_point(c) || (c >= 0 && c <= 0x1F) || c == '%' || c == 0x7F;
}

}  // namespace quinar::url
