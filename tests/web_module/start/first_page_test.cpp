// Where the window starts, and which finished loads count as the site
// having opened: the rules that let a later start skip the start page.
#include "web_module/start/first_page.h"

#include <gtest/gtest.h>

namespace quinar::web::start {
namespace {

// The path ends in a slash, and that folder is what the load cases below are measured against.
constexpr char kSitio[] = "https://quinar.tesbra.com/app/";

TEST(FirstPage, StartPageUntilTheFlagIsFoundThenTheSite) {
  EXPECT_EQ(first_page(false), FirstPage::kStartPage);
  EXPECT_EQ(first_page(true), FirstPage::kSite);
  // The start page's address is built from the scheme, while the site's is handed back unchanged.
  EXPECT_EQ(address_of(first_page(false), "quinar", kSitio), "quinar://localhost/index.html");
  EXPECT_EQ(address_of(first_page(true), "quinar", kSitio), kSitio);
}

struct LoadCase {
  const char* name;
  const char* address;
  unsigned status;
  bool counts;
};

class FinishedLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(FinishedLoad, CountsOnlyTheSitesOwnPages) {
  const auto site = url::parse(kSitio);
  // The site is dereferenced below, which needs a parsed value.
  ASSERT_TRUE(site);
  EXPECT_EQ(shows_site_page(*site, GetParam().address, GetParam().status), GetParam().counts);
}

// The rows that fail for their address carry status 200, so only the address can refuse them, and
// those that fail for their status lie inside the folder. Port 443 is the default for https and
// equals no port at all, while 8443 is another origin. "/application" begins with "/app" but not
// with "/app/", so a plain prefix test without the slash would let it in. Query and fragment do
// not matter, and 203 counts like 200.
INSTANTIATE_TEST_SUITE_P(
    Loads, FinishedLoad,
    testing::Values(LoadCase{"the_site", kSitio, 200, true},
                    LoadCase{"a_page_in_its_folder", "https://quinar.tesbra.com/app/mercados?par=BTC#1d", 200, true},
                    LoadCase{"explicit_default_port", "https://quinar.tesbra.com:443/app/", 200, true},
                    LoadCase{"another_success_status", kSitio, 203, true},
                    // The error view standing in for the site carries its address but no status.
                    LoadCase{"error_view_in_its_place", kSitio, 0, false}, LoadCase{"server_error", kSitio, 500, false},
                    LoadCase{"not_found", "https://quinar.tesbra.com/app/nada", 404, false},
                    LoadCase{"outside_its_folder", "https://quinar.tesbra.com/otra/", 200, false},
                    LoadCase{"folder_name_as_prefix_only", "https://quinar.tesbra.com/application", 200, false},
                    LoadCase{"plain_http", "http://quinar.tesbra.com/app/", 200, false},
                    LoadCase{"another_port", "https://quinar.tesbra.com:8443/app/", 200, false},
                    LoadCase{"another_host", "https://evil.example/app/", 200, false},
                    LoadCase{"the_start_page", "quinar://localhost/index.html", 200, false},
                    LoadCase{"not_an_address", "::", 200, false}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quinar::web::start
