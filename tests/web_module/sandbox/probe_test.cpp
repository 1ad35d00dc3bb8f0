// The probe's glue against stand-ins for bubblewrap: it must tell a start
// from a failure, carry the failure's words, and never block the loop.
#include "web_module/sandbox/probe.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace quinar::web::sandbox {
namespace {

constexpr int kWaitMs = 10000;

class SandboxProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quinar-probe-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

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
    probe(bubblewrap, proxy, [&](std::optional<std::string> failure) {
      answered = true;
      seen = std::move(failure);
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

TEST_F(SandboxProbe, StartsWhenBubblewrapSucceeds) {
  const auto proxy = script("proxy", "exit 0");
  EXPECT_EQ(run(script("bwrap", "exit 0"), proxy), std::nullopt);
}

TEST_F(SandboxProbe, PassesTheSandboxArguments) {
  const auto proxy = script("proxy", "exit 0");
  // Succeeds only when called with the arguments that make a sandbox.
  const auto bwrap = script("bwrap",
                            "[ \"$*\" = '--ro-bind / / --unshare-all --proc /proc "
                            "--dev /dev true' ] || { echo \"got $*\" >&2; exit 3; }");
  EXPECT_EQ(run(bwrap, proxy), std::nullopt);
}

TEST_F(SandboxProbe, CarriesBubblewrapsComplaint) {
  const auto proxy = script("proxy", "exit 0");
  const auto bwrap = script("bwrap", "echo 'bwrap: No permissions to create new namespace' >&2; exit 1");
  EXPECT_EQ(run(bwrap, proxy).value_or(""),
            "/usr/bin/bwrap cannot create the sandbox (exit status 1): bwrap: No permissions to create new namespace");
}

TEST_F(SandboxProbe, FailsWithoutBubblewrap) {
  const auto failure = run(dir_ + "/missing-bwrap", script("proxy", "exit 0"));
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("cannot be run (install bubblewrap)"), std::string::npos) << *failure;
}

TEST_F(SandboxProbe, FailsWithoutTheDbusProxy) {
  const auto failure = run(script("bwrap", "exit 0"), dir_ + "/missing-proxy");
  EXPECT_EQ(failure.value_or(""), "/usr/bin/xdg-dbus-proxy is missing (install xdg-dbus-proxy)");
}

TEST_F(SandboxProbe, FailsWhenBubblewrapIsKilled) {
  const auto failure = run(script("bwrap", "kill -9 $$"), script("proxy", "exit 0"));
  EXPECT_EQ(failure.value_or(""), "/usr/bin/bwrap cannot create the sandbox (exit status 137)");
}

}  // namespace
}  // namespace quinar::web::sandbox
