// Which key presses are the browser keys the window answers once the page
// has left them alone.
#include "web_module/keys/browser_keys.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <string>

namespace quinar::web::keys {
namespace {

// The braces of press fill its fields in order, and modifiers left off the end count as not
// pressed: {GDK_KEY_F3, false, true} is Shift+F3 with no Ctrl, Alt or Super. The name becomes part
// of the test's name, so it must be unique and hold only letters, digits and underscores.
struct Key {
  std::string name;
  KeyPress press;  // keyval, ctrl, shift, alt, meta
  BrowserKey expected;
};

class BrowserKeyCase : public ::testing::TestWithParam<Key> {};

TEST_P(BrowserKeyCase, Decides) { EXPECT_EQ(browser_key(GetParam().press), GetParam().expected); }

// Modifiers have to match exactly: Alt+Left goes back, but adding Ctrl or Super gives kNone. Shift
// is read from its flag and not from the case of the letter, because Caps Lock also delivers the
// capital keyval. So GDK_KEY_F with Ctrl alone is kFind, while the same keyval with Ctrl and Shift
// is kNone. A new shortcut needs its kNone neighbours here too, or an overly wide match would go
// unnoticed.
const Key kKeys[] = {
    Key{"AltLeft", {GDK_KEY_Left, false, false, true}, BrowserKey::kBack},
    Key{"AltKeypadLeft", {GDK_KEY_KP_Left, false, false, true}, BrowserKey::kBack},
    Key{"AltRight", {GDK_KEY_Right, false, false, true}, BrowserKey::kForward},
    Key{"BackKey", {GDK_KEY_Back}, BrowserKey::kBack},
    Key{"ForwardKey", {GDK_KEY_Forward}, BrowserKey::kForward},
    Key{"PlainLeftScrolls", {GDK_KEY_Left}, BrowserKey::kNone},
    Key{"CtrlAltLeft", {GDK_KEY_Left, true, false, true}, BrowserKey::kNone},
    Key{"ShiftAltRight", {GDK_KEY_Right, false, true, true}, BrowserKey::kNone},
    Key{"SuperAltLeft", {GDK_KEY_Left, false, false, true, true}, BrowserKey::kNone},
    Key{"CtrlF", {GDK_KEY_f, true}, BrowserKey::kFind},
    Key{"CtrlFWithCapsLock", {GDK_KEY_F, true}, BrowserKey::kFind},
    Key{"CtrlShiftF", {GDK_KEY_F, true, true}, BrowserKey::kNone},
    Key{"PlainF", {GDK_KEY_f}, BrowserKey::kNone},
    Key{"F3", {GDK_KEY_F3}, BrowserKey::kFindNext},
    Key{"ShiftF3", {GDK_KEY_F3, false, true}, BrowserKey::kFindPrevious},
    Key{"CtrlF3", {GDK_KEY_F3, true}, BrowserKey::kNone},
    Key{"CtrlG", {GDK_KEY_g, true}, BrowserKey::kFindNext},
    Key{"CtrlShiftG", {GDK_KEY_G, true, true}, BrowserKey::kFindPrevious},
    Key{"PlainG", {GDK_KEY_g}, BrowserKey::kNone},
    Key{"CtrlW", {GDK_KEY_w, true}, BrowserKey::kCloseWindow},
    Key{"CtrlQ", {GDK_KEY_q, true}, BrowserKey::kCloseWindow},
    Key{"CtrlShiftW", {GDK_KEY_W, true, true}, BrowserKey::kNone},
    Key{"CtrlAltQ", {GDK_KEY_q, true, false, true}, BrowserKey::kNone},
    Key{"PlainQ", {GDK_KEY_q}, BrowserKey::kNone},
    Key{"CtrlR", {GDK_KEY_r, true}, BrowserKey::kNone},
};

INSTANTIATE_TEST_SUITE_P(Keys, BrowserKeyCase, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quinar::web::keys
