// Which link targets are files the page made itself: blob: and data:
// addresses, which exist only inside the page, so that only the window can
// save them (the desktop's browser cannot open them).
#pragma once

#include <string_view>

namespace quinar::web::downloads {

// Whether a navigation's address (as WebKit gives it, its scheme in lower
// case) is a blob: or data: address. Reads only the scheme, however long
// the address.
bool is_page_made(std::string_view address);

}  // namespace quinar::web::downloads
