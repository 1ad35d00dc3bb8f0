// Which key presses the window takes for zoom and print, and the wheel.
#include "web_module/controls/page_keys.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <string>

namespace quinar::web::controls {
namespace {

// Checks two ways of asking for a page action: single key presses, judged by page_key, and wheel
// movement, judged by WheelZoom. The key table covers presses that must be taken and near misses
// that must be left alone, and page_key gets nothing but the press itself. WheelZoom does carry
// state from one scroll call to the next, so each wheel test makes its own object and the order of
// its calls matters.
struct Key {
  std::string name;
  KeyPress press;
  PageKey expected;
};

class PageKeyCase : public ::testing::TestWithParam<Key> {};

TEST_P(PageKeyCase, Decides) { EXPECT_EQ(page_key(GetParam().press), GetParam().expected); }

// The flags after the key value are positional: as the case names show, Ctrl comes first, Alt
// second and Meta fourth in the braces. Flags left out take their defaults, so PlainPlus is a
// press without Ctrl. Ctrl with Alt or Meta added must not match, nor may Ctrl with a key that has
// no action here.
INSTANTIATE_TEST_SUITE_P(Keys, PageKeyCase,
                         ::testing::Values(Key{"CtrlPlus", {GDK_KEY_plus, true}, PageKey::kZoomIn},
                                           Key{"CtrlEqual", {GDK_KEY_equal, true}, PageKey::kZoomIn},
                                           Key{"CtrlKeypadPlus", {GDK_KEY_KP_Add, true}, PageKey::kZoomIn},
                                           Key{"CtrlMinus", {GDK_KEY_minus, true}, PageKey::kZoomOut},
                                           Key{"CtrlKeypadMinus", {GDK_KEY_KP_Subtract, true}, PageKey::kZoomOut},
                                           Key{"CtrlZero", {GDK_KEY_0, true}, PageKey::kZoomReset},
                                           Key{"CtrlKeypadZero", {GDK_KEY_KP_0, true}, PageKey::kZoomReset},
                                           Key{"CtrlP", {GDK_KEY_p, true}, PageKey::kPrint},
                                           Key{"CtrlShiftP", {GDK_KEY_P, true}, PageKey::kPrint},
                                           Key{"PlainPlus", {GDK_KEY_plus}, PageKey::kNone},
                                           Key{"PlainP", {GDK_KEY_p}, PageKey::kNone},
                                           Key{"CtrlAltPlus", {GDK_KEY_plus, true, true}, PageKey::kNone},
                                           Key{"CtrlMetaMinus", {GDK_KEY_minus, true, false, true}, PageKey::kNone},
                                           Key{"CtrlR", {GDK_KEY_r, true}, PageKey::kNone},
                                           Key{"CtrlOne", {GDK_KEY_1, true}, PageKey::kNone}),
                         [](const auto& info) { return info.param.name; });

// Negative deltas zoom in and positive ones zoom out. A full notch leaves nothing behind that
// would delay or double the next one, even when the direction changes.
TEST(WheelZoom, WholeNotchesZoomAtOnce) {
  WheelZoom wheel;
  EXPECT_EQ(wheel.scroll(-1), PageKey::kZoomIn);
  EXPECT_EQ(wheel.scroll(-1), PageKey::kZoomIn);
  EXPECT_EQ(wheel.scroll(1), PageKey::kZoomOut);
}

TEST(WheelZoom, SmoothDeltasAddUpToOneNotch) {
  WheelZoom wheel;
  EXPECT_EQ(wheel.scroll(-0.4), PageKey::kNone);
  EXPECT_EQ(wheel.scroll(-0.4), PageKey::kNone);
  // The sum reaches -1.2 here and passes one notch. Were the notch not taken off, the next -0.4
  // would make -1.6 and zoom a second time.
  EXPECT_EQ(wheel.scroll(-0.4), PageKey::kZoomIn);
  EXPECT_EQ(wheel.scroll(-0.4), PageKey::kNone) << "the notch used up what had gathered";
}

TEST(WheelZoom, TurningBackStartsAfresh) {
  WheelZoom wheel;
  EXPECT_EQ(wheel.scroll(-0.9), PageKey::kNone);
  // A change of direction drops the -0.9 gathered so far. If it were kept, the two deltas of 0.5
  // would only bring the sum to 0.1 and no zoom would follow; dropped, they make exactly 1.0,
  // which already counts as a notch.
  EXPECT_EQ(wheel.scroll(0.5), PageKey::kNone);
  EXPECT_EQ(wheel.scroll(0.5), PageKey::kZoomOut);
}

}  // namespace
}  // namespace quinar::web::controls
