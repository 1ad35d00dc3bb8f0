// The probe's glue against stand-ins for bubblewrap and the D-Bus proxy: it
// must tell a start from a failure, carry the failure's words, and never
// block the loop; and against the real ones, leave nothing running.
#include "web_module/sandbox/probe.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "web_module/sandbox/plan.h"

namespace quinar::web::sandbox {
namespace {

constexpr int kWaitMs = 10000;

// The probe makes its D-Bus proxy's socket in the runtime folder, as WebKit
// does: one of the test's own, never the user's. GLib reads the variable
// once, so it is set for the whole program.
class RuntimeFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/quinar-probe-run-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    g_setenv("XDG_RUNTIME_DIR", dir_.c_str(), TRUE);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

 private:
  std::string dir_;
};
const auto* const runtime_folder = ::testing::AddGlobalTestEnvironment(new RuntimeFolder);

// The children of this process, alive or ended and not yet waited for.
std::vector<pid_t> children() {
  std::vector<pid_t> found;
  const std::string self = std::to_string(getpid());
  GDir* proc = g_dir_open("/proc", 0, nullptr);
  if (!proc) return found;
  while (const char* name = g_dir_read_name(proc)) {
    std::ifstream stat(std::string("/proc/") + name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: the name may hold spaces and parentheses.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    std::string state, parent;
    if (rest >> state >> parent && parent == self) found.push_back(std::atoi(name));
  }
  g_dir_close(proc);
  return found;
}

// The children left once they have had kWaitMs to end and be waited for.
std::vector<pid_t> children_left() {
  const gint64 deadline = g_get_monotonic_time() + kWaitMs * 1000;
  std::vector<pid_t> left;
  while (!(left = children()).empty() && g_get_monotonic_time() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(10000);
  }
  return left;
}

class SandboxProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quinar-probe-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // No helper of one test may still run into the next.
    EXPECT_TRUE(children_left().empty()) << "helpers still running";
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // An executable script standing in for bubblewrap or the D-Bus proxy.
  std::string script(const std::string& name, const std::string& body) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
  }

  // Runs the probe and the main context until it answers (bounded).
  std::optional<std::string> run(const std::string& bubblewrap, const std::string& proxy) {
    bool answered = false;
    std::optional<std::string> seen;
    probe(bubblewrap, proxy, [&](const ProbeResult& result) {
      answered = true;
      seen = failure(result);
    });
    const gint64 deadline = g_get_monotonic_time() + kWaitMs * 1000;
    while (!answered && g_get_monotonic_time() < deadline) {
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    EXPECT_TRUE(answered) << "the probe did not answer within " << kWaitMs << " ms";
    return seen;
  }

  std::string dir_;
};

// A bubblewrap that runs what follows "--" as it is, and `true` otherwise.
constexpr char kPassThrough[] =
    "while [ $# -gt 0 ] && [ \"$1\" != -- ]; do shift; done\n"
    "[ $# -gt 0 ] || exit 0\n"
    "shift; exec \"$@\"";
// A D-Bus proxy that says it is ready on its --fd and ends.
constexpr char kReadyProxy[] = "fd=${1#--fd=}; printf x >&$fd";

TEST_F(SandboxProbe, StartsWhenBothStart) {
  EXPECT_EQ(run(script("bwrap", kPassThrough), script("proxy", kReadyProxy)), std::nullopt);
}

TEST_F(SandboxProbe, PassesTheSandboxArguments) {
  // Checks the sandbox's arguments, and hands the proxy's run on.
  const auto bwrap = script("bwrap",
                            "case \"$*\" in *' -- '*) ;; *)\n"
                            "  [ \"$*\" = '--ro-bind / / --unshare-all --as-pid-1 --proc /proc "
                            "--dev /dev true' ] || { echo \"got $*\" >&2; exit 3; };;\n"
                            "esac\n" +
                                std::string(kPassThrough));
  // Says it is ready only when called as WebKit calls it, its socket and
  // its readiness pipe included.
  const auto proxy = script("proxy",
                            "[ \"$1\" = --fd=3 ] && [ -n \"$2\" ] && [ \"$4\" = --filter ] && [ -e \"$3\" ] || "
                            "{ echo \"proxy got $*\" >&2; exit 4; }\n" +
                                std::string(kReadyProxy));
  EXPECT_EQ(run(bwrap, proxy), std::nullopt);
}

TEST_F(SandboxProbe, CarriesBubblewrapsComplaint) {
  const auto proxy = script("proxy", kReadyProxy);
  const auto bwrap = script("bwrap", "echo 'bwrap: No permissions to create new namespace' >&2; exit 1");
  EXPECT_EQ(run(bwrap, proxy).value_or(""),
            "/usr/bin/bwrap cannot create the sandbox (exit status 1): bwrap: No permissions to create new namespace");
}

TEST_F(SandboxProbe, CarriesTheProxysComplaint) {
  const auto proxy = script("proxy", "echo 'xdg-dbus-proxy: cannot listen' >&2; exit 1");
  EXPECT_EQ(run(script("bwrap", kPassThrough), proxy).value_or(""),
            "/usr/bin/xdg-dbus-proxy cannot start in the sandbox (exit status 1): xdg-dbus-proxy: cannot listen");
}

TEST_F(SandboxProbe, AnswersOnTheProxysWord) {
  // The first load waits for the proxy's word, not for its end: this one
  // ends only once the probe has answered.
  const std::string released = dir_ + "/released";
  const auto proxy =
      script("proxy", std::string(kReadyProxy) + "\nwhile [ ! -e '" + released + "' ]; do sleep 0.05; done");
  EXPECT_EQ(run(script("bwrap", kPassThrough), proxy), std::nullopt);
  std::ofstream(released).put('\n');
  EXPECT_TRUE(children_left().empty()) << "the proxy ended once released, and was waited for";
}

TEST_F(SandboxProbe, ProxyFailingAfterItsWordIsNoFailure) {
  // WebKit goes on once the proxy is ready, whatever it does after.
  const auto proxy = script("proxy", std::string(kReadyProxy) + "; exit 1");
  EXPECT_EQ(run(script("bwrap", kPassThrough), proxy), std::nullopt);
}

TEST_F(SandboxProbe, FailsWithoutBubblewrap) {
  const auto failure = run(dir_ + "/missing-bwrap", script("proxy", kReadyProxy));
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("cannot be run (install bubblewrap)"), std::string::npos) << *failure;
}

TEST_F(SandboxProbe, FailsWithoutTheDbusProxy) {
  const auto failure = run(script("bwrap", kPassThrough), dir_ + "/missing-proxy");
  EXPECT_EQ(failure.value_or(""), "/usr/bin/xdg-dbus-proxy is missing (install xdg-dbus-proxy)");
}

TEST_F(SandboxProbe, FailsWhenBubblewrapIsKilled) {
  const auto failure = run(script("bwrap", "kill -9 $$"), script("proxy", kReadyProxy));
  EXPECT_EQ(failure.value_or(""), "/usr/bin/bwrap cannot create the sandbox (exit status 137)");
}

// With the real helpers: bubblewrap's own first process outlived it and was
// left to whoever adopts orphans. A program that is the first process of a
// container adopts them and never waits for them, so each check left one
// ended process behind for the life of the program. Here this test process
// adopts orphans: once the check has answered, its processes must all end
// and be waited for.
TEST_F(SandboxProbe, LeavesNoProcessBehind) {
  if (!g_file_test(kBubblewrap, G_FILE_TEST_IS_EXECUTABLE) || !g_file_test(kDbusProxy, G_FILE_TEST_IS_EXECUTABLE)) {
    GTEST_SKIP() << "needs " << kBubblewrap << " and " << kDbusProxy;
  }
  ASSERT_TRUE(children_left().empty()) << "earlier tests' helpers still run";
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
  const auto failure = run(kBubblewrap, kDbusProxy);
  const auto left = children_left();
  prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
  for (pid_t pid : left) waitpid(pid, nullptr, 0);
  EXPECT_TRUE(left.empty()) << left.size() << " process(es) left behind after " << kWaitMs
                            << " ms; the check said: " << failure.value_or("the sandbox can start");
}

}  // namespace
}  // namespace quinar::web::sandbox
