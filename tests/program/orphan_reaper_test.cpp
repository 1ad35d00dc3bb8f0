// The program, when it adopts orphans, waits for those nobody else waits
// for, and never for a child that GLib watches. Real processes: the test
// makes itself a subreaper, as the first process of a container is.
#include "program/orphan_reaper.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "shell/glib_ptr.h"

namespace quinar {
namespace {

using namespace std::chrono_literals;

std::optional<char> state_of(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream text;
  text << file.rdbuf();
  return process_state(text.str());
}

class OrphanReaper : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0); }
  void TearDown() override { prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0); }

  // A grandchild whose parent ends first: the orphan comes to this process.
  // Returns its pid once it has ended, unwaited for.
  static pid_t ended_orphan() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
      const pid_t grandchild = fork();
      if (grandchild == 0) _exit(0);
      (void)!write(fds[1], &grandchild, sizeof grandchild);
      _exit(0);
    }
    close(fds[1]);
    pid_t orphan = 0;
    EXPECT_EQ(read(fds[0], &orphan, sizeof orphan), static_cast<ssize_t>(sizeof orphan));
    close(fds[0]);
    EXPECT_EQ(waitpid(child, nullptr, 0), child);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (state_of(orphan) != 'Z' && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(state_of(orphan), 'Z') << "the orphan ended and came to this process";
    return orphan;
  }
};

TEST_F(OrphanReaper, WaitsForAnAdoptedOrphanAtTheSecondLook) {
  EXPECT_TRUE(adopts_orphans());
  const pid_t orphan = ended_orphan();
  UnwaitedChildren unwaited;
  EXPECT_EQ(wait_for_unwaited(unwaited), std::vector<pid_t>{}) << "a first sight is left to whoever watches it";
  EXPECT_EQ(wait_for_unwaited(unwaited), std::vector<pid_t>{orphan});
  EXPECT_EQ(state_of(orphan), std::nullopt) << "nothing is left of it";
}

TEST_F(OrphanReaper, LeavesAChildThatGLibWatchesToItsWatch) {
  glib::Error error;
  auto child =
      glib::adopt(g_subprocess_new(G_SUBPROCESS_FLAGS_NONE, error.out(), "sh", "-c", "sleep 0.3; exit 7", nullptr));
  ASSERT_TRUE(child) << error.message();
  UnwaitedChildren unwaited;
  // Looks throughout the child's life and past its end.
  const auto until = std::chrono::steady_clock::now() + 800ms;
  while (std::chrono::steady_clock::now() < until) {
    EXPECT_EQ(wait_for_unwaited(unwaited), std::vector<pid_t>{});
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(g_subprocess_wait(child.get(), nullptr, error.out())) << error.message();
  ASSERT_TRUE(g_subprocess_get_if_exited(child.get()));
  EXPECT_EQ(g_subprocess_get_exit_status(child.get()), 7) << "its watch had its status";
}

}  // namespace
}  // namespace quinar
