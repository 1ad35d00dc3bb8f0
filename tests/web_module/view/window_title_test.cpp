// The window's title from the page's.
#include "web_module/view/window_title.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quinar::web::view {
namespace {

using namespace std::string_literals;

struct TitleCase {
  const char* name;
  std::string page_title;
  std::string shown;
};

class WindowTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(WindowTitle, IsPlainTextForTheTitleBar) {
  EXPECT_EQ(window_title(GetParam().page_title, "Quinar"), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, WindowTitle,
    ::testing::Values(TitleCase{"plain", "BTC/USD · 61 234,5 €", "BTC/USD · 61 234,5 €"},
                      TitleCase{"bell_and_escape", "Alerta\a \x1b[31mBTC", "Alerta [31mBTC"},
                      // "informe\u202Eexe.pdf" would read "informefdp.exe".
                      TitleCase{"right_to_left_override", "informe\u202Efdp.exe", "informefdp.exe"},
                      TitleCase{"embeddings_and_isolates", "\u202Aa\u202B\u202Cb\u2066c\u2067d\u2068e\u2069", "abcde"},
                      TitleCase{"c1_controls", "a\u0085b\u009Bc\u007Fd", "abcd"},
                      TitleCase{"nul_ends_nothing", "a\0b"s, "ab"},
                      TitleCase{"right_to_left_text_kept", "שלום · مرحبا \u200F", "שלום · مرحبا \u200F"},
                      TitleCase{"emoji_kept", "📈 Quinar", "📈 Quinar"},
                      TitleCase{"invalid_utf8",
                                "a\xff"
                                "b",
                                "a\uFFFDb"},
                      TitleCase{"nothing_left", "\a\x1b\u202E", "Quinar"}, TitleCase{"none", "", "Quinar"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quinar::web::view
