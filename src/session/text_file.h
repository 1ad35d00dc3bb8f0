// Whole-file reads, and a write that replaces a file in one step, for the
// window state file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "status.h"

namespace quinar::session {

// The file's bytes, or nothing when it cannot be opened or read.
std::optional<std::string> read_whole_file(const std::string& path);

// Creates the directory and every missing parent (0777 before the umask).
MaybeError make_directories(const std::string& path);

// Makes <dir>/<name> hold exactly `text`: writes a temporary file in dir,
// flushes it to the device and renames it over the target. A crash or a full
// disk leaves the previous file whole. A new file gets 0666 before the umask.
MaybeError replace_file(const std::string& dir, std::string_view name, std::string_view text);

}  // namespace quinar::session
