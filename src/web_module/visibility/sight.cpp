#include "web_module/visibility/sight.h"

namespace quinar::web::visibility {

void Sight::mapped(bool mapped) {
  mapped_ = mapped;
  // An unmapped window owes nothing: what it handed over before is moot.
  if (!mapped) {
    withheld_ = false;
    awaiting_since_.reset();
  }
}

void Sight::hidden(bool hidden) { hidden_ = hidden; }

void Sight::workspaces(std::optional<std::uint32_t> window, std::optional<std::uint32_t> shown) {
  // Whatever is not said leaves the window where the map says it is.
  elsewhere_ = window && shown && *window != kEveryWorkspace && *window != *shown;
}

void Sight::frame_handed_over(Clock::time_point now) {
  // The first frame still owed sets the clock: later ones pile up behind it.
  if (!awaiting_since_) awaiting_since_ = now;
}

void Sight::frame_answered() {
  awaiting_since_.reset();
  withheld_ = false;
}

void Sight::unanswered(Clock::time_point now) {
  if (awaiting_since_ && now - *awaiting_since_ >= kWithheldAfter) withheld_ = true;
}

std::optional<Sight::Clock::time_point> Sight::check_at() const {
  if (!awaiting_since_ || withheld_) return std::nullopt;
  return *awaiting_since_ + kWithheldAfter;
}

bool Sight::seen() const { return mapped_ && !hidden_ && !elsewhere_ && !withheld_; }

}  // namespace quinar::web::visibility
