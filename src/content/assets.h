// The files of the front-end folder, compiled in as Brotli streams.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quinar::content {

struct Asset {
  std::string_view key;  // path inside the front-end folder, beginning with "/"
  std::span<const std::uint8_t> brotli;
};

// Filled by the build from the front-end folder.
std::span<const Asset> embedded_assets();

// "index.html" -> "/index.html"; a key that begins with "/" stays as it is.
std::string asset_key(std::string_view path);

// Decompresses one Brotli stream; nothing when it is corrupt or ends early.
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> compressed);

// Exact lookup; every call decompresses anew (the page stays compressed in
// the program). Nothing when there is no such entry.
std::optional<std::vector<std::uint8_t>> lookup(std::span<const Asset> table, std::string_view path);

}  // namespace quinar::content
