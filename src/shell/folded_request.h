// Work that any thread may ask for any number of times, carried out on the
// user-interface thread: a request that arrives while an earlier one still
// waits there folds into it, so a flood of requests never floods the loop.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace quinar::shell {

class FoldedRequest {
 public:
  explicit FoldedRequest(std::function<void()> work);

  // From any thread. Posts the work unless it is already waiting; returns
  // whether this request posted it. A request made once the work has begun
  // posts it again.
  bool request() const;

 private:
  struct State {
    std::atomic<bool> pending{false};
    std::function<void()> work;
  };
  // Shared with the posted job, which may outlive this object.
  std::shared_ptr<State> state_;
};

}  // namespace quinar::shell
