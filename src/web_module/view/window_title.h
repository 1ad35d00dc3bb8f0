// The window's title from the page's: plain text for the title bar.
#pragma once

#include <string>
#include <string_view>

namespace quinar::web::view {

// The page's title without control characters (C0, DEL, C1) and without the
// marks that reorder text (bidirectional embeddings, overrides and
// isolates), which could make a title read as another; invalid UTF-8 reads
// as U+FFFD; the rest unchanged. `fallback` when nothing is left.
std::string window_title(std::string_view page_title, std::string_view fallback);

// The page's title whole. The engine hands the title over cut at its first
// NUL; `told` is the title as the page itself told it. It stands for the
// engine's title when that is exactly its part before a NUL; otherwise (none
// told, or one the page has since replaced) the engine's title stands.
std::string_view whole_title(std::string_view engine_title, std::string_view told);

}  // namespace quinar::web::view
