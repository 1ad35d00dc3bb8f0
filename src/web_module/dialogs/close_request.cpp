/*
 * Moves a close through idle, asking and leaving: a second request skips the wait, and the page's
 * answer counts only while asking.
 */
#include "web_module/dialogs/close_request.h"

namespace quinar::web::dialogs {

CloseRequest::Step CloseRequest::requested() {
  if (state_ == State::kIdle) {
    state_ = State::kAsking;
    return Step::kAskPage;
  }
  state_ = State::kLeaving;
  return Step::kClose;
}

bool CloseRequest::page_agreed() {
  if (state_ != State::kAsking) return false;
  state_ = State::kLeaving;
  return true;
}

void CloseRequest::page_kept() {
  if (state_ == State::kAsking) state_ = State::kIdle;
}

}  // namespace quinar::web::dialogs
