#include "shell/folded_request.h"

#include <utility>

#include "shell/main_thread.h"

namespace quinar::shell {

FoldedRequest::FoldedRequest(std::function<void()> work) : state_(std::make_shared<State>()) {
  state_->work = std::move(work);
}

bool FoldedRequest::request() const {
  if (state_->pending.exchange(true, std::memory_order_acq_rel)) return false;
  post_to_ui([state = state_] {
    // Cleared first: a request that comes while the work runs is not lost.
    state->pending.store(false, std::memory_order_release);
    state->work();
  });
  return true;
}

}  // namespace quinar::shell
