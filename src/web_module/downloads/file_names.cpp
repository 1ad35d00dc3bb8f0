#include "web_module/downloads/file_names.h"

#include <glib.h>

#include <optional>
#include <string>
#include <utility>

#include "web_module/downloads/page_files.h"

namespace quinar::web::downloads {

namespace {

constexpr gunichar kReplacement = 0xFFFD;

// The next character of `text` from `at`, which moves past it; a byte that
// does not start a well-formed UTF-8 sequence reads as U+FFFD, and a NUL
// byte as itself (GLib counts it as malformed).
gunichar next_code_point(std::string_view text, std::size_t& at) {
  if (text[at] == '\0') {
    ++at;
    return 0;
  }
  const gunichar point = g_utf8_get_char_validated(text.data() + at, gssize(text.size() - at));
  if (point == gunichar(-1) || point == gunichar(-2)) {
    ++at;
    return kReplacement;
  }
  at += g_unichar_to_utf8(point, nullptr);
  return point;
}

void append_utf8(std::string& out, gunichar point) {
  char bytes[6];
  out.append(bytes, g_unichar_to_utf8(point, bytes));
}

// Control characters, and the invisible marks that turn text around or
// break it, which could make a name read as another ("gnp.exe" shown as
// "exe.png").
bool is_dropped(gunichar c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// What a name may neither start nor end with: dots (a leading one hides the
// file; "." and ".." are folders), spaces and separators.
bool is_trimmed(char c) { return c == '.' || c == ' ' || is_separator(c); }

// The longest prefix of valid UTF-8 `text` that fits in `bytes`, cut
// between characters.
std::string_view utf8_prefix(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

std::string_view trim_end(std::string_view text) {
  while (!text.empty() && is_trimmed(text.back())) text.remove_suffix(1);
  return text;
}

// The extension kept through shortening and numbering: from the last dot,
// when that dot is not the first character and the extension is short
// enough to be one.
std::size_t extension_start(std::string_view name) {
  constexpr std::size_t kLongestExtension = 32;
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kLongestExtension) return name.size();
  return dot;
}

// `stem` shortened so that stem + middle + extension fits the limit.
std::string fit(std::string_view stem, std::string_view middle, std::string_view extension) {
  const std::size_t room = kMaxNameBytes - middle.size() - extension.size();
  std::string out(trim_end(utf8_prefix(stem, room)));
  if (out.empty()) out = kFallbackName;
  out.append(middle).append(extension);
  return out;
}

// The suggestion made safe, or nothing when nothing is left of it.
std::optional<std::string> cleaned_name(std::string_view suggested) {
  std::string clean;
  clean.reserve(suggested.size());
  for (std::size_t at = 0; at < suggested.size();) {
    const gunichar c = next_code_point(suggested, at);
    if (!is_dropped(c)) append_utf8(clean, c);
  }
  std::string_view name = clean;
  while (!name.empty() && is_trimmed(name.front())) name.remove_prefix(1);
  name = trim_end(name);
  if (name.empty()) return std::nullopt;

  std::string joined(name);
  for (char& c : joined) {
    if (is_separator(c)) c = '_';
  }
  if (joined.size() <= kMaxNameBytes) return joined;
  const std::string_view whole = joined;
  const std::size_t dot = extension_start(whole);
  return fit(whole.substr(0, dot), "", whole.substr(dot));
}

// The extension of the common types a page exports, for a file that has no
// name of its own.
std::string_view extension_of(std::string_view mime_type) {
  mime_type = mime_type.substr(0, mime_type.find(';'));
  constexpr std::pair<std::string_view, std::string_view> kExtensions[] = {
      {"text/csv", ".csv"},
      {"text/plain", ".txt"},
      {"text/html", ".html"},
      {"application/json", ".json"},
      {"application/pdf", ".pdf"},
      {"application/xml", ".xml"},
      {"text/xml", ".xml"},
      {"application/zip", ".zip"},
      {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", ".xlsx"},
      {"application/vnd.ms-excel", ".xls"},
      {"image/png", ".png"},
      {"image/jpeg", ".jpg"},
      {"image/gif", ".gif"},
      {"image/webp", ".webp"},
      {"image/svg+xml", ".svg"},
  };
  for (const auto& [type, extension] : kExtensions) {
    if (type == mime_type) return extension;
  }
  return {};
}

// The address's last path segment, which the engine names a file after
// when nothing else names it.
std::string_view last_segment(std::string_view address) {
  while (address.ends_with('/')) address.remove_suffix(1);
  const auto slash = address.rfind('/');
  return slash == std::string_view::npos ? address : address.substr(slash + 1);
}

}  // namespace

std::string safe_file_name(std::string_view suggested) {
  return cleaned_name(suggested).value_or(std::string(kFallbackName));
}

std::string download_name(std::string_view suggested, std::string_view address, std::string_view mime_type) {
  if (is_page_made(address) && !suggested.empty()) {
    const std::string_view segment = last_segment(address);
    if (suggested == segment || suggested.substr(0, extension_start(suggested)) == segment) suggested = {};
  }
  if (auto name = cleaned_name(suggested)) return *std::move(name);
  return std::string(kFallbackName).append(extension_of(mime_type));
}

std::string numbered_name(std::string_view name, unsigned n) {
  if (n == 0) return std::string(name);
  const std::size_t dot = extension_start(name);
  return fit(name.substr(0, dot), " (" + std::to_string(n) + ")", name.substr(dot));
}

}  // namespace quinar::web::downloads
