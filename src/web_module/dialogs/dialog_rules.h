// The page's own dialogs (alert, confirm, prompt, and the question a
// beforeunload handler asks): their Spanish words, and the run of them in a
// row that a browser offers to stop.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace quinar::web::dialogs {

enum class DialogKind { kAlert, kConfirm, kPrompt, kLeavePage };

struct DialogWords {
  std::string_view heading;  // above the page's message; empty: none
  std::string_view cancel;   // empty: no such button
  std::string_view accept;
  bool keyboard_on_accept;  // where the keyboard starts, and what Enter does
};

DialogWords dialog_words(DialogKind kind);

inline constexpr std::string_view kDialogTitle = "Mensaje de la página";
inline constexpr std::string_view kStopOffer = "_Impedir que esta página cree más diálogos";

// Dialogs that follow each other closely on one page are a row; from the
// fourth in a row each offers to stop them. Once stopped they are answered
// at once, as their Cancel would, until another page loads.
class DialogRow {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Show { kPlain, kWithStopOffer, kAnswerAtOnce };
  static constexpr int kPlainInARow = 3;
  // Opened sooner than this after the previous one's answer: the same row.
  static constexpr std::chrono::seconds kGap{3};

  Show opening(Clock::time_point now);
  void answered(Clock::time_point now, bool stop);
  void new_page();

 private:
  int in_row_ = 0;
  std::optional<Clock::time_point> last_answer_;
  bool stopped_ = false;
};

}  // namespace quinar::web::dialogs

#include "web_module/keys/browser_keys.h"

namespace quinar::web::dialogs {

// The keys that work while a page's dialog holds its script, which then
// cannot take them itself: reload (F5, Ctrl+R) and close, as the page
// script and the window's keys have them.
enum class DialogKey { kNone, kReload, kClose };
DialogKey dialog_key(const keys::KeyPress& key);

}  // namespace quinar::web::dialogs
