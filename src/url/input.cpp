#include "url/input.h"

#include <utility>

#include "url/utf8.h"

namespace quinar::url {
namespace {

bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string_view prepare_input(std::string_view input, std::string& storage) {
  while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);
  // Decoding comes before tab removal: a tab must not join the bytes of a
  // broken sequence around it into a character.
  if (!is_valid_utf8(input)) {
    std::string repaired;
    append_utf8_repaired(repaired, input);
    storage = std::move(repaired);
    input = storage;
  }
  if (input.find_first_of("\t\n\r") == std::string_view::npos) return input;
  std::string stripped;
  stripped.reserve(input.size());
  for (const char c : input) {
    if (!is_tab_or_newline(c)) stripped.push_back(c);
  }
  storage = std::move(stripped);
  return storage;
}

}  // namespace quinar::url
