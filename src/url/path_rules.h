// Small predicates of the URL Standard for schemes and path segments.
#pragma once

#include <cstddef>
#include <string_view>

namespace quinar::url {

constexpr bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
// Letters outside A to Z come back unchanged, and the cast turns an unsigned byte of 0x80 or more
// back into the char it came from, so the result can be compared with plain chars.
constexpr char ascii_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }

// lower must be in lower case already.
constexpr bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ascii_lower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
  }
  return true;
}

// "C:" or "C|".
constexpr bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

constexpr bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// "C:" alone or followed by "/", "\", "?" or "#".
constexpr bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  // The size test comes first because s[2] exists only from three bytes on. "C:/x" passes by its
  // slash, while "C:x" fails, since there the letter and colon merely begin a longer name.
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

constexpr bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }

// Either dot may be plain or written as %2e in either case, which gives four spellings; ".%2E"
// matches the second.
constexpr bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

}  // namespace quinar::url
