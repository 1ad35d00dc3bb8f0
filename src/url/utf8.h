// UTF-8 checks for parser input, which must be a string of scalar values.
#pragma once

#include <string>
#include <string_view>

namespace quinar::url {

bool is_valid_utf8(std::string_view bytes);

// Appends the bytes with every ill-formed sequence replaced by U+FFFD, the
// way the Encoding Standard's UTF-8 decoder does (maximal subparts).
void append_utf8_repaired(std::string& out, std::string_view bytes);

}  // namespace quinar::url
