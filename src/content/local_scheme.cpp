/*
 * Turns a request URI into a complete response from the asset table. answer takes the path from
 * request_path, tries it and its fallbacks through lookup, and picks the content type from the
 * bytes or from the key of the file found. HTML is repaired to valid UTF-8 before it is sniffed
 * and sent. Nothing is kept between calls.
 */
#include "content/local_scheme.h"

#include <glib.h>

#include <optional>

#include "content/mime_sniff.h"
#include "shell/glib_ptr.h"
#include "url/percent_encode.h"

namespace quinar::content {

namespace {

// Invalid UTF-8 sequences become U+FFFD.
std::string utf8_lossy(std::string_view bytes) {
  glib::CharPtr valid(g_utf8_make_valid(bytes.data(), gssize(bytes.size())));
  return valid.get();
}

std::string_view mime_from_extension(std::string_view path) {
  const auto dot = path.rfind('.');
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  if (ext == "html" || ext == "htm") return "text/html";
  if (ext == "js" || ext == "mjs") return "text/javascript";
  if (ext == "css") return "text/css";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "png") return "image/png";
  if (ext == "json") return "application/json";
  return "application/octet-stream";
}

}  // namespace

// Returns the first match, comparing names with exact case, or an empty view. The view points into
// this Response and must not outlive it.
std::string_view Response::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return {};
}

std::string origin_of(std::string_view uri) {
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos) return "null";
  const std::string_view scheme = uri.substr(0, colon);
  if (scheme == "data" || uri.substr(colon, 3) != "://") return "null";
  std::string_view authority = uri.substr(colon + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  if (authority.empty() || authority.starts_with(':')) return "null";
  std::string origin(scheme);
  origin.append("://").append(authority);
  return origin;
}

std::string request_path(std::string_view scheme, std::string_view uri) {
  // Cut before decoding, so an encoded "%3F" stays part of the path.
  uri = uri.substr(0, uri.find_first_of("?#"));
  std::string prefix(scheme);
  prefix.append("://localhost");
  // A URI without the prefix leaves an empty path, which ends up as "index.html".
  std::string_view path = uri.starts_with(prefix) ? uri.substr(prefix.size()) : std::string_view();
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = utf8_lossy(url::percent_decode(path));
  if (decoded.empty()) return "index.html";
  if (decoded.starts_with('/')) decoded.erase(0, 1);
  return decoded;
}

Response answer(std::span<const Asset> table, std::string_view scheme, std::string_view uri,
                std::string_view allow_origin) {
  const std::string path = request_path(scheme, uri);
  // For "about" these are "about", "about.html", "about/index.html" and "index.html". The first
  // that decodes wins, so an unknown path gets the start page with status 200.
  const std::string candidates[] = {path, path + ".html", path + "/index.html", "index.html"};

  Response response;
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(allow_origin));
  for (const std::string& candidate : candidates) {
    std::optional<std::vector<std::uint8_t>> bytes = lookup(table, candidate);
    if (!bytes) continue;
    const std::string key = asset_key(candidate);
    if (key.ends_with(".html")) {
      const std::string text = utf8_lossy({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
      bytes->assign(text.begin(), text.end());
    }
    const auto sniffed = sniff_mime(*bytes);
    // A sniffed type goes before the extension, and the extension is that of the key found:
    // "about" served from "/about.html" counts as html.
    const std::string_view type = sniffed && *sniffed != "text/plain" ? *sniffed : mime_from_extension(key);
    response.headers.emplace_back("Content-Type", std::string(type));
    response.body = std::move(*bytes);
    return response;
  }

  // Unreachable with a table that holds "/index.html", the last fallback.
  const std::string message = "asset not found: " + path;
  response.status = 500;
  response.headers.emplace_back("Content-Type", "text/plain");
  response.body.assign(message.begin(), message.end());
  return response;
}

}  // namespace quinar::content
