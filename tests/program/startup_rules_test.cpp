// The decisions start-up makes before anything else runs, and the compiled-in
// configuration it reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "config.h"
#include "program/driver_workaround.h"
#include "support/temp_dir.h"

namespace quinar {
namespace {

namespace fs = std::filesystem;

// The machine as the workaround asks about it: with a GPU, or without.
bool with_gpu() { return false; }
// The callback answers "is there no GPU?", so true stands for a machine without one. That is why
// with_gpu returns false and without_gpu returns true.
bool without_gpu() { return true; }

class DriverWorkaround : public ::testing::Test {
 protected:
  testing::TempDir temp_{"quinar-driver"};
  // Refers into temp_, so it has to stay declared after it: members are initialised in declaration
  // order.
  const fs::path& dir_ = temp_.path();
};

TEST_F(DriverWorkaround, SetsTheVariableOnlyWhenAbsentAndTheProbeExistsOrThereIsNoGpu) {
  const auto probe = dir_ / "version";
  std::ofstream(probe) << "NVRM\n";
  const auto missing = dir_ / "missing";
  const auto dangling = dir_ / "dangling";
  fs::create_symlink(dir_ / "nowhere", dangling);

  // With a GPU and no preset value, the probe file alone decides. It exists here, so the variable
  // is needed.
  EXPECT_TRUE(needs_dmabuf_workaround(nullptr, probe.c_str(), with_gpu));
  EXPECT_FALSE(needs_dmabuf_workaround(nullptr, missing.c_str(), with_gpu));
  EXPECT_FALSE(needs_dmabuf_workaround(nullptr, dangling.c_str(), with_gpu)) << "stat follows the link";
  EXPECT_TRUE(needs_dmabuf_workaround(nullptr, missing.c_str(), without_gpu)) << "no GPU: drawn in shared memory";
  // The probe exists in all eight combinations, so nothing but the preset value can turn the
  // answer to false.
  for (const char* preset : {"", "0", "1", "yes"}) {
    for (bool (*machine)() : {with_gpu, without_gpu}) {
      EXPECT_FALSE(needs_dmabuf_workaround(preset, probe.c_str(), machine))
          << "a preset value is kept: '" << preset << "'";
    }
  }
}

TEST_F(DriverWorkaround, AppliesToTheProcessEnvironment) {
  const auto probe = dir_ / "version";
  std::ofstream(probe) << "NVRM\n";
  // The variable may be inherited from the shell that runs the tests, so it is cleared before the
  // first check.
  unsetenv(kDmabufVariable);
  EXPECT_FALSE(apply_driver_workaround((dir_ / "missing").c_str(), with_gpu));
  EXPECT_EQ(std::getenv(kDmabufVariable), nullptr);
  // The call returns false whether it sets the variable or leaves it alone. The environment has to
  // be read to see what it did.
  EXPECT_FALSE(apply_driver_workaround(probe.c_str(), with_gpu));
  ASSERT_NE(std::getenv(kDmabufVariable), nullptr);
  EXPECT_STREQ(std::getenv(kDmabufVariable), "1");
  // An empty value still counts as set, so the next call must not replace it with "1".
  setenv(kDmabufVariable, "", 1);
  EXPECT_FALSE(apply_driver_workaround(probe.c_str(), without_gpu));
  EXPECT_STREQ(std::getenv(kDmabufVariable), "");
  unsetenv(kDmabufVariable);
  EXPECT_FALSE(apply_driver_workaround((dir_ / "missing").c_str(), without_gpu));
  EXPECT_STREQ(std::getenv(kDmabufVariable), "1");
  // The environment belongs to the whole process, so the variable is not left behind for later
  // tests.
  unsetenv(kDmabufVariable);
}

TEST(ShellConfig, HoldsTheProgramsIdentity) {
  EXPECT_EQ(kConfig.version(), "1.0.1");
  EXPECT_EQ(kConfig.version_numbers(), (Version{1, 0, 1}));
  EXPECT_EQ(kConfig.identifier(), "com.tesbra.quinar");
  EXPECT_EQ(kConfig.gtk_application_id(), nullptr);
  static_assert(parse_version("10.20.3") == Version{10, 20, 3});
  EXPECT_TRUE(kConfig.sitio().starts_with("https://"));
  EXPECT_TRUE(kConfig.sitio().ends_with("/app/"));
}

TEST(ShellConfig, WindowIconIsTheDrawingAt32Pixels) {
  const auto icon = kConfig.window_icon_rgba();
  // The sizes are asserted, not just expected, because the pixel reads below would run past the
  // end of a smaller buffer. 32 * 32 pixels of 4 bytes make 4096.
  ASSERT_EQ(icon.size(), 4096u);
  ASSERT_EQ(kConfig.window_icon_width(), 32);
  ASSERT_EQ(kConfig.window_icon_height(), 32);
  // Rows are stored top to bottom with 4 bytes a pixel and alpha last. pixel(3, 16) starts at byte
  // (16 * 32 + 3) * 4 = 2060.
  auto pixel = [&](int x, int y) { return icon.subspan(std::size_t(y * 32 + x) * 4, 4); };
  EXPECT_EQ(pixel(0, 0)[3], 0) << "rounded corners are transparent";
  EXPECT_EQ(pixel(31, 31)[3], 0);
  const auto background = pixel(3, 16);  // inside the square, left of the wicks
  EXPECT_EQ((std::array{background[0], background[1], background[2], background[3]}),
            (std::array<std::uint8_t, 4>{0x0d, 0x11, 0x17, 0xff}));
  const auto green = pixel(9, 16), red = pixel(22, 16);  // the two bodies
  EXPECT_EQ((std::array{green[0], green[1], green[2]}), (std::array<std::uint8_t, 3>{0x26, 0xa6, 0x9a}));
  EXPECT_EQ((std::array{red[0], red[1], red[2]}), (std::array<std::uint8_t, 3>{0xef, 0x53, 0x50}));
}

}  // namespace
}  // namespace quinar
