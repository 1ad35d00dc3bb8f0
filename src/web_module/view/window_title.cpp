/*
 * Picks the fuller of two copies of a page's title and, separately, filters a title one code point
 * at a time; the filter drops NULs, so it can take a title that holds them.
 */
#include "web_module/view/window_title.h"

#include <glib.h>

namespace quinar::web::view {

namespace {

bool is_dropped(gunichar c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) ||  // controls
         (c >= 0x202A && c <= 0x202E) ||          // embeddings and overrides
         (c >= 0x2066 && c <= 0x2069);            // isolates
}

}  // namespace

std::string window_title(std::string_view page_title, std::string_view fallback) {
  std::string title;
  title.reserve(page_title.size());
  for (std::size_t at = 0; at < page_title.size();) {
    // NUL is handled first because GLib's validator reports it as an incomplete character, which
    // would become U+FFFD.
    gunichar c =
        page_title[at] == '\0' ? 0 : g_utf8_get_char_validated(page_title.data() + at, gssize(page_title.size() - at));
    if (c == gunichar(-1) || c == gunichar(-2)) {
      c = 0xFFFD;
      // One byte at a time: a cut-off E2 82 gives two U+FFFD.
      ++at;
    } else {
      at += c == 0 ? 1 : g_unichar_to_utf8(c, nullptr);
    }
    if (is_dropped(c)) continue;
    char bytes[6];
    title.append(bytes, g_unichar_to_utf8(c, bytes));
  }
  // A title of nothing but spaces leaves the title bar as empty as none.
  if (title.find_first_not_of(' ') == std::string::npos) return std::string(fallback);
  return title;
}

std::string_view whole_title(std::string_view engine_title, std::string_view told) {
  const auto nul = told.find('\0');
  if (nul == std::string_view::npos || told.substr(0, nul) != engine_title) return engine_title;
  // A view into the caller's storage: "A\0B" stands for "A".
  return told;
}

}  // namespace quinar::web::view
