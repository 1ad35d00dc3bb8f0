/*
 * Checks how a request address becomes an answer: the address is reduced to a path, the path is
 * tried under several names in an asset table, and the hit is sent with a status, an origin header
 * and a content type. The embedded table shows the result in the real program. Small tables made
 * in the tests expose the fallback order and the failure case, which the embedded one hides
 * because its start page catches every miss. The last suite covers origins on their own.
 */
#include "content/local_scheme.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "content/assets.h"

namespace quinar::content {
namespace {

std::string start_page() {
  std::ifstream in(QUINAR_SOURCE_DIR "/web/index.html", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string body_of(const Response& r) { return {r.body.begin(), r.body.end()}; }

// Passed to answer and expected back unchanged in the header, even for an address with another
// host.
constexpr char kOrigin[] = "quinar://localhost";

struct PathCase {
  const char* name;
  const char* uri;
  const char* path;  // what the request asks for, after the path rules
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << testing::PrintToString(c.uri); }
};

// Names each row after its `name`, so a failure says which case broke.
constexpr auto kRowName = [](const auto& info) { return std::string(info.param.name); };

class RequestPath : public testing::TestWithParam<PathCase> {};

TEST_P(RequestPath, FollowsThePathRules) {
  EXPECT_EQ(request_path("quinar", GetParam().uri), GetParam().path) << GetParam().uri;
}

// A slash goes at most once per end: //x keeps /x, and /index.html// keeps index.html/. A path
// left empty turns into index.html. For index#frag?not-a-query the fragment counts first, so the
// question mark inside it starts no query.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestPath,
    testing::Values(PathCase{"IndexHtml", "quinar://localhost/index.html", "index.html"},
                    PathCase{"RootSlash", "quinar://localhost/", "index.html"},
                    PathCase{"NoPath", "quinar://localhost", "index.html"},
                    PathCase{"NoExtension", "quinar://localhost/index", "index"},
                    PathCase{"QueryAndFragmentDropped", "quinar://localhost/index.html?x=1#y", "index.html"},
                    PathCase{"QueryMarkInsideFragment", "quinar://localhost/index#frag?not-a-query", "index"},
                    PathCase{"EncodedDot", "quinar://localhost/index%2Ehtml", "index.html"},
                    PathCase{"EncodedSlash", "quinar://localhost/a%2fb", "a/b"},
                    // A "%" without two hex digits stays as it is.
                    PathCase{"PercentAtTheEnd", "quinar://localhost/100%", "100%"},
                    PathCase{"PercentWithoutHexDigits", "quinar://localhost/%zz%4", "%zz%4"},
                    // Invalid UTF-8 after decoding becomes U+FFFD.
                    PathCase{"InvalidUtf8", "quinar://localhost/%FF.html", "\xEF\xBF\xBD.html"},
                    // Only one trailing slash goes; only one leading slash goes.
                    PathCase{"TwoTrailingSlashes", "quinar://localhost/index.html//", "index.html/"},
                    PathCase{"TwoLeadingSlashes", "quinar://localhost//x", "/x"},
                    // Another host or another scheme: the path counts as empty.
                    PathCase{"OtherHost", "quinar://otherhost/index.html", "index.html"},
                    PathCase{"OtherScheme", "https://localhost/secret", "index.html"},
                    PathCase{"EmptyUri", "", "index.html"}),
    kRowName);

struct AnswerCase {
  const char* name;
  const char* uri;
  friend void PrintTo(const AnswerCase& c, std::ostream* os) { *os << testing::PrintToString(c.uri); }
};

class AnswerForAnyPath : public testing::TestWithParam<AnswerCase> {};

// Every request gets the start page: the last fallback is "index.html".
TEST_P(AnswerForAnyPath, IsTheStartPage) {
  // favicon.ico shows the full route: no entry matches it, its .html form or its folder index, so
  // the start page answers with 200 and text/html, not with an icon type.
  const Response r = answer(embedded_assets(), "quinar", GetParam().uri, kOrigin);
  EXPECT_EQ(r.status, 200);
  // The size is settled before the headers are read by index; their order is part of the check
  // too.
  ASSERT_EQ(r.headers.size(), 2u);
  EXPECT_EQ(r.headers[0].first, "Access-Control-Allow-Origin");
  EXPECT_EQ(r.headers[0].second, kOrigin);
  EXPECT_EQ(r.headers[1].first, "Content-Type");
  EXPECT_EQ(r.headers[1].second, "text/html");
  EXPECT_EQ(body_of(r), start_page());
}

INSTANTIATE_TEST_SUITE_P(Cases, AnswerForAnyPath,
                         testing::Values(AnswerCase{"IndexHtml", "quinar://localhost/index.html"},
                                         AnswerCase{"RootSlash", "quinar://localhost/"},
                                         AnswerCase{"NoExtension", "quinar://localhost/index"},
                                         AnswerCase{"NoPath", "quinar://localhost"},
                                         AnswerCase{"QueryAndFragment", "quinar://localhost/index.html?x=1#y"},
                                         AnswerCase{"EncodedDot", "quinar://localhost/index%2Ehtml"},
                                         AnswerCase{"MissingIcon", "quinar://localhost/favicon.ico"},
                                         AnswerCase{"MissingNestedImage", "quinar://localhost/a/b/c.png"},
                                         AnswerCase{"TwoTrailingSlashes", "quinar://localhost/index.html//"},
                                         AnswerCase{"OtherHost", "quinar://elsewhere/index.html"}),
                         kRowName);

// With an empty table even index.html is missing. The body names the path that was asked for, not
// the last candidate tried, and the origin header is still sent.
TEST(LocalScheme, MissingEntryAnswers500WithTheRequestedPath) {
  const Response r = answer({}, "quinar", "quinar://localhost/nada.png", kOrigin);
  EXPECT_EQ(r.status, 500);
  ASSERT_EQ(r.headers.size(), 2u);
  EXPECT_EQ(r.header("Access-Control-Allow-Origin"), kOrigin);
  EXPECT_EQ(r.header("Content-Type"), "text/plain");
  EXPECT_EQ(body_of(r), "asset not found: nada.png");
}

// Makes one Brotli stream in memory. size goes in as the room available and comes back as the
// bytes written, so the buffer is cut to it; uncut, the zeros after the stream would make the
// decoder refuse it.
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
  // These stay in named variables because the table entries only view the bytes. Each body is
  // different, so it tells which entry answered.
  const auto a = compress("<p>path"), b = compress("<p>html"), c = compress("<p>folder"), d = compress("plain start"),
             e = compress("\x89PNG");
  // The first three rows stand in the order of the candidates, since the loop erases from the
  // front: with /x gone, x is found as /x.html, then as /x/index.html.
  std::vector<Asset> table = {{"/x", a}, {"/x.html", b}, {"/x/index.html", c}, {"/index.html", d}, {"/i.png", e}};
  for (const char* expected : {"<p>path", "<p>html", "<p>folder"}) {
    // The trailing slash is dropped, so x/ asks for x and can still hit the plain file.
    EXPECT_EQ(body_of(answer(table, "quinar", "quinar://localhost/x/", kOrigin)), expected);
    table.erase(table.begin());
  }
  EXPECT_EQ(body_of(answer(table, "quinar", "quinar://localhost/x/", kOrigin)), "plain start");
  // Not HTML by sniffing: the type comes from the extension.
  EXPECT_EQ(answer(table, "quinar", "quinar://localhost/index.html", kOrigin).header("Content-Type"), "text/html");
  EXPECT_EQ(answer(table, "quinar", "quinar://localhost/i.png", kOrigin).header("Content-Type"), "image/png");
}

struct OriginCase {
  const char* name;
  const char* uri;
  const char* origin;
  friend void PrintTo(const OriginCase& c, std::ostream* os) { *os << testing::PrintToString(c.uri); }
};

class Origin : public testing::TestWithParam<OriginCase> {};

// Addresses with an opaque origin give the text null, as browsers write it, not an empty string.
TEST_P(Origin, IsSchemeHostAndPort) { EXPECT_EQ(origin_of(GetParam().uri), GetParam().origin); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Origin,
    testing::Values(OriginCase{"LocalScheme", "quinar://localhost/index.html", "quinar://localhost"},
                    OriginCase{"PortKeptPathDropped", "https://example.com:8443/a?b#c", "https://example.com:8443"},
                    OriginCase{"UserInfoDropped", "https://user:pw@example.com/", "https://example.com"},
                    OriginCase{"DataIsOpaque", "data:text/html,hola", "null"},
                    OriginCase{"AboutIsOpaque", "about:blank", "null"},
                    OriginCase{"FileIsOpaque", "file:///tmp/x", "null"}),
    kRowName);

}  // namespace
}  // namespace quinar::content
