// Which launcher token a second launch passes on, and the time in a startup id.
#include "session/launch_feedback.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>

namespace quinar::session {
namespace {

using Kind = LaunchFeedback::Kind;

// A startup id and the time expected from it, where 0 stands for "now", as CurrentTime does in
// X11. PrintTo makes googletest show the row's name in its output instead of the raw bytes of the
// struct.
struct TimeCase {
  const char* name;
  const char* id;
  std::uint32_t time;
  friend void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }
};

class StartupIdTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(StartupIdTime, ReadsTheTrailingTimeOrGivesNow) { EXPECT_EQ(startup_id_time(GetParam().id), GetParam().time); }

// Only digits that follow the last "_TIME" and run to the end of the id count, so
// "a_TIME1-b_TIME2" gives 2 and "x_TIME12abc" gives 0. 4294967295 is the largest 32-bit value; one
// more gives 0 and is neither wrapped nor clamped.
INSTANTIATE_TEST_SUITE_P(
    LaunchFeedback, StartupIdTime,
    ::testing::Values(TimeCase{"LauncherForm", "xfce4-panel-123-host-quinar-0_TIME5467", 5467},
                      TimeCase{"FakeIdOfATimeOnly", "_TIME99", 99}, TimeCase{"LastMarkCounts", "a_TIME1-b_TIME2", 2},
                      TimeCase{"LargestTimestamp", "x_TIME4294967295", 4294967295u},
                      TimeCase{"NoMark", "gnome-shell/quinar/1234-0-host", 0}, TimeCase{"NoDigits", "x_TIME", 0},
                      TimeCase{"TrailingText", "x_TIME12abc", 0}, TimeCase{"Negative", "x_TIME-5", 0},
                      TimeCase{"Overflow", "x_TIME4294967296", 0}, TimeCase{"Empty", "", 0}),
    [](const auto& info) { return info.param.name; });

struct ChoiceCase {
  const char* name;
  bool wayland;
  const char* startup_id;
  const char* token;
  std::uint32_t x11_time;
  std::optional<LaunchFeedback> expected;
  friend void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }
};

class LaunchFeedbackChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(LaunchFeedbackChoice, TakesTheSessionsOwnKind) {
  const ChoiceCase& c = GetParam();
  EXPECT_EQ(launch_feedback(c.wayland, c.startup_id, c.token, c.x11_time), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    LaunchFeedback, LaunchFeedbackChoice,
    ::testing::Values(
        ChoiceCase{"X11StartupId", false, "id_TIME1", "", 0, LaunchFeedback{Kind::StartupId, "id_TIME1"}},
        // A launcher's id wins over the time the launch read itself.
        ChoiceCase{"X11StartupIdOverTheTime", false, "id_TIME1", "", 77, LaunchFeedback{Kind::StartupId, "id_TIME1"}},
        // A token left in the environment by a Wayland launcher means nothing to X11.
        ChoiceCase{"X11IgnoresAToken", false, "", "tok", 0, std::nullopt},
        // A terminal's launch: the X server's time, as an id of a time only.
        ChoiceCase{"X11WithoutIdTakesTheTime", false, "", "tok", 5467, LaunchFeedback{Kind::StartupId, "_TIME5467"}},
        ChoiceCase{"WaylandToken", true, "", "tok", 0, LaunchFeedback{Kind::ActivationToken, "tok"}},
        ChoiceCase{"WaylandTokenOverAnId", true, "id", "tok", 0, LaunchFeedback{Kind::ActivationToken, "tok"}},
        ChoiceCase{"NothingGiven", false, "", "", 0, std::nullopt},
        // GNOME's launcher: the startup id is the token.
        ChoiceCase{"WaylandStartupIdIsTheToken", true, "gnome-shell/Quinar/2-3-host_TIME9", "", 0,
                   LaunchFeedback{Kind::ActivationToken, "gnome-shell/Quinar/2-3-host_TIME9"}},
        // Wayland has no X server time to take.
        ChoiceCase{"WaylandIgnoresATime", true, "", "", 42, std::nullopt}),
    [](const auto& info) { return info.param.name; });

// These strings travel over the bus to the running instance, so sender and receiver must agree on
// them exactly.
TEST(LaunchFeedback, PlatformDataKeysAreGtksOwn) {
  EXPECT_STREQ(platform_data_key(Kind::StartupId), "desktop-startup-id");
  EXPECT_STREQ(platform_data_key(Kind::ActivationToken), "activation-token");
}

}  // namespace
}  // namespace quinar::session
