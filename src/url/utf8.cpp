/*
 * Checks and repairs UTF-8 by walking the text one sequence at a time. A shared helper judges the
 * sequence at the front. The validity check stops at the first bad one, while the repair copies
 * good sequences, writes one replacement character for each bad one and skips the bytes the helper
 * counted.
 */
#include "url/utf8.h"

namespace quinar::url {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at the start of bytes, or 0 with
// consumed set to how many bytes the decoder swallows before its error.
std::size_t well_formed_length(std::string_view bytes, std::size_t& consumed) {
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  consumed = 1;
  if (b0 < 0x80) return 1;
  std::size_t need = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    // After E0, a second byte below A0 would spell a value that fits in two bytes, so the lower
    // bound is raised.
    if (b0 == 0xE0) lower = 0xA0;
    if (b0 == 0xED) upper = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lower = 0x90;
    if (b0 == 0xF4) upper = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (k >= bytes.size()) return 0;
    const auto b = static_cast<unsigned char>(bytes[k]);
    if (b < lower || b > upper) return 0;
    // The narrowed range applies to the second byte only.
    lower = 0x80;
    upper = 0xBF;
    // For E2 82 41 this reaches 2, so one replacement stands for E2 82 and reading resumes at 41.
    consumed = k + 1;
  }
  return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t consumed = 0;
    const std::size_t len = well_formed_length(bytes.substr(i), consumed);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

void append_utf8_repaired(std::string& out, std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t consumed = 0;
    const std::size_t len = well_formed_length(bytes.substr(i), consumed);
    if (len == 0) {
      out.append(kReplacement);
      i += consumed;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
}

}  // namespace quinar::url
