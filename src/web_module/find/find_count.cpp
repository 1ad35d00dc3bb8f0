#include "web_module/find/find_count.h"

#include <string>

namespace quinar::web::find {

void FindCount::clear() {
  state_ = State::kIdle;
  total_ = current_ = 0;
}

void FindCount::found(unsigned total) {
  if (total == 0) return not_found();
  // The engine answers each step too, counting only the match it went to:
  // the total is the search's.
  if (state_ == State::kFound) return;
  state_ = State::kFound;
  total_ = total;
  current_ = 1;
}

void FindCount::not_found() {
  state_ = State::kNone;
  total_ = current_ = 0;
}

void FindCount::next() {
  if (state_ != State::kFound) return;
  current_ = (total_ <= kMaxCounted && current_ >= total_) ? 1 : current_ + 1;
}

void FindCount::previous() {
  if (state_ != State::kFound) return;
  // Before the first, WebKit wraps to the last; beyond the count, where
  // that is is not known: the count stays.
  if (current_ > 1) {
    --current_;
  } else if (total_ <= kMaxCounted) {
    current_ = total_;
  }
}

std::string FindCount::text() const {
  switch (state_) {
    case State::kIdle:
      return "";
    case State::kNone:
      return "Sin resultados";
    case State::kFound:
      break;
  }
  const std::string of = total_ > kMaxCounted ? "más de " + std::to_string(kMaxCounted) : std::to_string(total_);
  return std::to_string(current_) + " de " + of;
}

}  // namespace quinar::web::find
