#include "web_module/sandbox/userns_restriction.h"

#include <gtest/gtest.h>

#include <string>

namespace quinar::web::sandbox {
namespace {

// What bubblewrap does on Ubuntu 24.04 for a program no profile covers.
constexpr char kUidMap[] = "bwrap: setting up uid map: Permission denied\n";
constexpr char kLocal[] = "/home/ana/.local/bin/quinar";

HelperRun exited(int status, std::string errors = "") { return {std::nullopt, status, std::move(errors)}; }

ProbeResult seen(HelperRun sandbox, HelperRun proxy = exited(0), bool proxy_ready = true) {
  ProbeResult result;
  result.sandbox = std::move(sandbox);
  result.proxy = std::move(proxy);
  result.proxy_ready = proxy_ready;
  return result;
}

struct Case {
  std::string name;
  ProbeResult result;
  UsernsSetting setting;
  bool expected;
};

class UsernsRestriction : public ::testing::TestWithParam<Case> {};

// The message says "install the package or add a profile" only where that
// is the cure: a wrong one sends the user after a profile that changes
// nothing, a missing one leaves them with no way out but the unsafe switch.
TEST_P(UsernsRestriction, IsTheCauseOnlyWhenOnAndNoProfileCovers) {
  const auto& c = GetParam();
  EXPECT_EQ(restricted_without_profile(c.result, c.setting), c.expected);
}

ProbeResult proxy_missing() {
  ProbeResult result;
  result.proxy_present = false;
  return result;
}

INSTANTIATE_TEST_SUITE_P(
    Sandbox, UsernsRestriction,
    ::testing::Values(
        Case{"OnNoAppArmorLabel", seen(exited(1, kUidMap)), {"1\n", "", kLocal}, true},
        Case{"OnUnconfined", seen(exited(1, kUidMap)), {"1\n", "unconfined\n", kLocal}, true},
        Case{"OnUnconfinedNulEnded", seen(exited(1, kUidMap)), {"1", std::string("unconfined\0", 11), kLocal}, true},
        Case{"OnProxyFails", seen(exited(0), exited(1, kUidMap), false), {"1\n", "unconfined\n", kLocal}, true},
        // The package's profile covers the program: something else failed.
        Case{
            "OnCoveredByProfile", seen(exited(1, kUidMap)), {"1\n", "quinar (unconfined)\n", "/usr/bin/quinar"}, false},
        Case{"OnCoveredByOtherProfile", seen(exited(1)), {"1\n", "/usr/bin/quinar (enforce)\n", kLocal}, false},
        Case{"Off", seen(exited(1, kUidMap)), {"0\n", "unconfined\n", kLocal}, false},
        Case{"NoSuchSwitch", seen(exited(1)), {"", "", kLocal}, false},
        Case{"OnSandboxStarts", seen(exited(0)), {"1\n", "unconfined\n", kLocal}, false},
        Case{"OnProxyFailsAfterItsWord", seen(exited(0), exited(1), true), {"1\n", "unconfined\n", kLocal}, false},
        // A helper that is not there is not the kernel's doing.
        Case{"OnNoBubblewrap", seen({std::string("No such file or directory"), 0, ""}), {"1\n", "", kLocal}, false},
        Case{"OnNoDbusProxy", proxy_missing(), {"1\n", "", kLocal}, false}),
    [](const auto& info) { return info.param.name; });

TEST(Sandbox, RestrictedReportSaysWhatToDoForThatPath) {
  const std::string failure = std::string("/usr/bin/bwrap cannot create the sandbox (exit status 1): ") +
                              "bwrap: setting up uid map: Permission denied";
  const std::string line = restricted_report(failure, kLocal);
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
  for (const std::string& part :
       {std::string("quinar: el entorno aislado"), std::string(kLocal), failure,
        std::string("apparmor_restrict_unprivileged_userns=1"), std::string("Instala el paquete .deb"),
        std::string("/etc/apparmor.d"), std::string("«Ubuntu 24.04 and later»")}) {
    EXPECT_NE(line.find(part), std::string::npos) << part << " in: " << line;
  }
  // The cure is the profile: the switch that turns the sandbox off is not offered.
  EXPECT_EQ(line.find(kDisableVariable), std::string::npos) << line;
}

TEST(Sandbox, RestrictedMessageNamesThePathAndTheCure) {
  const Message m = restricted_message(kLocal);
  EXPECT_EQ(m.heading, message().heading);
  EXPECT_NE(m.body.find(kLocal), std::string::npos) << m.body;
  EXPECT_NE(m.body.find("AppArmor"), std::string::npos) << m.body;
  EXPECT_NE(m.body.find("Instala el paquete .deb de Quinar"), std::string::npos) << m.body;
  EXPECT_EQ(m.body.find(kDisableVariable), std::string::npos) << m.body;
}

}  // namespace
}  // namespace quinar::web::sandbox
