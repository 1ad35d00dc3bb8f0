// An Xvfb display for tests that need a real window.
#pragma once

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "shell/glib_ptr.h"

namespace quinar::testing {

// Xvfb on a display number of its own choosing, stopped at the end.
class Xvfb {
 public:
  // The display name (":N"), or an error text.
  std::string start(std::string& error) {
    glib::CharPtr program(g_find_program_in_path("Xvfb"));
    if (!program) {
      error = "Xvfb is not installed";
      return {};
    }
    int fds[2];
    if (pipe(fds) != 0) {
      error = "pipe failed";
      return {};
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      const std::string fd = std::to_string(fds[1]);
      // -noreset: a server resetting as its last client leaves refuses the next one meanwhile.
      execl(program.get(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
            "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (number.empty() || number.back() != '\n') {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fds[0], POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
        error = "Xvfb did not report a display within 20 s";
        break;
      }
      char c;
      if (read(fds[0], &c, 1) != 1) {
        error = "Xvfb ended before it reported a display";
        break;
      }
      number += c;
    }
    close(fds[0]);
    if (!error.empty()) return {};
    number.pop_back();
    return ":" + number;
  }

  ~Xvfb() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace quinar::testing
