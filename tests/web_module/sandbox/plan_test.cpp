#include "web_module/sandbox/plan.h"

#include <gtest/gtest.h>

#include <string>

namespace quinar::web::sandbox {
namespace {

struct PlanCase {
  std::string name;
  const char* variable;  // WebKit's switch, nullptr when unset
  bool in_flatpak;
  Plan expected;
};

class SandboxPlan : public ::testing::TestWithParam<PlanCase> {};

// The probe runs exactly when WebKit itself will start bubblewrap: a probe
// where WebKit does not would refuse a start that works, and no probe where
// it does leaves WebKit to abort the program.
TEST_P(SandboxPlan, ProbesWhenWebKitUsesBubblewrap) {
  const auto& c = GetParam();
  EXPECT_EQ(plan(c.variable, c.in_flatpak), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Sandbox, SandboxPlan,
                         ::testing::Values(PlanCase{"SwitchUnset", nullptr, false, Plan::kProbe},
                                           PlanCase{"SwitchEmpty", "", false, Plan::kProbe},
                                           PlanCase{"SwitchZero", "0", false, Plan::kProbe},
                                           PlanCase{"SwitchOne", "1", false, Plan::kTrust},
                                           PlanCase{"SwitchOtherText", "yes", false, Plan::kTrust},
                                           PlanCase{"Flatpak", nullptr, true, Plan::kTrust}),
                         [](const auto& info) { return info.param.name; });

struct FailureCase {
  std::string name;
  ProbeResult result;
  std::string expected;  // empty: the sandbox can start
};

class SandboxFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SandboxFailure, SaysWhatFailed) {
  const auto& c = GetParam();
  EXPECT_EQ(failure(c.result).value_or(""), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sandbox, SandboxFailure,
    ::testing::Values(FailureCase{"Started", {}, ""},
                      FailureCase{"StartedWithNoiseOnStderr", {true, std::nullopt, 0, "warning\n"}, ""},
                      FailureCase{"NoNamespaces",
                                  {true, std::nullopt, 1, "bwrap: No permissions to create new namespace\n"},
                                  "/usr/bin/bwrap cannot create the sandbox (exit status 1): "
                                  "bwrap: No permissions to create new namespace"},
                      FailureCase{"SeveralLines",
                                  {true, std::nullopt, 1, "a\nb\r\n"},
                                  "/usr/bin/bwrap cannot create the sandbox (exit status 1): a b"},
                      FailureCase{"SilentFailure",
                                  {true, std::nullopt, 2, ""},
                                  "/usr/bin/bwrap cannot create the sandbox (exit status 2)"},
                      FailureCase{"NoBubblewrap",
                                  {true, "No such file or directory", 0, ""},
                                  "/usr/bin/bwrap cannot be run (install bubblewrap): No such file or directory"},
                      FailureCase{"NoDbusProxy",
                                  {false, std::nullopt, 0, ""},
                                  "/usr/bin/xdg-dbus-proxy is missing (install xdg-dbus-proxy)"}),
    [](const auto& info) { return info.param.name; });

TEST(Sandbox, ReportNamesTheFailureAndWebKitsSwitch) {
  const std::string line = report("/usr/bin/bwrap cannot create the sandbox (exit status 1)");
  EXPECT_EQ(line.rfind("quinar: the web process sandbox cannot start: /usr/bin/bwrap cannot create", 0), 0u) << line;
  EXPECT_NE(line.find("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 quinar"), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
}

TEST(Sandbox, WindowMessageIsSpanishAndNamesTheSwitch) {
  const Message m = message();
  EXPECT_EQ(m.heading, "Quinar no puede abrir el sitio de forma segura");
  EXPECT_NE(m.body.find("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1"), std::string::npos) << m.body;
}

}  // namespace
}  // namespace quinar::web::sandbox
