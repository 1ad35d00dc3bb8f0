/*
 * Pins down the check made before a web process may start, using hand-made values in place of real
 * helpers. plan() decides between probing and trusting; probe_command() and proxy_command() give
 * the two command lines a probe needs; failure() turns the outcome of both runs into one sentence,
 * or nothing when the start may go on. That sentence is what report() puts into a line of text,
 * while message() gives the words for a window. Most expectations are whole strings, so a change
 * of wording or argument order has to be made here too.
 */
#include "web_module/sandbox/plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace quinar::web::sandbox {
namespace {

// The name becomes part of the GoogleTest test name, so it must be unique in its table and hold
// only letters, digits and underscores.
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

// Unset, empty and "0" all leave the sandbox on, so they lead to a probe. "yes" stands beside "1"
// to fix that the switch is not compared with "1" alone. The Flatpak row leaves the switch unset,
// which without Flatpak gives kProbe, so its kTrust can come only from in_flatpak.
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
  // No failure is folded into an empty string, which lets every row state its expectation as plain
  // text.
  EXPECT_EQ(failure(c.result).value_or(""), c.expected);
}

// What each helper's run looked like.
HelperRun exited(int status, std::string errors = "") { return {std::nullopt, status, std::move(errors)}; }
// A filled first field means the helper never ran. The status 0 beside it is only a filler and
// must not be read as a success: the NoBubblewrap row expects a failure despite it.
HelperRun unstartable(std::string error) { return {std::move(error), 0, ""}; }
// The defaults describe a proxy that gave its word and ended with 0, so a row that passes only a
// sandbox run tests that run alone.
ProbeResult seen(HelperRun sandbox, HelperRun proxy = exited(0), bool proxy_ready = true) {
  ProbeResult result;
  result.sandbox = std::move(sandbox);
  result.proxy = std::move(proxy);
  result.proxy_ready = proxy_ready;
  return result;
}
// Both runs keep their default values, which the Started row shows to be no failure, so the absent
// proxy is the only thing left to report.
ProbeResult without_proxy() {
  ProbeResult result;
  result.proxy_present = false;
  return result;
}

// Line ends in a helper's output must not reach the sentence: "a\nb\r\n" becomes "a b", the inner
// break a space and the last one dropped. With no output the colon goes as well, as in
// SilentFailure. The proxy's run counts only when proxy_ready is false and its status is not 0, so
// 137 without the word fails, while 0 without it, or 1 after it, does not. ProxyCannotBeRun names
// bubblewrap because the proxy is started through it.
INSTANTIATE_TEST_SUITE_P(
    Sandbox, SandboxFailure,
    ::testing::Values(
        FailureCase{"Started", ProbeResult{}, ""},
        FailureCase{"StartedWithNoiseOnStderr", seen(exited(0, "warning\n")), ""},
        FailureCase{"NoNamespaces", seen(exited(1, "bwrap: No permissions to create new namespace\n")),
                    "/usr/bin/bwrap cannot create the sandbox (exit status 1): "
                    "bwrap: No permissions to create new namespace"},
        FailureCase{"SeveralLines", seen(exited(1, "a\nb\r\n")),
                    "/usr/bin/bwrap cannot create the sandbox (exit status 1): a b"},
        FailureCase{"SilentFailure", seen(exited(2)), "/usr/bin/bwrap cannot create the sandbox (exit status 2)"},
        FailureCase{"NoBubblewrap", seen(unstartable("No such file or directory")),
                    "/usr/bin/bwrap cannot be run (install bubblewrap): No such file or directory"},
        FailureCase{"NoDbusProxy", without_proxy(), "/usr/bin/xdg-dbus-proxy is missing (install xdg-dbus-proxy)"},
        FailureCase{"ProxyEndsBeforeItIsReady",
                    seen(exited(0),
                         exited(1, "bwrap: Can't find source path /run/user/1000: No such file or directory\n"), false),
                    "/usr/bin/xdg-dbus-proxy cannot start in the sandbox (exit status 1): "
                    "bwrap: Can't find source path /run/user/1000: No such file or directory"},
        FailureCase{"ProxyKilledBeforeItIsReady", seen(exited(0), exited(137), false),
                    "/usr/bin/xdg-dbus-proxy cannot start in the sandbox (exit status 137)"},
        // WebKit only aborts for a proxy that fails before its word.
        FailureCase{"ProxyEndsWellBeforeItIsReady", seen(exited(0), exited(0), false), ""},
        FailureCase{"ProxyFailsAfterItWasReady", seen(exited(0), exited(1, "closed\n"), true), ""},
        FailureCase{"ProxyCannotBeRun", seen(exited(0), unstartable("Too many open files"), false),
                    "/usr/bin/bwrap cannot be run (install bubblewrap): Too many open files"},
        // The sandbox itself comes first: without it the proxy cannot start either.
        FailureCase{"BothFail", seen(exited(1, "no namespaces"), exited(1), false),
                    "/usr/bin/bwrap cannot create the sandbox (exit status 1): no namespaces"}),
    [](const auto& info) { return info.param.name; });

// An expected nullopt means the address gives no folder to bind, which is different from a folder
// with an empty name.
struct FolderCase {
  std::string name;
  std::string address;
  std::optional<std::string> expected;
};

class BusSocketFolder : public ::testing::TestWithParam<FolderCase> {};

// WebKit binds this folder into the proxy's sandbox; a folder that does not
// exist is what makes its proxy fail.
TEST_P(BusSocketFolder, IsTakenAsWebKitTakesIt) {
  const auto& c = GetParam();
  // The second argument is the folder a relative socket path starts from: "sockets/bus" gives
  // "/home/ana/sockets". Absolute paths ignore it.
  EXPECT_EQ(bus_socket_folder(c.address, "/home/ana"), c.expected);
}

// The folder is the path's value up to a comma, less its last component:
// "/tmp/dbus-x/bus,guid=0123abcd" is cut to "/tmp/dbus-x/bus" and then to "/tmp/dbus-x". A
// semicolon does not end the value, so with two addresses the last slash lies in the second one
// and the folder is "/a/bus;unix:path=/b". "/bus" must keep its slash and give "/", not an empty
// string. An empty path gives nothing, not the current folder.
INSTANTIATE_TEST_SUITE_P(
    Sandbox, BusSocketFolder,
    ::testing::Values(FolderCase{"Path", "unix:path=/run/user/1000/bus", "/run/user/1000"},
                      FolderCase{"PathWithGuid", "unix:path=/tmp/dbus-x/bus,guid=0123abcd", "/tmp/dbus-x"},
                      FolderCase{"PathAfterOtherKeys", "unix:guid=01,path=/tmp/s/bus", "/tmp/s"},
                      // WebKit reads up to a comma only: with several addresses its
                      // proxy's sandbox asks for a folder that does not exist.
                      FolderCase{"SeveralAddresses", "unix:path=/a/bus;unix:path=/b/bus", "/a/bus;unix:path=/b"},
                      FolderCase{"Relative", "unix:path=sockets/bus", "/home/ana/sockets"},
                      FolderCase{"AtTheRoot", "unix:path=/bus", "/"},
                      FolderCase{"Abstract", "unix:abstract=/tmp/dbus-XyZ,guid=01", std::nullopt},
                      FolderCase{"Tcp", "tcp:host=localhost,port=4000", std::nullopt},
                      FolderCase{"NotAnAddress", "basura", std::nullopt},
                      FolderCase{"EmptyPath", "unix:path=", std::nullopt}),
    [](const auto& info) { return info.param.name; });

// The words after `what` in command, up to the next option.
std::vector<std::string> after(const std::vector<std::string>& command, const std::string& what, size_t count) {
  const auto at = std::find(command.begin(), command.end(), what);
  // The distance to the end counts the found word itself, so it must be greater than count: for 5
  // words after "--" at least 6 must remain. Otherwise the result is empty and nothing is read
  // past the end. The words are taken whatever they are, options included.
  if (at == command.end() || command.end() - at <= static_cast<long>(count)) return {};
  return {at + 1, at + 1 + static_cast<long>(count)};
}

TEST(Sandbox, ProxyRunsAsWebKitRunsIt) {
  ProxyRun run;
  run.runtime_dir = "/run/user/1000";
  run.socket = "/run/user/1000/webkitgtk/quinar-probe-ab12";
  run.bus_address = "unix:path=/run/user/1000/bus";
  run.current_dir = "/";
  // This number must come back in the proxy's arguments as "--fd=3".
  run.ready_fd = 3;
  const auto command = proxy_command("/usr/bin/bwrap", "/usr/bin/xdg-dbus-proxy", run);
  // front() and back() on an empty vector are undefined, so the test has to stop here.
  ASSERT_FALSE(command.empty());
  EXPECT_EQ(command.front(), "/usr/bin/bwrap");
  // The proxy's own command line, after bubblewrap's options.
  const auto proxy = after(command, "--", 5);
  EXPECT_EQ(proxy, (std::vector<std::string>{"/usr/bin/xdg-dbus-proxy", "--fd=3", "unix:path=/run/user/1000/bus",
                                             "/run/user/1000/webkitgtk/quinar-probe-ab12", "--filter"}));
  // Together with the five words above, this catches a further argument added after them.
  EXPECT_EQ(command.back(), "--filter");
  // The binds that depend on the session.
  const std::vector<std::string> options(command.begin(), std::find(command.begin(), command.end(), "--"));
  // The search runs on the part before "--" only, so a word of the proxy's own command line cannot
  // pass for a bubblewrap option.
  EXPECT_EQ(after(options, "--dir", 1), std::vector<std::string>{"/run/user/1000"});
  // Four words reach into the second bind: source and target of the first, then "--bind" and the
  // next source. This fixes the order as well: the socket's folder first, then the folder of the
  // bus.
  EXPECT_EQ(
      after(options, "--bind", 4),
      (std::vector<std::string>{"/run/user/1000/webkitgtk", "/run/user/1000/webkitgtk", "--bind", "/run/user/1000"}));
  EXPECT_NE(std::find(options.begin(), options.end(), "--as-pid-1"), options.end())
      << "bubblewrap must wait for the proxy itself";
}

// The three cases are an unset address, an empty one, and a text with leading dashes that would
// stand in the address's place and look like an option.
TEST(Sandbox, ProxyWithoutAUsableAddressGetsAStandIn) {
  for (const std::optional<std::string>& address :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("--log")}) {
    SCOPED_TRACE(address.value_or("(unset)"));
    ProxyRun run;
    run.runtime_dir = "/run/user/7";
    run.socket = "/run/user/7/webkitgtk/quinar-probe-1";
    run.bus_address = address;
    const auto command = proxy_command("bwrap", "xdg-dbus-proxy", run);
    const auto proxy = after(command, "--", 5);
    // after() answers with an empty vector when words are missing, so the size must hold before
    // proxy[2] is read.
    ASSERT_EQ(proxy.size(), 5u);
    EXPECT_EQ(proxy[2], "unix:path=/run/user/7/webkitgtk/no-bus");
    // Only the proxies' folder is bound read-write: no bus folder.
    EXPECT_EQ(std::count(command.begin(), command.end(), "--bind"), 1);
  }
}

// With --as-pid-1 bubblewrap runs the command itself as the sandbox's first process, with no
// process of its own in that place. The command is `true`, which does no work and succeeds, so a
// failing status speaks of the sandbox and not of the program in it.
TEST(Sandbox, CheckWaitsForItsOwnProcess) {
  const auto command = probe_command("/usr/bin/bwrap");
  EXPECT_NE(std::find(command.begin(), command.end(), "--as-pid-1"), command.end());
  EXPECT_EQ(command.back(), "true");
}

TEST(Sandbox, ReportNamesTheFailureAndWebKitsSwitch) {
  const std::string line = report("/usr/bin/bwrap cannot create the sandbox (exit status 1)");
  // rfind with position 0 can match only at the start, so this is a test for the prefix.
  EXPECT_EQ(line.rfind("quinar: the web process sandbox cannot start: /usr/bin/bwrap cannot create", 0), 0u) << line;
  EXPECT_NE(line.find("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 quinar"), std::string::npos) << line;
  // The first line break must be the last character, so a break inside the text fails, and so does
  // a missing one at the end.
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
}

// The heading is compared whole, the body only searched for the switch, so the rest of the body
// may be reworded freely.
TEST(Sandbox, WindowMessageIsSpanishAndNamesTheSwitch) {
  const Message m = message();
  EXPECT_EQ(m.heading, "Quinar no puede abrir el sitio de forma segura");
  EXPECT_NE(m.body.find("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1"), std::string::npos) << m.body;
}

}  // namespace
}  // namespace quinar::web::sandbox
