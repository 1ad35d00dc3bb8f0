#include "web_module/visibility/sight.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace quinar::web::visibility {
namespace {

enum class Said { kMapped, kUnmapped, kHandedOver, kAnswered, kUnanswered, kHidden, kNotHidden, kWorkspaces };

constexpr std::int64_t kUnsaid = -1;

struct Step {
  Said said;
  int at_ms = 0;  // for a frame handed over, or the check of one unanswered
  bool seen;
  // For kWorkspaces: the window's and the one shown, or kUnsaid.
  std::int64_t window = kUnsaid, shown = kUnsaid;
};

std::optional<std::uint32_t> said(std::int64_t n) {
  if (n == kUnsaid) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

struct SightCase {
  const char* name;
  std::vector<Step> steps;
};

class WhatTheWindowSystemSaid : public testing::TestWithParam<SightCase> {};

TEST_P(WhatTheWindowSystemSaid, SeenAfterEachStep) {
  const auto start = Sight::Clock::time_point{} + std::chrono::hours(1);
  Sight sight;
  const auto& steps = GetParam().steps;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto at = start + std::chrono::milliseconds(steps[i].at_ms);
    switch (steps[i].said) {
      case Said::kMapped:
        sight.mapped(true);
        break;
      case Said::kUnmapped:
        sight.mapped(false);
        break;
      case Said::kHandedOver:
        sight.frame_handed_over(at);
        break;
      case Said::kAnswered:
        sight.frame_answered();
        break;
      case Said::kUnanswered:
        sight.unanswered(at);
        break;
      case Said::kHidden:
      case Said::kNotHidden:
        sight.hidden(steps[i].said == Said::kHidden);
        break;
      case Said::kWorkspaces:
        sight.workspaces(said(steps[i].window), said(steps[i].shown));
        break;
    }
    EXPECT_EQ(sight.seen(), steps[i].seen) << "after step " << i;
  }
}

constexpr auto kMap = Said::kMapped;
constexpr auto kUnmap = Said::kUnmapped;
constexpr auto kHand = Said::kHandedOver;
constexpr auto kAnswer = Said::kAnswered;
constexpr auto kNoAnswer = Said::kUnanswered;
constexpr auto kHide = Said::kHidden;
constexpr auto kUnhide = Said::kNotHidden;
constexpr auto kDesks = Said::kWorkspaces;
constexpr std::int64_t kEvery = kEveryWorkspace;

INSTANTIATE_TEST_SUITE_P(
    Sequences, WhatTheWindowSystemSaid,
    testing::Values(
        SightCase{"not_mapped_yet", {{kHand, 0, false}}},
        // X11: minimised or on another workspace, and back.
        SightCase{"unmapped_and_mapped_again", {{kMap, 0, true}, {kUnmap, 0, false}, {kMap, 0, true}}},
        // A live chart on screen: every frame answered within the second.
        SightCase{"frames_answered",
                  {{kMap, 0, true}, {kHand, 0, true}, {kAnswer, 0, true}, {kHand, 100, true}, {kAnswer, 0, true}}},
        // Wayland: the compositor stops answering, then shows the window.
        SightCase{
            "frame_withheld_then_answered",
            {{kMap, 0, true}, {kHand, 0, true}, {kNoAnswer, 999, true}, {kNoAnswer, 1000, false}, {kAnswer, 0, true}}},
        // Frames piled up behind an unanswered one do not restart its clock.
        SightCase{"first_unanswered_frame_counts",
                  {{kMap, 0, true}, {kHand, 0, true}, {kHand, 600, true}, {kNoAnswer, 1000, false}}},
        // A check with nothing owed finds nothing, however late.
        SightCase{"nothing_owed", {{kMap, 0, true}, {kHand, 0, true}, {kAnswer, 0, true}, {kNoAnswer, 9000, true}}},
        // An unmapped window owes nothing: mapped again, it starts afresh.
        SightCase{"unmap_forgets_what_was_owed",
                  {{kMap, 0, true}, {kHand, 0, true}, {kUnmap, 0, false}, {kMap, 0, true}, {kNoAnswer, 5000, true}}},
        SightCase{"withheld_and_unmapped",
                  {{kMap, 0, true}, {kHand, 0, true}, {kNoAnswer, 1500, false}, {kUnmap, 0, false}, {kMap, 0, true}}},
        // X11, a window manager that keeps windows mapped: its words count.
        SightCase{"another_workspace_shown_and_back",
                  {{kMap, 0, true},
                   {kDesks, 0, true, 0, 0},
                   {kDesks, 0, false, 0, 1},
                   {kDesks, 0, true, 0, 0},
                   {kDesks, 0, false, 2, 0},
                   {kDesks, 0, true, 2, 2}}},
        SightCase{"on_every_workspace", {{kMap, 0, true}, {kDesks, 0, true, kEvery, 3}}},
        // A window manager that says nothing of one or the other (or not yet).
        SightCase{"workspaces_unsaid",
                  {{kMap, 0, true},
                   {kDesks, 0, true, kUnsaid, 1},
                   {kDesks, 0, true, 1, kUnsaid},
                   {kDesks, 0, true, kUnsaid, kUnsaid}}},
        SightCase{"hidden_while_mapped", {{kMap, 0, true}, {kHide, 0, false}, {kUnhide, 0, true}}},
        // Each reason to be out of sight holds on its own.
        SightCase{"hidden_on_another_workspace",
                  {{kMap, 0, true},
                   {kDesks, 0, false, 1, 0},
                   {kHide, 0, false},
                   {kDesks, 0, false, 1, 1},
                   {kUnhide, 0, true},
                   {kUnmap, 0, false}}},
        SightCase{"not_mapped_whatever_the_workspace", {{kDesks, 0, false, 0, 0}, {kMap, 0, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SightCheck, AtTheFirstOwedFrameAndNotOnceWithheld) {
  const auto start = Sight::Clock::time_point{} + std::chrono::hours(1);
  Sight sight;
  sight.mapped(true);
  EXPECT_EQ(sight.check_at(), std::nullopt) << "nothing owed, nothing to check";
  sight.frame_handed_over(start);
  sight.frame_handed_over(start + std::chrono::milliseconds(300));
  EXPECT_EQ(sight.check_at(), start + Sight::kWithheldAfter);
  sight.unanswered(start + Sight::kWithheldAfter);
  EXPECT_EQ(sight.check_at(), std::nullopt) << "once out of sight, only an answer brings it back";
  sight.frame_answered();
  EXPECT_EQ(sight.check_at(), std::nullopt);
}

}  // namespace
}  // namespace quinar::web::visibility
