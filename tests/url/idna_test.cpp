// The web-platform-tests' toascii.json and IdnaTestV2.json, run the way
// WPT's toascii and IdnaTestV2 tests run them: "https://" + input + "/x" is
// parsed with no base and its host compared.
#include <gtest/gtest.h>
#include <unicode/uversion.h>

#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "url/url.h"
#include "wpt_data.h"

namespace quinar::url {
namespace {

using testing::load_wpt_file;
using testing::string_member;

// What went wrong with one case, or nothing when it behaved as expected.
std::optional<std::string> check_host(const std::string& input, const std::optional<std::string>& output) {
  const auto url = parse("https://" + input + "/x");
  if (!output) {
    if (url) return "parsed with host \"" + url->host() + "\" but must fail";
    return std::nullopt;
  }
  if (!url) return "failed to parse, expected host \"" + *output + "\"";
  if (url->host() != *output || url->hostname() != *output || url->pathname() != "/x" ||
      url->href() != "https://" + *output + "/x") {
    return "href is \"" + url->href() + "\", expected host \"" + *output + "\"";
  }
  return std::nullopt;
}

// A case: the data file's name and the input.
using CaseKey = std::pair<std::string, std::string>;

// A listed case: why it fails, and whether it fails with the ICU in use.
struct ExpectedFailure {
  std::string reason;
  bool applies = true;
};

// tests/url/idna_expected_failures.txt: one case a line, the data file, the
// input as a JSON string, "ICU<N" when the case fails only with ICU before
// major version N, then the reason. "#" starts a comment line.
std::map<CaseKey, ExpectedFailure> load_expected_failures() {
  std::map<CaseKey, ExpectedFailure> cases;
  std::ifstream file(QUINAR_IDNA_EXPECTED_FAILURES);
  if (!file) {
    ADD_FAILURE() << "cannot open " << QUINAR_IDNA_EXPECTED_FAILURES;
    return cases;
  }
  std::string line;
  int number = 0;
  while (std::getline(file, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const std::size_t start = line.find(" \"");
    if (start == std::string::npos) {
      ADD_FAILURE() << "line " << number << " of the expected failures has no JSON string";
      continue;
    }
    // The JSON string ends at the first quote not escaped by a backslash.
    std::size_t end = start + 2;
    while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
    std::string input;
    try {
      input = nlohmann::json::parse(line.substr(start + 1, end - start)).get<std::string>();
    } catch (const nlohmann::json::exception& e) {
      ADD_FAILURE() << "line " << number << " of the expected failures is not a JSON string: " << e.what();
      continue;
    }
    ExpectedFailure entry;
    std::size_t rest = line.find_first_not_of(" \t", end + 1);
    if (rest != std::string::npos && line.compare(rest, 4, "ICU<") == 0) {
      std::size_t digits = rest + 4;
      int before = 0;
      while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') {
        before = before * 10 + (line[digits++] - '0');
      }
      if (before == 0) {
        ADD_FAILURE() << "line " << number << " of the expected failures has no ICU version after \"ICU<\"";
      }
      entry.applies = U_ICU_VERSION_MAJOR_NUM < before;
      rest = line.find_first_not_of(" \t", digits);
    }
    if (rest == std::string::npos) {
      ADD_FAILURE() << "line " << number << " of the expected failures gives no reason";
    } else {
      entry.reason = line.substr(rest);
    }
    cases.emplace(CaseKey(line.substr(0, start), input), entry);
  }
  return cases;
}

std::string as_json(const std::string& s) { return nlohmann::json(s).dump(); }

class IdnaData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    expected_failures_ = new std::map<CaseKey, ExpectedFailure>(load_expected_failures());
  }
  static void TearDownTestSuite() {
    delete expected_failures_;
    expected_failures_ = nullptr;
  }

  // Runs every case of one data file; returns how many passed.
  static int run_file(const std::string& file) {
    const nlohmann::json data = load_wpt_file(file);
    int passed = 0;
    int expected = 0;
    std::set<std::string> seen;
    for (const nlohmann::json& test : data) {
      if (!test.is_object()) continue;  // comments
      const std::string input = test.at("input").get<std::string>();
      // WPT skips it too: "https:///x" has no host to compare.
      if (input.empty()) continue;
      seen.insert(input);
      // A missing output means the input comes out unchanged.
      const auto output = test.contains("output") ? string_member(test, "output") : input;
      const auto problem = check_host(input, output);
      // A case listed only for older ICU versions must pass with this one.
      const auto listed = expected_failures_->find(CaseKey(file, input));
      if (listed != expected_failures_->end() && listed->second.applies) {
        ++expected;
        if (!problem) {
          ADD_FAILURE() << file << " input " << as_json(input) << " passes now with ICU " << U_ICU_VERSION
                        << ": remove it from the expected failures, or mark it \"ICU<" << U_ICU_VERSION_MAJOR_NUM
                        << "\" (" << listed->second.reason << ")";
        }
      } else if (problem) {
        ADD_FAILURE() << file << " input " << as_json(input) << ": " << *problem;
      } else {
        ++passed;
      }
    }
    for (const auto& [key, entry] : *expected_failures_) {
      if (key.first == file && seen.count(key.second) == 0) {
        ADD_FAILURE() << "expected failure " << as_json(key.second) << " is not a case of " << file;
      }
    }
    std::cout << "[ " << file << " ] " << passed << " passed, " << expected << " expected failures (ICU "
              << U_ICU_VERSION << ")\n";
    return passed;
  }

  static std::map<CaseKey, ExpectedFailure>* expected_failures_;
};

std::map<CaseKey, ExpectedFailure>* IdnaData::expected_failures_ = nullptr;

TEST_F(IdnaData, ToAsciiCasesMatchTheUrlStandard) {
  EXPECT_GT(run_file("toascii.json"), 70) << "the data file looks truncated";
}

TEST_F(IdnaData, IdnaTestV2CasesMatchUts46) {
  EXPECT_GT(run_file("IdnaTestV2.json"), 2500) << "the data file looks truncated";
}

}  // namespace
}  // namespace quinar::url
