// Where the program looks for its web module: beside it in the build tree,
// in the package's own folder once installed.
#include "program/web_module_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "web_module.h"

namespace quinar {
namespace {

namespace fs = std::filesystem;

bool readable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

TEST(WebModulePath, FindsTheModuleBesideTheProgramElseInThePrefixsModuleFolder) {
  const std::string installed = std::string(kWebModuleInstallDir) + "/" + kWebModuleName;
  struct Case {
    const char* name;
    std::vector<std::string> files;  // relative to a fresh prefix
    const char* program_dir;         // relative to the prefix
    std::string found;               // the file the path names, relative to the prefix
  };
  const Case cases[] = {
      {"build tree", {kWebModuleName}, ".", kWebModuleName},
      {"installed", {"bin/quinar", installed}, "bin", installed},
      {"installed, a stale copy in lib/quinar/ ignored",
       {"bin/quinar", "lib/quinar/" + std::string(kWebModuleName), installed},
       "bin",
       installed},
      {"beside wins over installed",
       {"bin/" + std::string(kWebModuleName), installed},
       "bin",
       "bin/" + std::string(kWebModuleName)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir prefix("quinar-module-path");
    for (const auto& file : c.files) {
      fs::create_directories((prefix.path() / file).parent_path());
      std::ofstream(prefix.path() / file) << "module";
    }
    const std::string path = web_module_path((prefix.path() / c.program_dir).string(), readable);
    ASSERT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::equivalent(path, prefix.path() / c.found)) << path;
  }
}

TEST(WebModulePath, AnInstalledProgramWithoutItsModuleNamesTheFolderItBelongsIn) {
  const auto nothing = [](const std::string&) { return false; };
  EXPECT_EQ(web_module_path("/usr/bin", nothing), "/usr/bin/../lib/quinar/modules/quinar-web.so");
  EXPECT_EQ(web_module_path("/home/u/.local/bin", nothing), "/home/u/.local/bin/../lib/quinar/modules/quinar-web.so");
}

}  // namespace
}  // namespace quinar
