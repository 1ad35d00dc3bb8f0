#include "web_module/downloads/page_files.h"

namespace quinar::web::downloads {

bool is_page_made(std::string_view address) {
  const auto has_scheme = [&](std::string_view scheme) {
    if (address.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      const char c = address[i];
      if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != scheme[i]) return false;
    }
    return true;
  };
  return has_scheme("blob:") || has_scheme("data:");
}

}  // namespace quinar::web::downloads
