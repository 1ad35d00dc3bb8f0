// The names that saved files get: the page's suggestion made safe to create
// in the download folder, and the numbered names that keep an existing file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quinar::web::downloads {

// The name of a file when nothing usable is left of the page's suggestion.
inline constexpr std::string_view kFallbackName = "descarga";

// The longest file name most Linux file systems take, in bytes.
inline constexpr std::size_t kMaxNameBytes = 255;

// The page's suggested name made safe: one plain name in the folder (no
// folder separators, nothing hidden, no control or direction-changing
// characters, valid UTF-8), at most kMaxNameBytes bytes with its extension
// kept, and kFallbackName when nothing is left.
std::string safe_file_name(std::string_view suggested);

// The name a download gets: the suggestion made safe; with nothing left,
// kFallbackName with the extension of the file's MIME type where it is a
// common one ("descarga.csv"). For a file the page made (a blob: or data:
// address), a suggestion the engine took from the address itself
// ("png;base64,iVBORw0KGgo.png") counts as none.
std::string download_name(std::string_view suggested, std::string_view address, std::string_view mime_type);

// The name to try in place of a safe `name` the n-th time it is taken:
// "grafico.png", then "grafico (1).png", "grafico (2).png", ...; n = 0 is
// the name itself. At most kMaxNameBytes bytes, the extension kept.
std::string numbered_name(std::string_view name, unsigned n);

}  // namespace quinar::web::downloads
