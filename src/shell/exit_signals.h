// The signals that ask a process to end (SIGTERM from a logout or a service
// manager, SIGINT, SIGHUP), caught on the main loop, so that the program can
// end the way it does when its window is closed.
#pragma once

#include <glib.h>

#include <array>
#include <csignal>
#include <functional>

namespace quinar::shell {

class ExitSignals {
 public:
  // on_first runs on the thread that iterates the default main context, for
  // the first of the three signals. From then on each of them ends the
  // process at once, as if it had never been caught.
  explicit ExitSignals(std::function<void(int signal)> on_first);
  // Stops catching: the signals end the process at once again.
  ~ExitSignals();
  ExitSignals(const ExitSignals&) = delete;
  ExitSignals& operator=(const ExitSignals&) = delete;

  static constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

 private:
  struct Watch {
    ExitSignals* owner = nullptr;
    int signal = 0;
    guint source = 0;
  };
  static gboolean on_signal(gpointer watch);
  void stop();

  std::function<void(int)> on_first_;
  std::array<Watch, kSignals.size()> watches_;
};

}  // namespace quinar::shell
