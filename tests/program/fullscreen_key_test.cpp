// F11 toggles the window's own full screen; nothing else does.
#include "program/fullscreen_key.h"

#include <gtest/gtest.h>

#include <ostream>

namespace quinar {
namespace {

// Each row feeds fullscreen_key a key, the modifier state and whether the window is full screen
// now, and expects Enter, Leave or None. The current state picks between the first two; a key or
// chord that is not the program's gives None whatever that state is.
struct KeyCase {
  const char* name;
  guint keyval;
  guint state;
  bool fullscreen;
  FullscreenKey expected;
  // GoogleTest finds this friend through the argument's type and prints the row's name in
  // failures.
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class FullscreenKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(FullscreenKeyTest, TogglesOnPlainF11Only) {
  const KeyCase& c = GetParam();
  // The state is kept as guint because or-ing GDK masks yields an integer, which C++ does not turn
  // back into the enum without a cast.
  EXPECT_EQ(fullscreen_key(c.keyval, GdkModifierType(c.state), c.fullscreen), c.expected);
}

// The lock row has a nonzero state and must still leave, so testing for state == 0 would be too
// strict. The Escape row is in full screen, where None means the window stays so.
INSTANTIATE_TEST_SUITE_P(
    Program, FullscreenKeyTest,
    ::testing::Values(KeyCase{"F11Enters", GDK_KEY_F11, 0, false, FullscreenKey::Enter},
                      KeyCase{"F11Leaves", GDK_KEY_F11, 0, true, FullscreenKey::Leave},
                      // Caps Lock, Num Lock (Mod2) and mouse buttons held are not chords.
                      KeyCase{"LocksAndButtonsIgnored", GDK_KEY_F11, GDK_LOCK_MASK | GDK_MOD2_MASK | GDK_BUTTON1_MASK,
                              true, FullscreenKey::Leave},
                      KeyCase{"CtrlF11IsThePages", GDK_KEY_F11, GDK_CONTROL_MASK, false, FullscreenKey::None},
                      KeyCase{"ShiftF11IsThePages", GDK_KEY_F11, GDK_SHIFT_MASK, true, FullscreenKey::None},
                      KeyCase{"AltF11IsThePages", GDK_KEY_F11, GDK_MOD1_MASK, false, FullscreenKey::None},
                      KeyCase{"SuperF11IsTheDesktops", GDK_KEY_F11, GDK_SUPER_MASK, false, FullscreenKey::None},
                      KeyCase{"EscapeIsLeftToThePage", GDK_KEY_Escape, 0, true, FullscreenKey::None},
                      KeyCase{"F10IsThePages", GDK_KEY_F10, 0, false, FullscreenKey::None}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quinar
