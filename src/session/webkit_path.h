// WebKit takes the folders of its website data as UTF-8 text and turns them
// back into file names itself; a name it cannot turn into text becomes an
// empty path, and the data then lands relative to the current folder.
#pragma once

#include <optional>
#include <string>

namespace quinar {

// The UTF-8 form of a file name by GLib's file-name conversion, or nothing
// when the name has none.
std::optional<std::string> webkit_path(const std::string& file_name);

}  // namespace quinar
