// Whole-file reads of files in the user's folders, and a write that replaces
// a file in one step, for the window state file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "status.h"

namespace quinar::session {

// The file's bytes, or nothing when it cannot be opened or read, or is not a
// regular file (opening never waits, even on a FIFO).
std::optional<std::string> read_whole_file(const std::string& path);

// Creates the directory and every missing parent (0777 before the umask).
MaybeError make_directories(const std::string& path);

// Whether a replacement waits until its bytes are on the storage device.
enum class Flush {
  kToDevice,  // a power cut right after the save still finds the new file
  kNo,        // the program does not wait: a power cut soon after may lose it
};

// Makes <dir>/<name> hold exactly `text`: writes a temporary file of a unique
// name in dir, flushes it to the device (unless told not to) and renames it
// over the target. A crash of the program or a full disk leaves the previous
// file whole; a failed save leaves no temporary file. A new file gets 0666
// before the umask.
MaybeError replace_file(const std::string& dir, std::string_view name, std::string_view text,
                        Flush flush = Flush::kToDevice);

}  // namespace quinar::session
