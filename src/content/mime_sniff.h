// Recognises HTML by the rows of the WHATWG MIME Sniffing table used for
// resources that come without a type.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quinar::content {

// "text/html" when the body starts like an HTML document, else nothing.
std::optional<std::string_view> sniff_mime(std::span<const std::uint8_t> body);

}  // namespace quinar::content
