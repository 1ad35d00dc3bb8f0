// Inputs the web-platform-tests' JSON data cannot carry (ill-formed UTF-8)
// and numbers past what fixed-width arithmetic holds.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "url/url.h"

namespace quinar::url {
namespace {

// Feeds raw strings to parse and compares the serialized href, or checks that parsing fails. Each
// row of kCases becomes one test: ValuesIn hands it to the parameterized body, which reads a
// missing href as a demand for failure. The rows use no base URL and share no state, so their
// order does not matter.
struct Case {
  const char* name;
  std::string input;
  std::optional<std::string> href;  // nothing: must fail
};

class UrlEdge : public ::testing::TestWithParam<Case> {};

TEST_P(UrlEdge, ParsesToTheExpectedHref) {
  const Case& c = GetParam();
  const auto url = parse(c.input);
  if (!c.href) {
    // The message is built only when the expectation fails, which is when url holds a value, so
    // href() is not called on an empty result.
    EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
    return;
  }
  ASSERT_TRUE(url.has_value()) << "failed to parse";
  EXPECT_EQ(url->href(), *c.href);
}

// The large numbers would look valid if they wrapped: 4294967376 is 2^32 + 80, which truncates to
// port 80, and 18446744073709551617 is 2^64 + 1, which truncates to 1. Leading zeros add length
// but no value, so octal 177 is still 127.
const Case kCases[] = {
    {"LoneContinuationByteBecomesReplacement", "https://h/a\x80z", "https://h/a%EF%BF%BDz"},
    {"TruncatedSequenceBecomesOneReplacement", "https://h/?\xE2\x82", "https://h/?%EF%BF%BD"},
    {"EncodedSurrogateIsThreeReplacements", "https://h/#\xED\xA0\x80", "https://h/#%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
    // The input is decoded before tabs go: the bytes around the tab must
    // not join into U+20AC.
    {"TabDoesNotJoinBrokenSequence", "https://h/\xE2\t\x82\xAC", "https://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
    {"WellFormedUtf8IsEncodedAsIs", "https://h/\xE2\x82\xAC", "https://h/%E2%82%AC"},
    {"IllFormedHostFails", "https://a\xFF.example/", std::nullopt},
    {"IllFormedPercentEncodedHostFails", "https://a%FF.example/", std::nullopt},
    {"IllFormedOpaqueHostIsEncoded", "sc://a\xFF/", "sc://a%EF%BF%BD/"},
    {"PortPastThirtyTwoBitsFails", "http://h:4294967376/", std::nullopt},
    {"PortWithManyLeadingZeros", "http://h:0000000000000000000000008080/", "http://h:8080/"},
    {"Ipv4HexPastSixtyFourBitsFails", "http://0x10000000000000001/", std::nullopt},
    {"Ipv4DecimalPastSixtyFourBitsFails", "http://1.18446744073709551617/", std::nullopt},
    {"Ipv4OctalWithManyZeros", "http://0000000000000000000000000177.1/", "http://127.0.0.1/"},
};

// GoogleTest needs these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, UrlEdge, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace quinar::url
