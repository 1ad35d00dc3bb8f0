// The settings file's read form (what is accepted, what makes the whole file
// count as none) and its written form.
#include "web_module/permissions/site_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace quinar::web::permissions {
namespace {

constexpr char kSite[] = "https://quinar.tesbra.com";

// Fields not named in expected keep their defaults, so "{}" must read as a default SiteSettings.
// The "Blocked" row also ties the default zoom to 1: its text says 1 and its expected value leaves
// zoom out.
struct Accepted {
  std::string name;
  std::string text;
  SiteSettings expected;
};

class AcceptedSettings : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedSettings, GivesTheSettings) {
  const auto read = parse_site_settings(GetParam().text, kSite);
  // Stops the case here when nothing was read, since the next line dereferences the optional.
  ASSERT_TRUE(read.has_value()) << GetParam().text;
  EXPECT_EQ(*read, GetParam().expected);
}

// The order of members does not matter. A decision stored for another origin is well formed, so it
// is dropped without rejecting the file: that row still keeps its zoom of 1.5. A zoom between
// steps moves to a step, 1.3333 to 1.33.
INSTANTIATE_TEST_SUITE_P(
    ReadForm, AcceptedSettings,
    ::testing::Values(
        Accepted{"Empty", "{}", {}},
        Accepted{"Allowed",
                 R"({"notificaciones": {"origen": "https://quinar.tesbra.com", "decision": "permitir"}})",
                 {.notifications = NotificationDecision::kAllowed}},
        Accepted{"Blocked",
                 R"({"notificaciones": {"decision": "bloquear", "origen": "https://quinar.tesbra.com"}, "zoom": 1})",
                 {.notifications = NotificationDecision::kBlocked}},
        Accepted{"AnotherSitesAnswerIsNone",
                 R"({"notificaciones": {"origen": "https://otro.example", "decision": "permitir"}, "zoom": 1.5})",
                 {.zoom = 1.5}},
        Accepted{"ZoomSnapsToAStep", R"({"zoom": 1.3333})", {.zoom = 1.33}},
        Accepted{"ZoomEnds", R"({"zoom": 0.3})", {.zoom = 0.3}}),
    [](const auto& info) { return info.param.name; });

struct Rejected {
  std::string name;
  std::string text;
};

class RejectedSettings : public ::testing::TestWithParam<Rejected> {};

// Nothing is salvaged from a rejected file: {"zoom": 1, "extra": true} loses its valid zoom as
// well.
TEST_P(RejectedSettings, CountsAsNone) {
  EXPECT_FALSE(parse_site_settings(GetParam().text, kSite).has_value()) << GetParam().text;
}

// Repeated members are refused at both levels instead of letting one of them win, which matters
// when a "bloquear" is followed by a "permitir". Zooms of 0.1 and 5 are refused, not pulled into
// range, whereas 0.3 and 3.0 are read elsewhere in these tests.
INSTANTIATE_TEST_SUITE_P(
    ReadForm, RejectedSettings,
    ::testing::Values(
        Rejected{"EmptyText", ""}, Rejected{"Truncated", R"({"zoom": 1.)"}, Rejected{"Garbage", "\x01\xff\xfe"},
        Rejected{"NotAnObject", "[1]"}, Rejected{"UnknownMember", R"({"zoom": 1, "extra": true})"},
        Rejected{"RepeatedMember", R"({"zoom": 1, "zoom": 2})"},
        Rejected{"RepeatedInner",
                 R"({"notificaciones": {"origen": "https://quinar.tesbra.com", "decision": "bloquear",
                     "decision": "permitir"}})"},
        Rejected{"ZoomAsText", R"({"zoom": "1.1"})"}, Rejected{"ZoomTooSmall", R"({"zoom": 0.1})"},
        Rejected{"ZoomTooLarge", R"({"zoom": 5})"}, Rejected{"ZoomNull", R"({"zoom": null})"},
        Rejected{"UnknownDecision", R"({"notificaciones": {"origen": "https://quinar.tesbra.com", "decision": "si"}})"},
        Rejected{"DecisionWithoutOrigin", R"({"notificaciones": {"decision": "permitir"}})"},
        Rejected{"OriginNotText", R"({"notificaciones": {"origen": 1, "decision": "permitir"}})"},
        Rejected{"ExtraInnerMember",
                 R"({"notificaciones": {"origen": "https://quinar.tesbra.com", "decision": "permitir", "x": 1}})"},
        Rejected{"NotificationsNotObject", R"({"notificaciones": "permitir"})"}),
    [](const auto& info) { return info.param.name; });

TEST(WrittenSettings, ReadBackAsWritten) {
  for (auto decision : {NotificationDecision::kNone, NotificationDecision::kAllowed, NotificationDecision::kBlocked}) {
    // Each zoom has to be one of the steps. A value such as 1.3333 would come back as 1.33 and
    // fail the comparison, though nothing went wrong in the writing.
    for (double zoom : {0.3, 1.0, 1.33, 3.0}) {
      const SiteSettings settings{.notifications = decision, .zoom = zoom};
      const std::string text = write_site_settings(settings, kSite);
      // Compares the optional itself with the settings: a text that cannot be read back is an
      // empty optional, which equals no settings, so it fails with the text printed.
      EXPECT_EQ(parse_site_settings(text, kSite), settings) << text;
    }
  }
}

// Pins the written form byte for byte: two-space indents, "decision" before "origen", a closing
// newline, and 1.1 in its short decimal form. The origin written comes from the second argument,
// and reading compares it with the site again.
TEST(WrittenSettings, RecordTheSiteWithTheDecision) {
  EXPECT_EQ(write_site_settings({.notifications = NotificationDecision::kAllowed, .zoom = 1.1}, kSite),
            "{\n  \"notificaciones\": {\n    \"decision\": \"permitir\",\n    \"origen\": "
            "\"https://quinar.tesbra.com\"\n  },\n  \"zoom\": 1.1\n}\n");
}

}  // namespace
}  // namespace quinar::web::permissions
