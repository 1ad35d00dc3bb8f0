// A private dbus-daemon for the whole test program, so that no test touches
// the machine's own session bus.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

namespace quinar::testing {

// One private session bus per test process, so that no test touches the
// machine's own session bus.
class PrivateBus : public ::testing::Environment {
 public:
  static const std::string& address() { return address_; }

  void SetUp() override {
    FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    ASSERT_NE(out, nullptr) << "could not run dbus-daemon";
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The address and the pid, one line each.
    while (std::count(text.begin(), text.end(), '\n') < 2) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd pfd{fileno(out), POLLIN, 0};
      if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[256];
      const ssize_t n = read(fileno(out), buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    pclose(out);
    std::istringstream lines(text);
    std::getline(lines, address_);
    lines >> pid_;
    ASSERT_FALSE(address_.empty()) << "dbus-daemon printed no address within the limit: " << text;
    ASSERT_GT(pid_, 0) << "dbus-daemon printed no pid: " << text;
  }
  void TearDown() override {
    if (pid_ > 0) kill(pid_, SIGTERM);
  }

 private:
  static inline std::string address_;
  pid_t pid_ = 0;
};

}  // namespace quinar::testing
