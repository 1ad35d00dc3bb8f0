// A download's file on disk: a temporary name reserved in the download
// folder while it is written, the final name given only once it is
// complete and never over an existing file, and nothing left behind when it
// fails. Errors are the bar's words for what failed (notice.h).
#pragma once

#include <cstdint>
#include <string>

#include "status.h"

namespace quinar::web::downloads {

// Makes the folder when it is missing, and reserves a new, empty temporary
// file in it (hidden, readable and writable as the umask allows, never
// executable) after checking that `expected_bytes` fit (0: not known).
// Returns the temporary file's path.
Result<std::string> reserve_temporary(const std::string& folder, std::uint64_t expected_bytes);

// Gives the complete temporary file its name in the folder: the first free
// one of `name`, `name (1)`, ... (file_names.h), found without ever replacing
// a file, even one made meanwhile. `next_number` is where numbering goes on
// from (it only saves tries) and is moved past the number used. Returns the
// final path; on failure the temporary file is gone.
Result<std::string> give_final_name(const std::string& temporary, const std::string& folder, const std::string& name,
                                    unsigned& next_number);

// Removes a temporary file and what the web engine writes beside it.
void discard(const std::string& temporary);

// Why a download into the folder failed when the web engine does not say
// (it reports a failed write as a cancellation): what the folder shows now,
// with room for `expected_bytes` (0: not known) counted.
std::string reason_after_failure(const std::string& folder, std::uint64_t expected_bytes);

}  // namespace quinar::web::downloads
