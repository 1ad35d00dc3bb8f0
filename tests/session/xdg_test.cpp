// The program's data and configuration folders by the XDG base-directory
// rules.
#include "session/xdg.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "support/fake_environment.h"

namespace quinar::xdg {
namespace {

using quinar::testing::fake_environment;

// Two tables of cases check how folders are worked out from the environment. Each case gives a set
// of variables and an optional home from the password database, which go into a fake environment,
// so the real one plays no part in the expected paths. The first table asks for the web data
// folder and the configuration home together; the second asks for the program's own folder inside
// the configuration home.
struct DataCase {
  const char* name;
  // A name left out of the map is an unset variable, while an entry with an empty string is set
  // but empty; the cases cover both.
  std::map<std::string, std::string> vars;
  // This home counts only when HOME is unset or empty: the first case sets it to /pw, yet both
  // expected paths start at /home/ana.
  std::optional<std::string> passwd;
  // No value means that no folder can be named. This path ends in the program's own folder,
  // whereas config_home stops at the shared parent.
  std::optional<std::string> data_dir;
  std::optional<std::string> config_home;
};

class DataDirectories : public ::testing::TestWithParam<DataCase> {};

TEST_P(DataDirectories, FollowTheBaseDirectoryRules) {
  const auto env = fake_environment(GetParam().vars, GetParam().passwd);
  EXPECT_EQ(web_data_dir(env), GetParam().data_dir);
  EXPECT_EQ(config_home(env), GetParam().config_home);
}

// The two results can part ways. With HOME at "/home/\xc3" and no XDG variables, the data folder
// is none because the path must be text, but the configuration home keeps the raw byte and becomes
// "/home/\xc3/.config". The last argument turns each case's name into the test's name, so names
// must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataDirectories,
    ::testing::Values(
        DataCase{
            "Home", {{"HOME", "/home/ana"}}, "/pw", "/home/ana/.local/share/com.tesbra.quinar", "/home/ana/.config"},
        DataCase{"AbsoluteXdgHomes",
                 {{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}},
                 "/pw",
                 "/d/com.tesbra.quinar",
                 "/c"},
        // Relative values are ignored.
        DataCase{"RelativeXdgHomesIgnored",
                 {{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "d"}, {"XDG_CONFIG_HOME", "./c"}},
                 std::nullopt,
                 "/home/ana/.local/share/com.tesbra.quinar",
                 "/home/ana/.config"},
        DataCase{"EmptyXdgDataHomeIgnored",
                 {{"HOME", "/home/ana"}, {"XDG_DATA_HOME", ""}},
                 std::nullopt,
                 "/home/ana/.local/share/com.tesbra.quinar",
                 "/home/ana/.config"},
        // HOME unset or empty: the password database.
        DataCase{"NoHomeUsesPasswd", {}, "/pw", "/pw/.local/share/com.tesbra.quinar", "/pw/.config"},
        DataCase{"EmptyHomeUsesPasswd", {{"HOME", ""}}, "/pw", "/pw/.local/share/com.tesbra.quinar", "/pw/.config"},
        // No home at all, but an absolute data home still works.
        DataCase{"OnlyXdgDataHome", {{"XDG_DATA_HOME", "/d"}}, std::nullopt, "/d/com.tesbra.quinar", std::nullopt},
        DataCase{"NothingAtAll", {}, std::nullopt, std::nullopt, std::nullopt},
        // WebKit takes its folders as text: a data home that is not UTF-8 is
        // ignored as a relative one is, and a home that is not counts as none.
        DataCase{"XdgDataHomeNotUtf8Ignored",
                 {{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "/d\xff"}},
                 std::nullopt,
                 "/home/ana/.local/share/com.tesbra.quinar",
                 "/home/ana/.config"},
        DataCase{"HomeNotUtf8CountsAsNone", {{"HOME", "/home/\xc3"}}, std::nullopt, std::nullopt, "/home/\xc3/.config"},
        DataCase{"Utf8XdgDataHomeUnderHomeNotUtf8",
                 {{"HOME", "/home/\xc3"}, {"XDG_DATA_HOME", "/d/\xc3\xb1"}},
                 std::nullopt,
                 "/d/\xc3\xb1/com.tesbra.quinar",
                 "/home/\xc3/.config"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ConfigCase {
  const char* name;
  std::map<std::string, std::string> variables;
  std::optional<std::string> passwd_home;
  std::optional<std::string> expected;
};

class ConfigDir : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigDir, FollowsTheConfigurationHome) {
  const ConfigCase& c = GetParam();
  EXPECT_EQ(app_config_dir(fake_environment(c.variables, c.passwd_home)), c.expected);
}

// With XDG_CONFIG_HOME as "cfg" and HOME as "/h", the relative value is dropped and the result is
// "/h/.config" plus the program's folder.
INSTANTIATE_TEST_SUITE_P(
    WindowStateFile, ConfigDir,
    ::testing::Values(
        ConfigCase{
            "AbsoluteXdgConfigHome", {{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/h"}}, {}, "/cfg/com.tesbra.quinar"},
        ConfigCase{
            "RelativeXdgConfigHome", {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/h"}}, {}, "/h/.config/com.tesbra.quinar"},
        ConfigCase{"EmptyHomeUsesPasswd", {{"HOME", ""}}, "/pw", "/pw/.config/com.tesbra.quinar"},
        ConfigCase{"NoHomeAtAll", {}, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quinar::xdg
