#include "content/local_scheme.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "content/assets.h"
#include <brotli/encode.h>

namespace quinar::content {
namespace {

std::string start_page() {
  std::ifstream in(QUINAR_SOURCE_DIR "/web/index.html", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string body_of(const Response& r) { return {r.body.begin(), r.body.end()}; }

constexpr char kOrigin[] = "quinar://localhost";

struct PathCase {
  const char* uri;
  const char* path;  // what the request asks for, after the path rules
};

class RequestPath : public testing::TestWithParam<PathCase> {};

TEST_P(RequestPath, FollowsThePathRules) {
  EXPECT_EQ(request_path("quinar", GetParam().uri), GetParam().path) << GetParam().uri;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequestPath,
    testing::Values(PathCase{"quinar://localhost/index.html", "index.html"},
                    PathCase{"quinar://localhost/", "index.html"}, PathCase{"quinar://localhost", "index.html"},
                    PathCase{"quinar://localhost/index", "index"},
                    PathCase{"quinar://localhost/index.html?x=1#y", "index.html"},
                    PathCase{"quinar://localhost/index#frag?not-a-query", "index"},
                    PathCase{"quinar://localhost/index%2Ehtml", "index.html"},
                    PathCase{"quinar://localhost/a%2fb", "a/b"},
                    // A "%" without two hex digits stays as it is.
                    PathCase{"quinar://localhost/100%", "100%"}, PathCase{"quinar://localhost/%zz%4", "%zz%4"},
                    // Invalid UTF-8 after decoding becomes U+FFFD.
                    PathCase{"quinar://localhost/%FF.html", "\xEF\xBF\xBD.html"},
                    // Only one trailing slash goes; only one leading slash goes.
                    PathCase{"quinar://localhost/index.html//", "index.html/"},
                    PathCase{"quinar://localhost//x", "/x"},
                    // Another host or another scheme: the path counts as empty.
                    PathCase{"quinar://otherhost/index.html", "index.html"},
                    PathCase{"https://localhost/secret", "index.html"}, PathCase{"", "index.html"}));

struct AnswerCase {
  const char* uri;
};

class AnswerForAnyPath : public testing::TestWithParam<AnswerCase> {};

// Every request gets the start page: the last fallback is "index.html".
TEST_P(AnswerForAnyPath, IsTheStartPage) {
  const Response r = answer(embedded_assets(), "quinar", GetParam().uri, kOrigin);
  EXPECT_EQ(r.status, 200);
  ASSERT_EQ(r.headers.size(), 2u);
  EXPECT_EQ(r.headers[0].first, "Access-Control-Allow-Origin");
  EXPECT_EQ(r.headers[0].second, kOrigin);
  EXPECT_EQ(r.headers[1].first, "Content-Type");
  EXPECT_EQ(r.headers[1].second, "text/html");
  EXPECT_EQ(body_of(r), start_page());
}

INSTANTIATE_TEST_SUITE_P(Cases, AnswerForAnyPath,
                         testing::Values(AnswerCase{"quinar://localhost/index.html"}, AnswerCase{"quinar://localhost/"},
                                         AnswerCase{"quinar://localhost/index"}, AnswerCase{"quinar://localhost"},
                                         AnswerCase{"quinar://localhost/index.html?x=1#y"},
                                         AnswerCase{"quinar://localhost/index%2Ehtml"},
                                         AnswerCase{"quinar://localhost/favicon.ico"},
                                         AnswerCase{"quinar://localhost/a/b/c.png"},
                                         AnswerCase{"quinar://localhost/index.html//"},
                                         AnswerCase{"quinar://elsewhere/index.html"}));

TEST(LocalScheme, MissingEntryAnswers500WithTheRequestedPath) {
  const Response r = answer({}, "quinar", "quinar://localhost/nada.png", kOrigin);
  EXPECT_EQ(r.status, 500);
  ASSERT_EQ(r.headers.size(), 2u);
  EXPECT_EQ(r.header("Access-Control-Allow-Origin"), kOrigin);
  EXPECT_EQ(r.header("Content-Type"), "text/plain");
  EXPECT_EQ(body_of(r), "asset not found: nada.png");
}

std::vector<std::uint8_t> compress(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// A table of our own shows the order of the four candidates; each entry
// that hits is removed to reveal the next one.
TEST(LocalScheme, TriesPathThenHtmlThenFolderIndexThenStartPage) {
  const auto a = compress("<p>path"), b = compress("<p>html"), c = compress("<p>folder"),
             d = compress("plain start"), e = compress("\x89PNG");
  std::vector<Asset> table = {{"/x", a}, {"/x.html", b}, {"/x/index.html", c}, {"/index.html", d}, {"/i.png", e}};
  for (const char* expected : {"<p>path", "<p>html", "<p>folder"}) {
    EXPECT_EQ(body_of(answer(table, "quinar", "quinar://localhost/x/", kOrigin)), expected);
    table.erase(table.begin());
  }
  EXPECT_EQ(body_of(answer(table, "quinar", "quinar://localhost/x/", kOrigin)), "plain start");
  // Not HTML by sniffing: the type comes from the extension.
  EXPECT_EQ(answer(table, "quinar", "quinar://localhost/index.html", kOrigin).header("Content-Type"), "text/html");
  EXPECT_EQ(answer(table, "quinar", "quinar://localhost/i.png", kOrigin).header("Content-Type"), "image/png");
}

struct OriginCase {
  const char* uri;
  const char* origin;
};

class Origin : public testing::TestWithParam<OriginCase> {};

TEST_P(Origin, IsSchemeHostAndPort) { EXPECT_EQ(origin_of(GetParam().uri), GetParam().origin); }

INSTANTIATE_TEST_SUITE_P(Cases, Origin,
                         testing::Values(OriginCase{"quinar://localhost/index.html", "quinar://localhost"},
                                         OriginCase{"https://example.com:8443/a?b#c", "https://example.com:8443"},
                                         OriginCase{"https://user:pw@example.com/", "https://example.com"},
                                         OriginCase{"data:text/html,hola", "null"},
                                         OriginCase{"about:blank", "null"}, OriginCase{"file:///tmp/x", "null"}));

}  // namespace
}  // namespace quinar::content
