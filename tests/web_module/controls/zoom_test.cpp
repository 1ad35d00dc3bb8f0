// The zoom steps: up and down one step at a time, held at 30 % and 300 %.
#include "web_module/controls/zoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quinar::web::controls {
namespace {

// Checks the functions that move a zoom level along the sorted table kZoomSteps. The parameterized
// cases call zoom_in and zoom_out from the same starting level, while the other tests check the
// table's order, a full walk upwards and the snapping of arbitrary levels.
struct Step {
  std::string name;
  double from;
  double in;
  double out;
};

class ZoomStep : public ::testing::TestWithParam<Step> {};

TEST_P(ZoomStep, MovesOneStep) {
  EXPECT_DOUBLE_EQ(zoom_in(GetParam().from), GetParam().in);
  EXPECT_DOUBLE_EQ(zoom_out(GetParam().from), GetParam().out);
}

// A level within a hair of a step counts as that step: from 1.1000001, zooming out gives 1.0 and
// not 1.1, and from 1.0999999, zooming in gives 1.2. Levels outside the range come back to its
// nearest end in both directions, so 0.1 gives 0.3 even when zooming in.
INSTANTIATE_TEST_SUITE_P(Steps, ZoomStep,
                         ::testing::Values(Step{"Default", 1.0, 1.1, 0.9}, Step{"Smallest", 0.3, 0.5, 0.3},
                                           Step{"Largest", 3.0, 3.0, 2.4}, Step{"AHairAboveAStep", 1.1000001, 1.2, 1.0},
                                           Step{"AHairBelowAStep", 1.0999999, 1.2, 1.0},
                                           Step{"BetweenSteps", 1.15, 1.2, 1.1}, Step{"BelowTheRange", 0.1, 0.3, 0.3},
                                           Step{"AboveTheRange", 5.0, 3.0, 3.0}),
                         [](const auto& info) { return info.param.name; });

TEST(ZoomSteps, GoFromThirtyToThreeHundredPercentUpwards) {
  EXPECT_DOUBLE_EQ(kZoomSteps.front(), 0.3);
  EXPECT_DOUBLE_EQ(kZoomSteps.back(), 3.0);
  for (std::size_t i = 1; i < kZoomSteps.size(); ++i) EXPECT_LT(kZoomSteps[i - 1], kZoomSteps[i]);
}

TEST(ZoomSteps, WalkingUpFromTheBottomVisitsEveryStep) {
  double level = kZoomSteps.front();
  for (std::size_t i = 1; i < kZoomSteps.size(); ++i) {
    // Each result is the next input, so a step that zoom_in could not leave or would skip shows up
    // here.
    level = zoom_in(level);
    EXPECT_DOUBLE_EQ(level, kZoomSteps[i]);
  }
}

TEST(NearestZoomStep, SnapsAndClamps) {
  EXPECT_DOUBLE_EQ(nearest_zoom_step(1.32), 1.33);
  EXPECT_DOUBLE_EQ(nearest_zoom_step(0.01), 0.3);
  EXPECT_DOUBLE_EQ(nearest_zoom_step(9.0), 3.0);
  // NaN compares false with every number, so a nearest-value search cannot place it; the expected
  // answer is the 100 % level.
  EXPECT_DOUBLE_EQ(nearest_zoom_step(std::nan("")), 1.0);
}

}  // namespace
}  // namespace quinar::web::controls
