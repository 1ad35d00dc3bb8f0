// The signals that ask the program to end are caught once, on the main loop;
// a second one ends the process at once.
#include "shell/exit_signals.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>

namespace quinar::shell {
namespace {

bool has_default_action(int signal) {
  struct sigaction current = {};
  sigaction(signal, nullptr, &current);
  return current.sa_handler == SIG_DFL;
}

// Iterates the default main context until `done` or a few seconds have gone.
template <typename Done>
bool run_until(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
  return done();
}

struct SignalCase {
  const char* name;
  int signal;
};

class ExitSignalsCatch : public ::testing::TestWithParam<SignalCase> {};

TEST_P(ExitSignalsCatch, FirstSignalReachesTheLoopOnceThenTheDefaultActionIsBack) {
  std::optional<int> caught;
  int calls = 0;
  ExitSignals signals([&](int signal) {
    caught = signal;
    ++calls;
  });
  for (const int signal : ExitSignals::kSignals) {
    EXPECT_FALSE(has_default_action(signal)) << "signal " << signal << " is not caught";
  }
  ASSERT_EQ(raise(GetParam().signal), 0);
  ASSERT_TRUE(run_until([&] { return caught.has_value(); })) << "the signal never reached the main loop";
  EXPECT_EQ(caught, GetParam().signal);
  // The one after it would kill the process: each signal is back at its
  // default action, without waiting for anything else.
  for (const int signal : ExitSignals::kSignals) {
    EXPECT_TRUE(has_default_action(signal)) << "signal " << signal << " is still caught";
  }
  for (int i = 0; i < 10; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(calls, 1);
}

INSTANTIATE_TEST_SUITE_P(Shell, ExitSignalsCatch,
                         ::testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Int", SIGINT},
                                           SignalCase{"Hup", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExitSignals, GoingAwayGivesTheSignalsBackToTheirDefaultAction) {
  {
    ExitSignals signals([](int) {});
  }
  for (const int signal : ExitSignals::kSignals) EXPECT_TRUE(has_default_action(signal)) << "signal " << signal;
}

}  // namespace
}  // namespace quinar::shell
