// The navigation and new-window decisions against the site address
// "https://quinar.tesbra.com/app/", and the external opening's gap, with an
// injected clock and desktop opener.
#include "navigation/navigation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quinar {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

// Two things are tested apart and together: what NavigationPolicy decides and hands out, and which
// of those addresses ExternalOpening passes to the desktop. The tables run through the Policy
// helper, which records an address when it is handed out and again if it is opened, so a row can
// expect the first without the second. The Gap tests drive ExternalOpening alone with a clock they
// set. Both share one rule: the time of the last attempt lives in an atomic outside the opening,
// which the tests can read.
constexpr const char* kSite = "https://quinar.tesbra.com/app/";
constexpr const char* kLocalScheme = "quinar";

// Throws rather than returning an empty result, so a mistyped address in a table fails its test
// with the text in the message and cannot pass for a verdict.
url::Url parse_or_die(const std::string& text) {
  auto u = url::parse(text);
  if (!u) throw std::invalid_argument("test address does not parse: " + text);
  return *u;
}

system_clock::time_point at(long long ms) { return system_clock::time_point(milliseconds(ms)); }

// A policy wired to a real external opening whose clock moves 2 s per
// reading, so the gap never hides what a decision hands out.
class Policy {
 public:
  // The lambdas capture this, so the object must stay where it was built; the atomic member
  // already rules out copying and moving. The first clock reading is 1'700'000'002'000, far more
  // than a second after the initial last attempt of 0.
  Policy()
      : opening_([this] { return at(now_ms_ += 2000); }, [this](const std::string& uri) { opened.push_back(uri); },
                 last_attempt_),
        policy_(parse_or_die(kSite), kLocalScheme, [this](const url::Url& u) {
          // Recorded before the opening applies its own scheme filter and gap, so handed_out shows
          // the policy's choice even where nothing is opened.
          handed_out.push_back(u.href());
          opening_.open(u);
        }) {}

  const NavigationPolicy& operator*() const { return policy_; }
  const NavigationPolicy* operator->() const { return &policy_; }

  std::vector<std::string> handed_out;
  std::vector<std::string> opened;

 private:
  long long now_ms_ = 1'700'000'000'000;
  std::atomic<std::uint64_t> last_attempt_{0};
  // Declared after the clock value and the atomic it uses, and before policy_, whose callback
  // calls it; members are built in this order and destroyed in reverse.
  ExternalOpening opening_;
  NavigationPolicy policy_;
};

struct NavigationCase {
  const char* name;
  const char* target;
  Verdict verdict;
  const char* handed_out;  // the href handed out, or nullptr
  bool opened;             // whether the desktop received it
};

// GoogleTest prints parameters with this operator, so a failure shows the target address instead
// of the struct's bytes.
std::ostream& operator<<(std::ostream& os, const NavigationCase& c) { return os << c.target; }

// Names each row after its `name`, so a failure says which case broke.
constexpr auto kRowName = [](const auto& info) { return std::string(info.param.name); };

class NavigationDecision : public ::testing::TestWithParam<NavigationCase> {};

// Each row gets a fresh Policy, so no recorded address or attempt time carries over from another
// row.
TEST_P(NavigationDecision, VerdictAndHandOut) {
  const NavigationCase& c = GetParam();
  Policy policy;
  EXPECT_EQ(policy->decide_navigation(parse_or_die(c.target)), c.verdict);
  if (c.handed_out == nullptr) {
    EXPECT_TRUE(policy.handed_out.empty()) << "handed out " << policy.handed_out.front();
    EXPECT_TRUE(policy.opened.empty());
    return;
  }
  // Exactly one hand-out is expected, in the parser's normalised form rather than as the row's
  // target spells it; the desktop must receive that same text or nothing.
  ASSERT_EQ(policy.handed_out, std::vector<std::string>{c.handed_out});
  EXPECT_EQ(policy.opened, c.opened ? std::vector<std::string>{c.handed_out} : std::vector<std::string>{});
}

constexpr Verdict A = Verdict::Allow;
constexpr Verdict R = Verdict::Refuse;

// These stay in the window and are handed to nobody. They are compared after parsing, which turns
// backslashes into slashes, drops port 443 (also when written 0443) and resolves /x/../app/y to
// /app/y. A user name is not part of the origin, so it does not change the verdict.
const NavigationCase kSameSite[] = {
    {"SiteAddress", "https://quinar.tesbra.com/app/", A, nullptr, false},
    {"DeeperPathWithQueryAndFragment", "https://quinar.tesbra.com/app/charts/btc?range=1d#top", A, nullptr, false},
    {"UpperCaseSchemeAndHost", "HTTPS://QUINAR.TESBRA.COM/app/x", A, nullptr, false},
    {"Backslashes", "https:\\\\quinar.tesbra.com\\app\\x", A, nullptr, false},
    {"DefaultPortWritten", "https://quinar.tesbra.com:443/app/", A, nullptr, false},
    {"DefaultPortWithLeadingZero", "https://quinar.tesbra.com:0443/app/", A, nullptr, false},
    {"UserInfo", "https://someone@quinar.tesbra.com/app/", A, nullptr, false},
    // Fullwidth letters map to the same ASCII host.
    {"FullwidthHostLetters",
     "https://\xEF\xBD\x91\xEF\xBD\x95\xEF\xBD\x89\xEF\xBD\x8E\xEF\xBD\x81\xEF\xBD\x92.tesbra.com/app/", A, nullptr,
     false},
    {"DotDotIntoTheSite", "https://quinar.tesbra.com/x/../app/y", A, nullptr, false},
    {"SingleDotSegment", "https://quinar.tesbra.com/app/./y", A, nullptr, false},
    // Query and fragment play no part.
    {"DownloadsInQuery", "https://quinar.tesbra.com/app/?f=descargas/x", A, nullptr, false},
    {"DownloadsInFragment", "https://quinar.tesbra.com/app/#/descargas/x", A, nullptr, false},
};
// GoogleTest needs row names that are unique within a suite and made of letters, digits or
// underscores, because they become part of the test name.
INSTANTIATE_TEST_SUITE_P(SameSite, NavigationDecision, ::testing::ValuesIn(kSameSite), kRowName);

// Any difference in scheme, host or port leaves the site, even with the same path. The expected
// href shows the normalised host: in 0x7f.1 the first part is 127 and the last fills the other
// three bytes, giving 127.0.0.1. Port 443 is dropped for https but kept for http, whose default is
// 80. The wss row is handed out, yet not opened.
const NavigationCase kOtherOrigins[] = {
    {"OtherHost", "https://other.example/app/", R, "https://other.example/app/", true},
    {"WwwSubdomain", "https://www.quinar.tesbra.com/app/", R, "https://www.quinar.tesbra.com/app/", true},
    {"ParentDomain", "https://tesbra.com/app/", R, "https://tesbra.com/app/", true},
    {"HostWithTrailingDot", "https://quinar.tesbra.com./app/", R, "https://quinar.tesbra.com./app/", true},
    {"SiteAsUserInfo", "https://quinar.tesbra.com@other.example/app/", R,
     "https://quinar.tesbra.com@other.example/app/", true},
    {"OtherPort", "https://quinar.tesbra.com:8443/app/", R, "https://quinar.tesbra.com:8443/app/", true},
    {"PlainHttp", "http://quinar.tesbra.com/app/", R, "http://quinar.tesbra.com/app/", true},
    {"PlainHttpOnPort443", "http://quinar.tesbra.com:443/app/", R, "http://quinar.tesbra.com:443/app/", true},
    {"WebSocketScheme", "wss://quinar.tesbra.com/app/", R, "wss://quinar.tesbra.com/app/", false},
    {"LookalikeIdnHost", "https://quin\xC3\xA4r.tesbra.com/app/", R, "https://xn--quinr-jra.tesbra.com/app/", true},
    {"Ipv4Address", "https://127.0.0.1/app/", R, "https://127.0.0.1/app/", true},
    {"Ipv4ShorthandHex", "https://0x7f.1/app/", R, "https://127.0.0.1/app/", true},
    {"Ipv6Address", "https://[0:0::1]:443/app/", R, "https://[::1]/app/", true},
};
INSTANTIATE_TEST_SUITE_P(OtherOrigins, NavigationDecision, ::testing::ValuesIn(kOtherOrigins), kRowName);

// The path must begin with /app/ exactly, case included, so /app and /application/ are outside.
// Within it, only a path that continues with descargas/ is sent out; descargas without the slash
// stays. Parsing resolves %2e as a dot, so /app/%2E%2e/app/descargas/x becomes /app/descargas/x,
// but %61, %64 and %2F stay encoded and do not match the plain letters or slash.
const NavigationCase kPaths[] = {
    {"SiteWithoutTrailingSlash", "https://quinar.tesbra.com/app", R, "https://quinar.tesbra.com/app", true},
    {"Root", "https://quinar.tesbra.com/", R, "https://quinar.tesbra.com/", true},
    {"UpperCaseSiteFolder", "https://quinar.tesbra.com/APP/", R, "https://quinar.tesbra.com/APP/", true},
    {"SiteFolderAsPrefix", "https://quinar.tesbra.com/application/", R, "https://quinar.tesbra.com/application/", true},
    {"DotDotOutOfTheSite", "https://quinar.tesbra.com/app/../x", R, "https://quinar.tesbra.com/x", true},
    {"EncodedSiteFolder", "https://quinar.tesbra.com/%61pp/", R, "https://quinar.tesbra.com/%61pp/", true},
    {"DownloadsFile", "https://quinar.tesbra.com/app/descargas/x.zip", R,
     "https://quinar.tesbra.com/app/descargas/x.zip", true},
    {"DownloadsFolder", "https://quinar.tesbra.com/app/descargas/", R, "https://quinar.tesbra.com/app/descargas/",
     true},
    {"DownloadsWithBackslashes", "https://quinar.tesbra.com\\app\\descargas\\x.zip", R,
     "https://quinar.tesbra.com/app/descargas/x.zip", true},
    {"DownloadsAfterDotSegment", "https://quinar.tesbra.com/app/./descargas/x", R,
     "https://quinar.tesbra.com/app/descargas/x", true},
    {"DownloadsAfterEncodedDot", "https://quinar.tesbra.com/app/%2e/descargas/x", R,
     "https://quinar.tesbra.com/app/descargas/x", true},
    {"DownloadsAfterEncodedDotDot", "https://quinar.tesbra.com/app/%2E%2e/app/descargas/x", R,
     "https://quinar.tesbra.com/app/descargas/x", true},
    {"DownloadsWithoutSlash", "https://quinar.tesbra.com/app/descargas", A, nullptr, false},
    {"DownloadsAsPrefix", "https://quinar.tesbra.com/app/descargasx/", A, nullptr, false},
    {"DownloadsCapitalised", "https://quinar.tesbra.com/app/Descargas/x", A, nullptr, false},
    {"DownloadsEncodedLetter", "https://quinar.tesbra.com/app/%64escargas/x", A, nullptr, false},
    {"DownloadsEncodedSlash", "https://quinar.tesbra.com/app/descargas%2Fx", A, nullptr, false},
    {"NestedDownloads", "https://quinar.tesbra.com/app/x/descargas/y", A, nullptr, false},
};
INSTANTIATE_TEST_SUITE_P(Paths, NavigationDecision, ::testing::ValuesIn(kPaths), kRowName);

// Only about: and the local scheme are allowed here. The others are refused and still handed out,
// and of those the desktop gets only a mailto with neither query nor fragment. A bare trailing ?
// counts as a query: it is empty but present, and the href keeps it.
const NavigationCase kOtherSchemes[] = {
    {"AboutBlank", "about:blank", A, nullptr, false},
    {"AboutSrcdoc", "about:srcdoc", A, nullptr, false},
    {"UpperCaseAbout", "ABOUT:blank", A, nullptr, false},
    {"LocalScheme", "quinar://localhost/index.html", A, nullptr, false},
    {"UpperCaseLocalScheme", "QUINAR://localhost/", A, nullptr, false},
    {"JavaScript", "javascript:alert(1)", R, "javascript:alert(1)", false},
    {"Data", "data:text/html,<p>hola", R, "data:text/html,<p>hola", false},
    {"File", "file:///etc/passwd", R, "file:///etc/passwd", false},
    {"Blob", "blob:https://quinar.tesbra.com/0f1e", R, "blob:https://quinar.tesbra.com/0f1e", false},
    {"Tel", "tel:+34600000000", R, "tel:+34600000000", false},
    {"PlainMailto", "mailto:soporte@tesbra.com", R, "mailto:soporte@tesbra.com", true},
    {"MailtoWithQuery", "mailto:soporte@tesbra.com?subject=hola", R, "mailto:soporte@tesbra.com?subject=hola", false},
    {"MailtoWithEmptyQuery", "mailto:soporte@tesbra.com?", R, "mailto:soporte@tesbra.com?", false},
    {"MailtoWithFragment", "mailto:soporte@tesbra.com#x", R, "mailto:soporte@tesbra.com#x", false},
};
INSTANTIATE_TEST_SUITE_P(OtherSchemes, NavigationDecision, ::testing::ValuesIn(kOtherSchemes), kRowName);

// Unlike decide_navigation, this gives the same verdict for addresses of the site itself,
// about:blank and the local scheme. What then reaches the desktop is up to the opening's scheme
// filter.
TEST(NewWindowDecision, AlwaysRefusesAndHandsTheAddressOut) {
  const struct {
    const char* target;
    bool opened;
  } cases[] = {
      {"https://quinar.tesbra.com/app/x", true}, {"https://other.example/", true},
      {"mailto:soporte@tesbra.com", true},       {"about:blank", false},
      {"quinar://localhost/index.html", false},  {"data:text/plain,x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    Policy policy;
    const url::Url target = parse_or_die(c.target);
    EXPECT_EQ(policy->decide_new_window(target), Verdict::Refuse);
    EXPECT_EQ(policy.handed_out, std::vector<std::string>{target.href()});
    EXPECT_EQ(policy.opened.size(), c.opened ? 1u : 0u);
  }
}

// The file name after the last slash is cut: /a/b/index.html gives /a/b/. An https address without
// a path parses with the path /, so the directory is never empty here.
TEST(NavigationPolicy, SiteDirectoryIsThePathUpToItsLastSlash) {
  const auto directory = [](const char* site) {
    return NavigationPolicy(parse_or_die(site), kLocalScheme, [](const url::Url&) {}).site_directory();
  };
  EXPECT_EQ(directory(kSite), "/app/");
  EXPECT_EQ(directory("https://h/a/b/index.html"), "/a/b/");
  EXPECT_EQ(directory("https://h"), "/");
}

// The external opening with a clock the test sets before each attempt.
class Gap : public ::testing::Test {
 protected:
  void attempt(long long ms, const std::string& target) {
    now_ms_ = ms;
    opening_.open(parse_or_die(target));
  }

  long long now_ms_ = 0;
  // Lets a test prove that an attempt was turned away before the clock was read, not merely
  // dropped by the gap.
  int clock_reads_ = 0;
  std::atomic<std::uint64_t> last_attempt_{0};
  std::vector<std::string> opened_;
  // Declared last because its lambdas use the members above and it works on last_attempt_ itself,
  // not on a copy; the tests read that atomic afterwards.
  ExternalOpening opening_{[this] {
                             ++clock_reads_;
                             return at(now_ms_);
                           },
                           [this](const std::string& uri) { opened_.push_back(uri); }, last_attempt_};
};

// The gap is measured from the last attempt, opened or not: 11'500 - 10'500 is 1000, which is just
// enough. Each attempt that reaches the clock stores its time.
TEST_F(Gap, SecondAttemptWithinASecondIsDroppedAndStillCounts) {
  attempt(10'000, "https://a.example/");
  attempt(10'500, "https://b.example/");  // 500 ms later: dropped
  attempt(11'500, "https://c.example/");  // 1000 ms after the dropped one
  EXPECT_EQ(opened_, (std::vector<std::string>{"https://a.example/", "https://c.example/"}));
  EXPECT_EQ(last_attempt_.load(), 11'500u);
}

// Two drops in a row each restart the gap: 50'999 and 51'998 both come 999 ms after the attempt
// before, and 52'998 comes 1000 ms after.
TEST_F(Gap, NineHundredNinetyNineMillisecondsIsTooSoon) {
  attempt(50'000, "https://a.example/");
  attempt(50'999, "https://b.example/");
  attempt(51'998, "https://c.example/");
  attempt(52'998, "https://d.example/");
  EXPECT_EQ(opened_, (std::vector<std::string>{"https://a.example/", "https://d.example/"}));
}

// Times are unsigned, so a plain 15'000 - 20'000 would wrap to a huge number and look like a long
// gap. A backward step has to be recognised as such.
TEST_F(Gap, ClockGoingBackwardsDrops) {
  attempt(20'000, "https://a.example/");
  attempt(15'000, "https://b.example/");  // earlier than the last attempt
  attempt(15'999, "https://c.example/");  // the gap counts from the backward reading
  attempt(16'999, "https://d.example/");  // still before 20'000, yet opens
  EXPECT_EQ(opened_, (std::vector<std::string>{"https://a.example/", "https://d.example/"}));
}

// The initial 0 acts as an attempt at the epoch, so 1'000 is the earliest reading that opens.
TEST_F(Gap, FirstAttemptAfterStartOpens) {
  attempt(1'000, "https://a.example/");
  EXPECT_EQ(opened_, std::vector<std::string>{"https://a.example/"});
}

TEST_F(Gap, ClockBeforeTheEpochReadsAsZero) {
  attempt(-5'000, "https://a.example/");  // 0, no gap after the initial 0
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(last_attempt_.load(), 0u);
  EXPECT_EQ(milliseconds_since_epoch(at(-1)), 0u);
  // 1'999'999 ns is just under 2 ms and is cut to 1, not rounded. This conversion compiles only
  // where system_clock ticks in nanoseconds or finer, as in libstdc++.
  EXPECT_EQ(milliseconds_since_epoch(system_clock::time_point(std::chrono::nanoseconds(1'999'999))), 1u);
}

// Scheme and host become lower case while the user name and password keep theirs; the space and
// the two UTF-8 bytes of ñ are percent-encoded.
TEST_F(Gap, HandsOutTheFullText) {
  attempt(5'000, "HTTPS://User:Pw@Example.COM:8080/a b?q=ñ#frag");
  EXPECT_EQ(opened_, std::vector<std::string>{"https://User:Pw@example.com:8080/a%20b?q=%C3%B1#frag"});
}

TEST_F(Gap, RefusedSchemesNeverTouchTheClock) {
  attempt(9'000, "https://a.example/");
  for (const char* target : {"data:text/plain,x", "file:///tmp/x", "javascript:void(0)", "about:blank",
                             "ftp://files.example/x", "ws://h/", "tel:+34600000000", "mailto:a@b.example?subject=hola",
                             "mailto:a@b.example?", "mailto:a@b.example#x", "quinar://localhost/"}) {
    SCOPED_TRACE(target);
    // 11 seconds after the opened attempt, so the gap cannot be what stops these; the scheme check
    // must come first and leave the stored time at 9'000.
    attempt(20'000, target);
  }
  EXPECT_EQ(clock_reads_, 1);
  EXPECT_EQ(last_attempt_.load(), 9'000u);
  EXPECT_EQ(opened_, std::vector<std::string>{"https://a.example/"});
  attempt(20'000, "mailto:a@b.example");  // a plain mailto passes
  EXPECT_EQ(opened_.back(), "mailto:a@b.example");
}

// All 800 attempts read the same time. The first to swap it in sees 0 before it and opens; the
// rest see a gap of 0. Were the old time read and the new one stored in separate steps, two
// threads could both see 0 and open twice.
TEST(ExternalOpening, ConcurrentAttemptsOpenOnce) {
  std::atomic<std::uint64_t> last_attempt{0};
  std::atomic<int> opened{0};
  const ExternalOpening opening([] { return at(1'000'000); }, [&](const std::string&) { ++opened; }, last_attempt);
  const url::Url target = parse_or_die("https://a.example/");
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      for (int k = 0; k < 100; ++k) opening.open(target);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(opened.load(), 1);
}

}  // namespace
}  // namespace quinar
