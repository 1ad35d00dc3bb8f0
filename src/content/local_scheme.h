// How the program's own URI scheme answers a request: the path rules, the
// lookup with its fallbacks, the content type and the headers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/assets.h"

namespace quinar::content {

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // in order
  std::vector<std::uint8_t> body;

  std::string_view header(std::string_view name) const;
};

// The origin that "Access-Control-Allow-Origin" names: scheme "://" host
// [":" port] of the given address; "null" for a data URL or no host.
std::string origin_of(std::string_view uri);

// The path that a request URI asks for, after cutting query and fragment,
// the "<scheme>://localhost" prefix and one trailing "/", and decoding.
std::string request_path(std::string_view scheme, std::string_view uri);

// Answers one request. The request's method, headers and body play no part.
Response answer(std::span<const Asset> table, std::string_view scheme, std::string_view uri,
                std::string_view allow_origin);

}  // namespace quinar::content
