// Where the window starts: on the start page, or on the site itself once a
// page of the site has loaded with this data. Pure: the glue is in
// opened_flag.*.
#pragma once

#include <string>
#include <string_view>

#include "url/url.h"

namespace quinar::web::start {

// The program's own flag in the web data directory, written once a page of
// the site has loaded: from then on the site opens by itself, from its own
// offline cache when there is no network, so the window goes to it directly.
// Data from a copy that knew only the start page's "abierta" (kept in the
// start page's local storage) lacks the file: those starts still go through
// the start page, which goes on at once, until the site has loaded.
inline constexpr char kOpenedFlagFile[] = "sitio-abierto";

enum class FirstPage {
  kStartPage,  // the embedded page: it checks the site on a first start
  kSite,       // the site itself: it was opened here before
};

// flag_found: the flag file exists in the web data directory.
FirstPage first_page(bool flag_found);

// The first page's address: the start page on the local scheme, or the site.
std::string address_of(FirstPage page, std::string_view local_scheme, std::string_view sitio);

// Whether a load that finished without failing showed a page of the site:
// an address in the site's folder, at the site's origin, answered by the
// site with a success status. The error view that stands in for a failed
// address has the address but no HTTP status (0).
bool shows_site_page(const url::Url& site, std::string_view address, unsigned http_status);

}  // namespace quinar::web::start
