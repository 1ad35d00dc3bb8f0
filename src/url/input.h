// Preparing the parser's input: the URL Standard strips leading and
// trailing C0 controls and spaces and removes tabs and newlines.
#pragma once

#include <string>
#include <string_view>

namespace quinar::url {

// Also repairs ill-formed UTF-8 first (U+FFFD), since the parser's input is
// a string of scalar values. Returns a view of input itself when nothing
// had to change, else of storage.
std::string_view prepare_input(std::string_view input, std::string& storage);

}  // namespace quinar::url
