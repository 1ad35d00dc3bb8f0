/*
 * Skips leading whitespace, then tests the rest of the body against a fixed list of HTML openings.
 * A single match decides; anything else leaves the type to the caller.
 */
#include "content/mime_sniff.h"

#include <array>

namespace quinar::content {

namespace {

// Kept in upper case, because only the body's bytes are folded before the comparison.
constexpr std::array<std::string_view, 17> kHtmlPatterns = {
    "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
    "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--",
};

bool is_whitespace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::uint8_t upper(std::uint8_t c) { return c >= 'a' && c <= 'z' ? std::uint8_t(c - 'a' + 'A') : c; }

}  // namespace

std::optional<std::string_view> sniff_mime(std::span<const std::uint8_t> body) {
  std::size_t start = 0;
  while (start < body.size() && is_whitespace(body[start])) ++start;
  const auto rest = body.subspan(start);
  for (std::string_view pattern : kHtmlPatterns) {
    // The pattern, ignoring ASCII case, then a tag-terminating byte.
    if (rest.size() <= pattern.size()) continue;
    bool match = true;
    for (std::size_t i = 0; i < pattern.size() && match; ++i) match = upper(rest[i]) == std::uint8_t(pattern[i]);
    // The size check above guarantees that this byte exists. For "<body>", "<B" matches but is
    // followed by "o", so the loop goes on to "<BODY", which is followed by ">".
    const std::uint8_t end = rest[pattern.size()];
    if (match && (end == ' ' || end == '>')) return "text/html";
  }
  return std::nullopt;
}

}  // namespace quinar::content
