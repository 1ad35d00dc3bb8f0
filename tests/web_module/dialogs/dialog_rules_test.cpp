// The page's dialogs: their words, the run of them that offers a stop, and
// the keys that work while one holds the page.
#include "web_module/dialogs/dialog_rules.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quinar::web::dialogs {
namespace {

using Clock = DialogRow::Clock;
using Show = DialogRow::Show;
using namespace std::chrono_literals;

TEST(DialogWords, EveryButtonIsSpanishAndTheLeaveQuestionStartsOnStaying) {
  const auto leave = dialog_words(DialogKind::kLeavePage);
  // The underscore in a label marks the letter after it as the GTK mnemonic.
  EXPECT_EQ(leave.heading, "¿Está seguro de que quiere abandonar esta página?");
  EXPECT_EQ(leave.cancel, "_Permanecer en la página");
  EXPECT_EQ(leave.accept, "_Abandonar la página");
  EXPECT_FALSE(leave.keyboard_on_accept);

  EXPECT_EQ(dialog_words(DialogKind::kAlert).accept, "_Aceptar");
  // An alert has nothing to refuse, so its cancel label is empty.
  EXPECT_TRUE(dialog_words(DialogKind::kAlert).cancel.empty());
  for (const auto kind : {DialogKind::kConfirm, DialogKind::kPrompt}) {
    EXPECT_EQ(dialog_words(kind).cancel, "_Cancelar");
    EXPECT_EQ(dialog_words(kind).accept, "_Aceptar");
  }
}

// Opens and answers dialogs at the given times; returns how each showed.
std::vector<Show> run(DialogRow& row, const std::vector<std::chrono::milliseconds>& pauses, bool stop_at_last = false) {
  std::vector<Show> shown;
  // A made-up clock, so no test sleeps. Each dialog is answered at the instant it opens, which
  // makes pauses[i] the exact gap between the previous answer and this opening.
  auto now = Clock::time_point{} + 1h;
  for (std::size_t i = 0; i < pauses.size(); ++i) {
    now += pauses[i];
    shown.push_back(row.opening(now));
    // Only the last dialog of the list can be answered with a stop; the others pass false.
    row.answered(now, stop_at_last && i + 1 == pauses.size());
  }
  return shown;
}

TEST(DialogRow, FromTheFourthInARowEachOffersToStop) {
  DialogRow row;
  // The dialogs open at 0, 100, 200, 300 and 3200 ms. The last gap of 2900 ms is still short
  // enough to stay in the row, so the fifth offers a stop too.
  EXPECT_EQ(run(row, {0ms, 100ms, 100ms, 100ms, 2900ms}),
            (std::vector{Show::kPlain, Show::kPlain, Show::kPlain, Show::kWithStopOffer, Show::kWithStopOffer}));
}

TEST(DialogRow, APauseStartsANewRow) {
  DialogRow row;
  // The 3000 ms gap makes the fourth dialog the first of a new row, so the offer returns only with
  // the seventh, the fourth of that row.
  EXPECT_EQ(run(row, {0ms, 100ms, 100ms, 3000ms, 100ms, 100ms, 100ms}),
            (std::vector{Show::kPlain, Show::kPlain, Show::kPlain, Show::kPlain, Show::kPlain, Show::kPlain,
                         Show::kWithStopOffer}));
}

TEST(DialogRow, StoppedDialogsAreAnsweredAtOnceUntilAnotherPage) {
  DialogRow row;
  // The fourth dialog is the first to carry the offer, and its answer takes it up.
  run(row, {0ms, 10ms, 10ms, 10ms}, true);
  // Even 10 s, well past the gap that ends a row, does not lift the stop; only new_page() does,
  // and it restarts the count as well.
  EXPECT_EQ(run(row, {10ms, 10s}), (std::vector{Show::kAnswerAtOnce, Show::kAnswerAtOnce}));
  row.new_page();
  EXPECT_EQ(run(row, {10ms, 10ms, 10ms, 10ms}),
            (std::vector{Show::kPlain, Show::kPlain, Show::kPlain, Show::kWithStopOffer}));
}

TEST(DialogRow, TheOfferLeftAloneStopsNothing) {
  DialogRow row;
  // No answer here asks to stop, so the fifth dialog is still shown with the offer instead of
  // being answered at once.
  EXPECT_EQ(run(row, {0ms, 10ms, 10ms, 10ms, 10ms}).back(), Show::kWithStopOffer);
}

struct Key {
  std::string name;
  keys::KeyPress press;  // keyval, ctrl, shift, alt, meta
  DialogKey expected;
};

class DialogKeyCase : public ::testing::TestWithParam<Key> {};

TEST_P(DialogKeyCase, Decides) { EXPECT_EQ(dialog_key(GetParam().press), GetParam().expected); }

// Caps Lock yields the capital keyval without the shift flag, so GDK_KEY_R with ctrl alone must
// still reload, while the same keyval with shift set must not.
const Key kKeys[] = {
    Key{"F5", {GDK_KEY_F5}, DialogKey::kReload},
    Key{"CtrlF5", {GDK_KEY_F5, true}, DialogKey::kReload},
    Key{"CtrlR", {GDK_KEY_r, true}, DialogKey::kReload},
    Key{"CtrlRWithCapsLock", {GDK_KEY_R, true}, DialogKey::kReload},
    Key{"CtrlShiftR", {GDK_KEY_R, true, true}, DialogKey::kNone},
    Key{"PlainR", {GDK_KEY_r}, DialogKey::kNone},
    Key{"AltF5", {GDK_KEY_F5, false, false, true}, DialogKey::kNone},
    Key{"CtrlW", {GDK_KEY_w, true}, DialogKey::kClose},
    Key{"CtrlQ", {GDK_KEY_q, true}, DialogKey::kClose},
    Key{"CtrlShiftW", {GDK_KEY_W, true, true}, DialogKey::kNone},
    Key{"Return", {GDK_KEY_Return}, DialogKey::kNone},
    Key{"Escape", {GDK_KEY_Escape}, DialogKey::kNone},
};

// GoogleTest needs these names unique and made of letters and digits, hence "CtrlF5" without a
// plus sign.
INSTANTIATE_TEST_SUITE_P(Keys, DialogKeyCase, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quinar::web::dialogs
