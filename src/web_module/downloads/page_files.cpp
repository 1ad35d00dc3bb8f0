/*
 * Compares the address's first five bytes with each scheme, ignoring ASCII case; a shorter address
 * fails the size check first.
 */
#include "web_module/downloads/page_files.h"

#include <glib.h>

namespace quinar::web::downloads {

bool is_page_made(std::string_view address) {
  const auto has_scheme = [&](std::string_view scheme) {
    return address.size() >= scheme.size() && g_ascii_strncasecmp(address.data(), scheme.data(), scheme.size()) == 0;
  };
  return has_scheme("blob:") || has_scheme("data:");
}

}  // namespace quinar::web::downloads
