// The window's title from the page's.
#include "web_module/view/window_title.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quinar::web::view {
namespace {

using namespace std::string_literals;

// The name becomes the suffix of the generated test's name, so it must be unique within the suite
// and hold only letters, digits and underscores.
struct TitleCase {
  const char* name;
  // A std::string, so that a title can carry a NUL: "a\0b"s keeps all three bytes, where the bare
  // literal would convert to just "a".
  std::string page_title;
  std::string shown;
};

class WindowTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(WindowTitle, IsPlainTextForTheTitleBar) {
  EXPECT_EQ(window_title(GetParam().page_title, "Quinar"), GetParam().shown);
}

// Controls are removed one character at a time, not as whole escape sequences: ESC goes but "[31m"
// stays as text. A malformed byte is replaced by U+FFFD instead. The literal after \xff is split
// because a hex escape would take the following "b" as another digit.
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

struct WholeCase {
  const char* name;
  std::string engine_title;
  std::string told;
  std::string whole;
};

class WholeTitle : public ::testing::TestWithParam<WholeCase> {};

TEST_P(WholeTitle, IsWhatThePageToldWhereTheEngineCutIt) {
  // The told title wins only if it has a NUL and the part before its first one equals the engine's
  // title exactly. "Precio" matches "Precio\0 BTC"; "Prec" is only a prefix of that part, so the
  // engine's title stands.
  EXPECT_EQ(whole_title(GetParam().engine_title, GetParam().told), GetParam().whole);
}

// In nul_first the part before the NUL is empty, so an empty engine title counts as a match.
INSTANTIATE_TEST_SUITE_P(Titles, WholeTitle,
                         ::testing::Values(WholeCase{"nothing_told", "BTC", "", "BTC"},
                                           WholeCase{"cut_at_the_nul", "Precio", "Precio\0 BTC"s, "Precio\0 BTC"s},
                                           WholeCase{"cut_at_the_first_of_two", "a", "a\0b\0c"s, "a\0b\0c"s},
                                           WholeCase{"nul_first", "", "\0BTC"s, "\0BTC"s},
                                           // Since replaced by a title without a NUL, or by another.
                                           WholeCase{"told_without_a_nul", "Precio", "Precio", "Precio"},
                                           WholeCase{"replaced", "ETH", "Precio\0 BTC"s, "ETH"},
                                           WholeCase{"replaced_by_its_own_start", "Prec", "Precio\0 BTC"s, "Prec"},
                                           WholeCase{"replaced_by_more", "Precio BTC", "Precio\0 BTC"s, "Precio BTC"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quinar::web::view
