// Every case of the web-platform-tests' urltestdata.json, run the way WPT's
// url-constructor and url-origin tests run them.
#include <gtest/gtest.h>

#include <string>

#include "url/url.h"
#include "wpt_data.h"

namespace quinar::url {
namespace {

using testing::load_wpt_file;
using testing::string_member;

// Parses each JSON case, against its base if it has one, and compares what the getters return with
// the members of the same name. The test loads the array and passes its objects to run_case, which
// returns a description of the mismatch or nothing. Descriptions become non-fatal failures, so one
// bad case does not hide the later ones, and both outcomes are counted.
struct Getter {
  const char* name;
  std::string (*read)(const Url&);
};

// The names serve both as JSON keys and in the messages. The lambdas capture nothing, which lets
// them convert to the plain function pointers of Getter.
const Getter kGetters[] = {
    {"href", [](const Url& u) { return u.href(); }},         {"protocol", [](const Url& u) { return u.protocol(); }},
    {"username", [](const Url& u) { return u.username(); }}, {"password", [](const Url& u) { return u.password(); }},
    {"host", [](const Url& u) { return u.host(); }},         {"hostname", [](const Url& u) { return u.hostname(); }},
    {"port", [](const Url& u) { return u.port(); }},         {"pathname", [](const Url& u) { return u.pathname(); }},
    {"search", [](const Url& u) { return u.search(); }},     {"hash", [](const Url& u) { return u.hash(); }},
    {"origin", [](const Url& u) { return u.origin(); }},
};

// A case's outcome: nothing when it passed, else what went wrong.
std::optional<std::string> run_case(const nlohmann::json& test) {
  const std::string input = test.at("input").get<std::string>();
  const auto base_text = string_member(test, "base");
  // An absent member reads as false, so a case has to parse unless it says otherwise.
  const bool must_fail = test.value("failure", false);

  std::optional<Url> base;
  if (base_text) {
    base = parse(*base_text);
    // The URL constructor throws when the base does not parse.
    if (!base) return must_fail ? std::nullopt : std::optional<std::string>("the base failed to parse");
  }
  // The pointer leads into the local optional, which lives until run_case returns; it is null when
  // the case has no base.
  const auto url = parse(input, base ? &*base : nullptr);
  if (must_fail) {
    if (url) return "parsed as " + url->href() + " but must fail";
    return std::nullopt;
  }
  if (!url) return std::string("failed to parse");
  // Mismatches are gathered instead of stopping at the first, so one run shows each getter that
  // differs.
  std::string problems;
  for (const Getter& getter : kGetters) {
    const auto expected = string_member(test, getter.name);
    if (!expected) continue;  // origin is only given for some cases
    const std::string actual = getter.read(*url);
    if (actual != *expected) {
      problems += std::string(getter.name) + " is \"" + actual + "\", expected \"" + *expected + "\"; ";
    }
  }
  if (problems.empty()) return std::nullopt;
  return problems;
}

TEST(UrlTestData, EveryCaseMatchesTheUrlStandard) {
  const nlohmann::json data = load_wpt_file("urltestdata.json");
  int passed = 0;
  int failed = 0;
  for (const nlohmann::json& test : data) {
    if (!test.is_object()) continue;  // comments
    if (const auto problem = run_case(test)) {
      ++failed;
      ADD_FAILURE() << "input \"" << test.at("input").get<std::string>() << "\" base "
                    << test.value("base", nlohmann::json()).dump() << ": " << *problem;
    } else {
      ++passed;
    }
  }
  std::cout << "[ urltestdata ] " << passed << " passed, " << failed << " failed\n";
  // When the file cannot be read, load_wpt_file returns an empty array, the loop does nothing and
  // this check fails with passed at 0. At least 801 cases have to pass.
  EXPECT_GT(passed, 800) << "the data file looks truncated";
}

}  // namespace
}  // namespace quinar::url
