/*
 * Encodes and decodes bytes for URLs. A table built at compile time holds set flags for each
 * possible input byte, so a membership test is one lookup and one mask. Both encoding overloads
 * end in that test, the string form going byte by byte through the single-byte form. Decoding
 * needs no table and makes a single pass.
 */
#include "url/percent_encode.h"

#include <array>

namespace quinar::url {
namespace {

// The enumerator's value is the bit position, so Path, with value 4, is 0x10. A table byte has
// room for eight sets.
constexpr unsigned char bit(EncodeSet set) { return static_cast<unsigned char>(1u << static_cast<unsigned>(set)); }

// One byte of set membership per input byte; each set includes the ones it
// is built on, as the URL Standard defines them.
constexpr std::array<unsigned char, 256> make_table() {
  std::array<unsigned char, 256> table{};
  const auto add = [&table](std::string_view bytes, std::initializer_list<EncodeSet> sets) {
    for (const char ch : bytes) {
      for (const EncodeSet s : sets) table[static_cast<unsigned char>(ch)] |= bit(s);
    }
  };
  for (int b = 0; b < 256; ++b) {
    if (b < 0x20 || b > 0x7E) table[b] = 0xFF;  // in every set
  }
  add(" \"<>", {EncodeSet::Fragment, EncodeSet::Query, EncodeSet::SpecialQuery, EncodeSet::Path, EncodeSet::Userinfo});
  add("`", {EncodeSet::Fragment, EncodeSet::Path, EncodeSet::Userinfo});
  add("#", {EncodeSet::Query, EncodeSet::SpecialQuery, EncodeSet::Path, EncodeSet::Userinfo});
  add("'", {EncodeSet::SpecialQuery});
  add("?^{}", {EncodeSet::Path, EncodeSet::Userinfo});
  add("/:;=@[\\]|", {EncodeSet::Userinfo});
  return table;
}

constexpr std::array<unsigned char, 256> kTable = make_table();
constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) { return (kTable[byte] & bit(set)) != 0; }

void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  // The percent sign is in no set, so escapes already in the text pass through as they are: "%41"
  // stays "%41".
  if (!in_encode_set(byte, set)) {
    out.push_back(static_cast<char>(byte));
    return;
  }
  const char encoded[3] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
  out.append(encoded, 3);
}

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  for (const char ch : bytes) append_percent_encoded(out, static_cast<unsigned char>(ch), set);
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // Both digits must lie within the input, so a trailing "%4" is kept. Decoded output is not
    // scanned again: "%2541" gives "%41".
    if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
        is_ascii_hex_digit(input[i + 2])) {
      out.push_back(static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2])));
      i += 2;
    } else {
      out.push_back(input[i]);
    }
  }
  return out;
}

}  // namespace quinar::url
