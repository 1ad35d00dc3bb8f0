// Requests from any thread fold into the one that still waits on the
// user-interface thread.
#include "shell/folded_request.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace quinar::shell {
namespace {

// Runs what is posted to the default main context, for at most a few seconds.
template <typename Done>
bool run_until(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
  return done();
}

void drain() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

TEST(FoldedRequest, ABurstFromManyThreadsRunsTheWorkOnce) {
  int runs = 0;
  FoldedRequest request([&] { ++runs; });
  std::atomic<int> posted{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) posted += request.request() ? 1 : 0;
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(posted.load(), 1) << "every request after the first folds into it";
  ASSERT_TRUE(run_until([&] { return runs > 0; })) << "the work never ran";
  drain();
  EXPECT_EQ(runs, 1);
}

TEST(FoldedRequest, ARequestMadeWhileTheWorkRunsRunsItAgain) {
  int runs = 0;
  FoldedRequest* self = nullptr;
  FoldedRequest request([&] {
    // Only the first run asks again, as a call arriving meanwhile would.
    if (++runs == 1) {
      EXPECT_TRUE(self->request());
    }
  });
  self = &request;
  ASSERT_TRUE(request.request());
  ASSERT_TRUE(run_until([&] { return runs == 2; })) << "runs: " << runs;
  drain();
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(request.request()) << "once the work has run, a new request posts it";
  drain();
  EXPECT_EQ(runs, 3);
}

}  // namespace
}  // namespace quinar::shell
