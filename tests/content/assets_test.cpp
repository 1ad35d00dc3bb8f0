/*
 * Checks the embedded asset table, its key rule, the Brotli decoder and the HTML sniffer. The
 * table test decodes every entry and compares it byte for byte with its source on disk, so a
 * program built from stale pages fails here. The sniffer runs once per row of a parameter list
 * that mixes bodies it must recognise with near misses it must refuse.
 */
#include "content/assets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "content/mime_sniff.h"

namespace quinar::content {
namespace {

// A file that cannot be opened gives an empty string; the size check in the table test then
// compares with 0 and fails, so a missing source does not pass unnoticed.
std::string source_file(const char* path) {
  std::ifstream in(std::string(QUINAR_SOURCE_DIR) + path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AssetTable, HoldsTheStartPageAndTheErrorViewCompressed) {
  const auto table = embedded_assets();
  // This stops the test at once, because the loop below indexes keys by table position and a third
  // entry would read past its end.
  ASSERT_EQ(table.size(), 2u);
  const char* keys[] = {"/index.html", "/error.html"};
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].key, keys[i]);
    const std::string page = source_file((std::string("/web") + keys[i]).c_str());
    EXPECT_LT(table[i].brotli.size(), page.size() / 2) << keys[i] << " should stay compressed in the program";
    // The leading slash is skipped, so this also checks that lookup accepts a name without it.
    const auto bytes = lookup(table, keys[i] + 1);
    ASSERT_TRUE(bytes) << keys[i];
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), page);
  }
}

TEST(AssetTable, LookupIsExact) {
  const auto table = embedded_assets();
  EXPECT_TRUE(lookup(table, "/index.html"));
  // Wrong case, a missing letter and an extra slash at either end each miss; the empty name and
  // the lone slash do not fall back to the start page at this level.
  for (const char* miss : {"/Index.html", "/index.htm", "/index.html/", "//index.html", "", "/"}) {
    EXPECT_FALSE(lookup(table, miss)) << miss;
  }
}

TEST(AssetKey, PutsOneSlashInFront) {
  EXPECT_EQ(asset_key("index.html"), "/index.html");
  EXPECT_EQ(asset_key("/index.html"), "/index.html");
  EXPECT_EQ(asset_key("//x"), "//x");
  EXPECT_EQ(asset_key(""), "/");
}

TEST(Brotli, RejectsCorruptAndTruncatedStreams) {
  const auto good = embedded_assets()[0].brotli;
  EXPECT_FALSE(brotli_decode(good.first(good.size() / 2))) << "a stream that ends early";
  // A copy, since the embedded bytes can only be viewed; a valid stream plus one zero byte must
  // still be refused.
  std::vector<std::uint8_t> trailing(good.begin(), good.end());
  trailing.push_back(0);
  EXPECT_FALSE(brotli_decode(trailing)) << "bytes after the end of the stream";
  const std::vector<std::uint8_t> garbage = {0xff, 0xff, 0xff, 0xff, 0x00, 0x12};
  EXPECT_FALSE(brotli_decode(garbage));
}

struct SniffCase {
  const char* name;
  const char* body;
  bool html;
  // GoogleTest finds this by argument-dependent lookup when it prints a row; without it the struct
  // would appear as raw bytes.
  friend void PrintTo(const SniffCase& c, std::ostream* os) { *os << testing::PrintToString(c.body); }
};

class Sniff : public testing::TestWithParam<SniffCase> {};

TEST_P(Sniff, RecognisesTheHtmlRows) {
  const std::string body = GetParam().body;
  const auto type = sniff_mime({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
  EXPECT_EQ(type.has_value(), GetParam().html) << body;
  if (type) {
    EXPECT_EQ(*type, "text/html");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Sniff,
    testing::Values(SniffCase{"Doctype", "<!doctype html>", true},
                    SniffCase{"DoctypeUpperCase", "<!DOCTYPE HTML>", true},
                    SniffCase{"LeadingWhitespace", " \t\n\f\r<html>", true},
                    SniffCase{"MixedCaseHtmlWithAttribute", "<HtMl lang=es>", true}, SniffCase{"Head", "<head>", true},
                    SniffCase{"Script", "<script>", true}, SniffCase{"IframeThenSpace", "<iframe ", true},
                    SniffCase{"H1", "<h1>", true}, SniffCase{"Div", "<div>", true}, SniffCase{"Font", "<font>", true},
                    SniffCase{"Table", "<table>", true}, SniffCase{"AnchorWithAttribute", "<a href=x>", true},
                    SniffCase{"Style", "<style>", true}, SniffCase{"Title", "<title>", true},
                    SniffCase{"Bold", "<b>", true}, SniffCase{"Body", "<body>", true}, SniffCase{"Br", "<br>", true},
                    SniffCase{"Paragraph", "<p>", true}, SniffCase{"Comment", "<!-- x -->", true},
                    // The tag must end in a space or ">".
                    SniffCase{"HtmlUnterminated", "<html", false}, SniffCase{"LongerThanHtml", "<htmlx>", false},
                    SniffCase{"AnchorThenNewline", "<a\n", false}, SniffCase{"LongerThanBold", "<bx>", false},
                    SniffCase{"DoctypeMisspelt", "<!doctype htm>", false},
                    // Only those five whitespace bytes may come first.
                    SniffCase{"VerticalTabFirst", "\v<html>", false}, SniffCase{"TextFirst", "x<html>", false},
                    SniffCase{"Empty", "", false}, SniffCase{"Json", "{\"json\": true}", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quinar::content
