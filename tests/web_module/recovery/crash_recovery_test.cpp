/*
 * Checks what follows when the web process ends: load again or show the error view, which address
 * to load, and what the log says. CrashRecovery keeps state from one termination to the next, so
 * its cases feed whole sequences of times to a single object. The address and the log line are
 * plain functions of their arguments and are checked one call at a time. Times are made up and
 * passed in, so no test waits for a real minute.
 */
#include "web_module/recovery/crash_recovery.h"

#include <gtest/gtest.h>

#include <vector>

namespace quinar::web::recovery {
namespace {

using std::chrono::seconds;
constexpr auto kLoad = AfterTermination::LoadAgain;
constexpr auto kView = AfterTermination::ShowErrorView;

// The two lists run in parallel: expected[i] is the answer to the termination at at[i] seconds.
// The times are offsets from one common start, not gaps between terminations.
struct SequenceCase {
  const char* name;
  std::vector<int> at;  // seconds of each termination
  std::vector<AfterTermination> expected;
};

class Terminations : public testing::TestWithParam<SequenceCase> {};

TEST_P(Terminations, LoadAgainUnlessTheLastOneWasUnderAMinuteAgo) {
  CrashRecovery recovery;
  // An hour past the clock's epoch, so that a first termination at offset 0 does not itself fall
  // within a minute of the zero time point.
  const auto start = CrashRecovery::Clock::time_point{} + std::chrono::hours(1);
  const auto& c = GetParam();
  // Lists of different lengths would make the loop below read past the end of expected.
  ASSERT_EQ(c.at.size(), c.expected.size());
  for (std::size_t i = 0; i < c.at.size(); ++i) {
    EXPECT_EQ(recovery.on_terminated(start + seconds(c.at[i])), c.expected[i]) << "termination " << i;
  }
}

// The limit is exclusive: 59 seconds after the previous termination shows the view, 60 loads
// again. In {0, 5, 70} the last gap is 70 - 5 = 65 seconds, so the page is loaded again although
// the view was shown in between.
INSTANTIATE_TEST_SUITE_P(Sequences, Terminations,
                         testing::Values(SequenceCase{"one", {0}, {kLoad}},
                                         SequenceCase{"two_quickly", {0, 5}, {kLoad, kView}},
                                         SequenceCase{"two_just_under_a_minute", {0, 59}, {kLoad, kView}},
                                         SequenceCase{"two_a_minute_apart", {0, 60}, {kLoad, kLoad}},
                                         SequenceCase{"two_far_apart", {0, 3600}, {kLoad, kLoad}},
                                         // Each death is measured from the one before, whatever was shown.
                                         SequenceCase{"three_quickly", {0, 5, 10}, {kLoad, kView, kView}},
                                         SequenceCase{"quiet_again_after_the_view", {0, 5, 70}, {kLoad, kView, kLoad}},
                                         SequenceCase{"same_instant", {0, 0}, {kLoad, kView}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AddressCase {
  const char* name;
  const char* shown;
  const char* expected;
};

class AddressAfterCrash : public testing::TestWithParam<AddressCase> {};

// The address to fall back on. It differs from each accepted address in the table, so a row shows
// whether the page was kept or replaced.
constexpr char kSite[] = "https://quinar.tesbra.com/app/";

TEST_P(AddressAfterCrash, ThePageShownOrElseTheSite) {
  EXPECT_EQ(address_after_crash(GetParam().shown, kSite, "quinar"), GetParam().expected);
}

// Kept are http, https and the program's own scheme, apart from its error page. The scheme has to
// match as a whole: "quinarx" begins with "quinar" but still falls back to the site. An empty
// address and about:blank fall back too.
INSTANTIATE_TEST_SUITE_P(
    Pages, AddressAfterCrash,
    testing::Values(AddressCase{"site_page", "https://quinar.tesbra.com/app/graficos?x=1#y",
                                "https://quinar.tesbra.com/app/graficos?x=1#y"},
                    AddressCase{"plain_http", "http://quinar.tesbra.com/app/", "http://quinar.tesbra.com/app/"},
                    AddressCase{"start_page", "quinar://localhost/index.html", "quinar://localhost/index.html"},
                    AddressCase{"nothing_known", "", kSite}, AddressCase{"about_blank", "about:blank", kSite},
                    // The error view would only show itself again.
                    AddressCase{"error_view", "quinar://localhost/error.html", kSite},
                    AddressCase{"other_scheme", "data:text/html,x", kSite},
                    AddressCase{"scheme_name_as_prefix", "quinarx://localhost/index.html", kSite}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TerminationLogLine, OneLineWithTheReasonAndWhatFollows) {
  // Only fragments are looked for, so the wording can change as long as the reason and the
  // address, or the mention of the error view, stay in the line.
  const std::string again = termination_log_line(Termination::MemoryLimit, kLoad, kSite);
  EXPECT_NE(again.find("memory limit"), std::string::npos) << again;
  EXPECT_NE(again.find(kSite), std::string::npos) << again;
  const std::string view = termination_log_line(Termination::Crashed, kView, kSite);
  EXPECT_NE(view.find("crashed"), std::string::npos) << view;
  EXPECT_NE(view.find("error view"), std::string::npos) << view;
  // One termination has to stay one log line with the program's prefix, whichever reason and
  // outcome it reports.
  for (const auto& line : {again, view, termination_log_line(Termination::ByApi, kLoad, kSite)}) {
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_TRUE(line.starts_with("quinar: ")) << line;
  }
}

}  // namespace
}  // namespace quinar::web::recovery
