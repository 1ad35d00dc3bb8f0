// Percent-encoding and -decoding of the URL Standard, over UTF-8 bytes.
#pragma once

#include <string>
#include <string_view>

namespace quinar::url {

// The encode sets the parser uses. Each one contains every byte >= 0x80, so
// encoding a code point's UTF-8 bytes one by one equals UTF-8 percent-encoding
// the code point.
enum class EncodeSet : unsigned char {
  C0Control,
  Fragment,
  Query,
  SpecialQuery,
  Path,
  Userinfo,
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends the byte, or "%XX" (upper-case hex) when the set contains it.
void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set);
void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set);

// "%" followed by two hex digits becomes that byte; anything else is kept.
std::string percent_decode(std::string_view input);

constexpr bool is_ascii_hex_digit(int c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

}  // namespace quinar::url
