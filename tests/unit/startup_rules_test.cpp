// The decisions that start-up and the window make from the environment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "config.h"
#include "driver_workaround.h"
#include "main_window.h"
#include "page_script.h"
#include "session/xdg.h"

namespace quinar {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder under /tmp, made before the body and deleted with its contents
// afterwards, so files left by one test cannot affect the next. The driver tests use it through an
// alias, which also gives their suite its name.
class TempDir : public testing::Test {
 protected:
  void SetUp() override {
    // An array rather than a pointer to a literal, because mkdtemp writes the chosen name over the
    // six X characters in place.
    char pattern[] = "/tmp/quinar-unit-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

using DriverWorkaround = TempDir;

// Passes the variable's value and the probe path as arguments, so the decision is checked without
// touching the process environment. A null value stands for an unset variable.
TEST_F(DriverWorkaround, SetsTheVariableOnlyWhenAbsentAndTheProbeExists) {
  const auto probe = dir_ / "version";
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the checks run.
  std::ofstream(probe) << "NVRM\n";
  const auto missing = dir_ / "missing";
  const auto dangling = dir_ / "dangling";
  // The link itself exists but its target is never created, which tells a check that follows links
  // from one that only looks for a directory entry.
  fs::create_symlink(dir_ / "nowhere", dangling);

  EXPECT_TRUE(needs_dmabuf_workaround(nullptr, probe.c_str()));
  EXPECT_FALSE(needs_dmabuf_workaround(nullptr, missing.c_str()));
  EXPECT_FALSE(needs_dmabuf_workaround(nullptr, dangling.c_str())) << "stat follows the link";
  // Even an empty string or "0" counts as set; only a null pointer means absent.
  for (const char* preset : {"", "0", "1", "yes"}) {
    EXPECT_FALSE(needs_dmabuf_workaround(preset, probe.c_str())) << "a preset value is kept: '" << preset << "'";
  }
}

// Covers three states in turn: no probe, a probe with the variable unset, and a probe with it
// already set. The call returns false in all three, even where it sets the variable, so the effect
// is read back with getenv.
TEST_F(DriverWorkaround, AppliesToTheProcessEnvironment) {
  const auto probe = dir_ / "version";
  std::ofstream(probe) << "NVRM\n";
  // Clears whatever the test program inherited, or the first check could find a value already
  // there.
  unsetenv(kDmabufVariable);
  EXPECT_FALSE(apply_driver_workaround((dir_ / "missing").c_str()));
  EXPECT_EQ(std::getenv(kDmabufVariable), nullptr);
  EXPECT_FALSE(apply_driver_workaround(probe.c_str()));
  ASSERT_NE(std::getenv(kDmabufVariable), nullptr);
  EXPECT_STREQ(std::getenv(kDmabufVariable), "1");
  // Set but empty must survive the call, unlike the unset case above, which became "1".
  setenv(kDmabufVariable, "", 1);
  EXPECT_FALSE(apply_driver_workaround(probe.c_str()));
  EXPECT_STREQ(std::getenv(kDmabufVariable), "");
  // The environment belongs to the whole process, so the variable is removed again for the tests
  // that follow.
  unsetenv(kDmabufVariable);
}

// Both lambdas hold copies of the arguments, so the result stays valid after the call. An unset
// variable gives nullopt while an empty one gives "", a difference the cases below rely on.
xdg::Environment fake_env(std::map<std::string, std::string> vars, std::optional<std::string> passwd) {
  return {
      .variable = [vars](const char* name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
      },
      .passwd_home = [passwd] { return passwd; },
  };
}

// One row of the table: the variables and password database home going in, then the two
// directories expected out. nullopt in an expected field means that no directory can be found.
struct DirCase {
  std::map<std::string, std::string> vars;
  std::optional<std::string> passwd;
  std::optional<std::string> data_dir;
  std::optional<std::string> config_home;
};

class DataDirectories : public testing::TestWithParam<DirCase> {};

// Both directories come from the same environment, so a row can show one resolving while the other
// does not.
TEST_P(DataDirectories, FollowTheBaseDirectoryRules) {
  const auto env = fake_env(GetParam().vars, GetParam().passwd);
  EXPECT_EQ(web_data_dir(env), GetParam().data_dir);
  EXPECT_EQ(xdg::config_home(env), GetParam().config_home);
}

// Rows list variables, password home, data directory and config home, in that order. The first has
// both HOME and "/pw" and expects paths under /home/ana, so HOME wins. The data directory ends in
// the program's identifier, while the config home is the bare base folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataDirectories,
    testing::Values(
        DirCase{{{"HOME", "/home/ana"}}, "/pw", "/home/ana/.local/share/com.tesbra.quinar", "/home/ana/.config"},
        DirCase{{{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}},
                "/pw",
                "/d/com.tesbra.quinar",
                "/c"},
        // Relative values are ignored.
        DirCase{{{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "d"}, {"XDG_CONFIG_HOME", "./c"}},
                std::nullopt,
                "/home/ana/.local/share/com.tesbra.quinar",
                "/home/ana/.config"},
        DirCase{{{"HOME", "/home/ana"}, {"XDG_DATA_HOME", ""}},
                std::nullopt,
                "/home/ana/.local/share/com.tesbra.quinar",
                "/home/ana/.config"},
        // HOME unset or empty: the password database.
        DirCase{{}, "/pw", "/pw/.local/share/com.tesbra.quinar", "/pw/.config"},
        DirCase{{{"HOME", ""}}, "/pw", "/pw/.local/share/com.tesbra.quinar", "/pw/.config"},
        // No home at all, but an absolute data home still works.
        DirCase{{{"XDG_DATA_HOME", "/d"}}, std::nullopt, "/d/com.tesbra.quinar", std::nullopt},
        DirCase{{}, std::nullopt, std::nullopt, std::nullopt},
        // WebKit takes its folders as text: a data home that is not UTF-8 is
        // ignored as a relative one is, and a home that is not counts as none.
        DirCase{{{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "/d\xff"}},
                std::nullopt,
                "/home/ana/.local/share/com.tesbra.quinar",
                "/home/ana/.config"},
        DirCase{{{"HOME", "/home/\xc3"}}, std::nullopt, std::nullopt, "/home/\xc3/.config"},
        DirCase{{{"HOME", "/home/\xc3"}, {"XDG_DATA_HOME", "/d/\xc3\xb1"}},
                std::nullopt,
                "/d/\xc3\xb1/com.tesbra.quinar",
                "/home/\xc3/.config"}));

// The version is also spelled out in the script test below, so raising it means editing both.
TEST(ShellConfig, HoldsTheProgramsIdentity) {
  EXPECT_EQ(kConfig.version(), "1.0.1");
  EXPECT_EQ(kConfig.version_numbers(), (Version{1, 0, 1}));
  EXPECT_EQ(kConfig.identifier(), "com.tesbra.quinar");
  EXPECT_EQ(kConfig.gtk_application_id(), nullptr);
  // Evaluated by the compiler, so a wrong parse stops the build. Parts of two digits show that
  // whole numbers are read, not single characters.
  static_assert(parse_version("10.20.3") == Version{10, 20, 3});
  EXPECT_TRUE(kConfig.sitio().starts_with("https://"));
  EXPECT_TRUE(kConfig.sitio().ends_with("/app/"));
}

TEST(ShellConfig, WindowIconIsTheDrawingAt32Pixels) {
  const auto icon = kConfig.window_icon_rgba();
  // 32 x 32 pixels at 4 bytes each make 4096. It asserts, since the pixel lookups below would
  // otherwise reach outside the data.
  ASSERT_EQ(icon.size(), 4096u);
  ASSERT_EQ(kConfig.window_icon_width(), 32);
  ASSERT_EQ(kConfig.window_icon_height(), 32);
  // Rows run from the top with four bytes per pixel, the last being alpha: pixel(3, 16) starts at
  // byte (16 * 32 + 3) * 4 = 2060.
  auto pixel = [&](int x, int y) { return icon.subspan(std::size_t(y * 32 + x) * 4, 4); };
  EXPECT_EQ(pixel(0, 0)[3], 0) << "rounded corners are transparent";
  EXPECT_EQ(pixel(31, 31)[3], 0);
  // The bytes are copied into arrays because a span has no equality operator.
  const auto background = pixel(3, 16);  // inside the square, left of the wicks
  EXPECT_EQ((std::array{background[0], background[1], background[2], background[3]}),
            (std::array<std::uint8_t, 4>{0x0d, 0x11, 0x17, 0xff}));
  const auto green = pixel(9, 16), red = pixel(22, 16);  // the two bodies
  EXPECT_EQ((std::array{green[0], green[1], green[2]}), (std::array<std::uint8_t, 3>{0x26, 0xa6, 0x9a}));
  EXPECT_EQ((std::array{red[0], red[1], red[2]}), (std::array<std::uint8_t, 3>{0xef, 0x53, 0x50}));
}

// Compares exact text, so changes to spacing or quoting in the script need matching edits here.
TEST(PageScript, IsOneArrowFunctionWithTheMarker) {
  const std::string script = page_script("https://sitio.example/app/");
  EXPECT_TRUE(script.starts_with("(() => {"));
  EXPECT_TRUE(script.ends_with("})();\n"));
  EXPECT_NE(script.find(R"(window.quinarEscritorio = { version: "1.0.1", sitio: "https://sitio.example/app/" };)"),
            std::string::npos)
      << script;
  // The marker first, then the two capturing listeners, in that order.
  const auto marker = script.find("quinarEscritorio");
  const auto keydown = script.find(R"(addEventListener("keydown")");
  const auto click = script.find(R"(addEventListener("click")");
  EXPECT_LT(marker, keydown);
  EXPECT_LT(keydown, click);
  // The closing `true` registers a listener for the capture phase; the search starts at the
  // keydown listener, so earlier text cannot satisfy it.
  EXPECT_NE(script.find("}, true);", keydown), std::string::npos);
}

}  // namespace
}  // namespace quinar
