// Which permission requests ask the user, and what the others get.
#include "web_module/permissions/permission_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace quinar::web::permissions {
namespace {

// One set of inputs with both results expected for it: what a request gets, and the state told for
// the same kind, origin and stored decision.
struct Request {
  std::string name;
  PermissionKind kind;
  bool from_site;
  NotificationDecision stored;
  PermissionAnswer answer;
  PermissionState state;
};

class PermissionCase : public ::testing::TestWithParam<Request> {};

// Both functions are run on the same inputs so that they cannot drift apart: in the rows below
// kAsk goes with kPrompt, kAllow with kGranted and kDeny with kDenied.
TEST_P(PermissionCase, Decides) {
  const auto& c = GetParam();
  EXPECT_EQ(decide_permission(c.kind, c.from_site, c.stored), c.answer);
  EXPECT_EQ(permission_state(c.kind, c.from_site, c.stored), c.state);
}

using enum PermissionKind;
using enum NotificationDecision;
using enum PermissionAnswer;
using enum PermissionState;

// The stored decision counts only for notifications asked for by the site itself. With kAllowed
// stored, another origin still gets kDeny, and so does another kind of request from the site.
INSTANTIATE_TEST_SUITE_P(
    Requests, PermissionCase,
    ::testing::Values(Request{"SiteFirstTimeAsks", kNotifications, true, kNone, kAsk, kPrompt},
                      Request{"SiteAllowedBefore", kNotifications, true, kAllowed, kAllow, kGranted},
                      Request{"SiteBlockedBefore", kNotifications, true, kBlocked, kDeny, kDenied},
                      Request{"OtherOriginNeverAsks", kNotifications, false, kNone, kDeny, kDenied},
                      Request{"OtherOriginNotAllowedBySiteAnswer", kNotifications, false, kAllowed, kDeny, kDenied},
                      Request{"OtherKindFromSiteRefused", kOther, true, kNone, kDeny, kDenied},
                      Request{"OtherKindEvenWhenNotificationsAllowed", kOther, true, kAllowed, kDeny, kDenied},
                      Request{"OtherKindElsewhereRefused", kOther, false, kNone, kDeny, kDenied}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quinar::web::permissions
