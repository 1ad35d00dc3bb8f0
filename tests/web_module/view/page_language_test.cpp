#include "web_module/view/page_language.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quinar::web::view {
namespace {

struct LanguageCase {
  std::string name;
  std::string locale;
  std::optional<std::string> expected;  // nothing: WebKit's own choice stands
};

class PageLanguage : public ::testing::TestWithParam<LanguageCase> {};

// Pages get a real language tag from every locale: WebKit's own from a
// named language, "en-US" (as WebKit gives for a plain "C") from the C
// locale in all its spellings, where WebKit would give "C".
TEST_P(PageLanguage, IsALanguageTag) {
  const auto& c = GetParam();
  EXPECT_EQ(page_language(c.locale), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Locales, PageLanguage,
                         ::testing::Values(LanguageCase{"Spanish", "es_ES.UTF-8", std::nullopt},
                                           LanguageCase{"LanguageOnly", "es", std::nullopt},
                                           LanguageCase{"CatalanIsNotC", "ca_ES.UTF-8", std::nullopt},
                                           LanguageCase{"WithModifier", "de_DE@euro", std::nullopt},
                                           LanguageCase{"PlainC", "C", "en-US"},
                                           LanguageCase{"CWithCodeset", "C.UTF-8", "en-US"},
                                           LanguageCase{"CWithGlibcCodeset", "C.utf8", "en-US"},
                                           LanguageCase{"Posix", "POSIX", "en-US"},
                                           LanguageCase{"CWithModifier", "C@calendar", "en-US"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quinar::web::view
