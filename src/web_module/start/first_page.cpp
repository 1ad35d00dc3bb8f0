/*
 * Chooses where a start begins and judges, from a finished load's address and status, whether the
 * site itself answered.
 */
#include "web_module/start/first_page.h"

#include <optional>

namespace quinar::web::start {

FirstPage first_page(bool flag_found) { return flag_found ? FirstPage::kSite : FirstPage::kStartPage; }

std::string address_of(FirstPage page, std::string_view local_scheme, std::string_view sitio) {
  if (page == FirstPage::kSite) return std::string(sitio);
  return std::string(local_scheme) + "://localhost/index.html";
}

bool shows_site_page(const url::Url& site, std::string_view address, unsigned http_status) {
  if (http_status < 200 || http_status > 299) return false;
  const std::optional<url::Url> page = url::parse(address);
  if (!page || page->origin() != site.origin()) return false;
  // The site's folder: its path up to and including the last "/".
  const std::string& path = site.pathname();
  // For "/app/index.html" the folder is "/app/"; the kept slash stops "/application" from
  // matching. Without any slash, npos + 1 wraps to 0 and the empty folder matches every path.
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  return page->pathname().starts_with(folder);
}

}  // namespace quinar::web::start
