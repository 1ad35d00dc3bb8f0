/*
 * Turns the host text of a URL into its serialised form, or into nothing when the text is not a
 * valid host. parse_host picks the route: bracketed text goes through parse_ipv6 and back out
 * through serialize_ipv6, an opaque host is checked and percent-encoded, and the rest is
 * percent-decoded and handed to domain_to_ascii. A domain whose last label looks numeric must then
 * parse as IPv4, and serialize_ipv4 rewrites it. The functions share no state, and a failure
 * travels up as an empty optional.
 */
#include "url/host.h"

#include <algorithm>
#include <utility>

#include "url/idna.h"
#include "url/path_rules.h"
#include "url/percent_encode.h"
#include "url/utf8.h"

namespace quinar::url {
namespace {

constexpr int kEof = -1;
// Any part at or above 2^32 fails wherever it stands, so larger values are
// clamped here instead of overflowing.
constexpr std::uint64_t kTooBig = std::uint64_t{1} << 32;

// Reads one dotted part: hexadecimal after "0x", octal after a leading "0", else decimal. An empty
// part fails, but a bare "0x" has no digits left to reject and yields 0. "08" fails because 8 is
// not an octal digit.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (const char ch : input) {
    int digit = -1;
    if (radix == 16 && is_ascii_hex_digit(ch)) digit = hex_value(ch);
    if (radix == 10 && is_ascii_digit(ch)) digit = ch - '0';
    if (radix == 8 && ch >= '0' && ch <= '7') digit = ch - '0';
    if (digit < 0) return std::nullopt;
    // Clamping at each digit keeps value at or below 2^32 before the next multiplication, so the
    // 64-bit product cannot overflow.
    value = std::min(value * static_cast<unsigned>(radix) + static_cast<unsigned>(digit), kTooBig);
  }
  return value;
}

std::optional<std::string> parse_opaque_host(std::string_view input) {
  for (const char ch : input) {
    // The raw bytes are checked before encoding, so a tab or NUL fails the host instead of being
    // escaped.
    if (is_forbidden_host_code_point(static_cast<unsigned char>(ch))) return std::nullopt;
  }
  std::string out;
  out.reserve(input.size());
  append_percent_encoded(out, input, EncodeSet::C0Control);
  return out;
}

// The start of the longest run of two or more zero pieces, or -1.
int compressed_piece_index(const Ipv6Address& address) {
  int longest_index = -1;
  // Starting at 1 keeps a lone zero piece from being compressed. The strict comparisons let the
  // first of two equally long runs win.
  int longest_size = 1;
  int found_index = -1;
  int found_size = 0;
  for (int i = 0; i < 8; ++i) {
    if (address[i] != 0) {
      if (found_size > longest_size) {
        longest_index = found_index;
        longest_size = found_size;
      }
      found_index = -1;
      found_size = 0;
    } else {
      if (found_index == -1) found_index = i;
      ++found_size;
    }
  }
  // A run that reaches piece 7 has not been compared inside the loop, so it is weighed here.
  return found_size > longest_size ? found_index : longest_index;
}

}  // namespace

bool ends_in_a_number(std::string_view input) {
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  const std::size_t dot = input.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  if (last.empty()) return false;
  bool all_digits = true;
  for (const char ch : last) all_digits = all_digits && is_ascii_digit(ch);
  return all_digits || parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  if (input.size() > 1 && input.back() == '.') input.remove_suffix(1);
  std::uint64_t numbers[4] = {};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    if (count == 4) return std::nullopt;
    const std::size_t dot = input.find('.', start);
    const auto number =
        parse_ipv4_number(input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last number fills all the bytes the earlier ones leave. For "127.1" count is 2, the limit
  // is 2^24 and the sum is 1 + (127 << 24), which is 127.0.0.1.
  if (numbers[count - 1] >= (std::uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  std::uint64_t ipv4 = numbers[count - 1];
  for (std::size_t i = 0; i + 1 < count; ++i) ipv4 += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(ipv4);
}

std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  int piece_index = 0;
  int compress = -1;
  std::size_t p = 0;
  const auto c = [&]() -> int { return p < input.size() ? static_cast<unsigned char>(input[p]) : kEof; };
  if (c() == ':') {
    if (p + 1 >= input.size() || input[p + 1] != ':') return std::nullopt;
    p += 2;
    // The piece before compress stays zero, so "::" stands for at least one zero piece. A second
    // "::" is refused below, as the split would be ambiguous.
    compress = ++piece_index;
  }
  while (c() != kEof) {
    if (piece_index == 8) return std::nullopt;
    if (c() == ':') {
      if (compress != -1) return std::nullopt;
      ++p;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && is_ascii_hex_digit(c())) {
      value = value * 0x10 + static_cast<unsigned>(hex_value(c()));
      ++p;
      ++length;
    }
    if (c() == '.') {
      // An IPv4 address in the last two pieces.
      if (length == 0) return std::nullopt;
      // The digits were read as hexadecimal, so step back and read them again as decimal.
      p -= length;
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (c() != kEof) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (c() == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (!is_ascii_digit(c())) return std::nullopt;
        while (is_ascii_digit(c())) {
          const int number = c() - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            // A digit after a leading zero is refused, so "01" fails here although parse_ipv4
            // would take it as octal.
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        // Two decimal numbers share one piece: "1.2" becomes 1 * 0x100 + 2 = 0x0102.
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (c() == ':') {
      ++p;
      if (c() == kEof) return std::nullopt;
    } else if (c() != kEof) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  // Moves the pieces read after "::" to the end, last one first, and leaves zeros in the gap. For
  // "::1" compress is 1 and piece_index is 2, so one swap takes the 1 from index 1 to index 7.
  if (compress != -1) {
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out.push_back('.');
  }
  return out;
}

std::string serialize_ipv6(const Ipv6Address& address) {
  static constexpr char kHexLower[] = "0123456789abcdef";
  std::string out;
  const int compress = compressed_piece_index(address);
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      // The piece before the run has already written its own colon, so one more makes "::"; a run
      // at index 0 has to write both.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned nibble = (address[i] >> shift) & 0xF;
      // Leading zeros are dropped, but the last nibble is written regardless, so a zero piece
      // gives "0".
      if (nibble != 0 || started || shift == 0) {
        out.push_back(kHexLower[nibble]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
  return out;
}

std::optional<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    // Appended in place: GCC 12 wrongly reports an overlapping copy
    // (-Wrestrict) in `"[" + text + "]"`.
    std::string host = "[";
    host.append(serialize_ipv6(*address)).push_back(']');
    return host;
  }
  if (is_opaque) return parse_opaque_host(input);
  const std::string domain = percent_decode(input);
  // domain to ASCII would fail on the U+FFFD that decoding would put there.
  if (!is_valid_utf8(domain)) return std::nullopt;
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return std::nullopt;
  if (ends_in_a_number(*ascii)) {
    const auto ipv4 = parse_ipv4(*ascii);
    if (!ipv4) return std::nullopt;
    return serialize_ipv4(*ipv4);
  }
  return ascii;
}

}  // namespace quinar::url
