// Whether the machine has a GPU, read from a fake /dev/dri and
// /sys/class/drm.
#include "program/gpu_presence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace quinar {
namespace {

namespace fs = std::filesystem;

// Each Machine lists device nodes that the test builds as two small folder trees, one for /dev/dri
// and one for /sys/class/drm, before has_gpu reads both. The driver name travels only as the last
// part of a symlink's target. The forced software GL setting is tested apart, from plain strings.
struct Node {
  std::string name;    // under /dev/dri
  std::string driver;  // the kernel driver /sys names, "" for none
};

struct Machine {
  const char* name;
  std::vector<Node> nodes;
  bool gpu;
};

class GpuPresence : public ::testing::TestWithParam<Machine> {
 protected:
  testing::TempDir temp_{"quinar-gpu"};
};

TEST_P(GpuPresence, ComesFromTheRenderNodesDrivers) {
  const fs::path dri = temp_.path() / "dri";
  const fs::path drm = temp_.path() / "drm";
  fs::create_directories(dri);
  for (const Node& node : GetParam().nodes) {
    // An ordinary file stands in for the device node, so the answer has to come from its name and
    // not from opening a device.
    std::ofstream(dri / node.name).put('\n');
    if (node.driver.empty()) continue;
    fs::create_directories(drm / node.name / "device");
    // The link points at nothing in the temporary folder, so the driver must be read from the
    // link's text; following it would fail.
    fs::create_symlink("../../../bus/pci/drivers/" + node.driver, drm / node.name / "device" / "driver");
  }
  EXPECT_EQ(has_gpu(dri.c_str(), drm.c_str()), GetParam().gpu);
}

// A card node alone does not count, nor does a render node driven by vgem or vkms, but one real
// driver among several nodes is enough. A render node whose driver cannot be read counts as a GPU.
INSTANTIATE_TEST_SUITE_P(
    Machines, GpuPresence,
    ::testing::Values(Machine{"NoDevices", {}, false},
                      Machine{"OnlyADisplayController", {{"card0", "simpledrm"}}, false},
                      Machine{"IntelGraphics", {{"card0", "i915"}, {"renderD128", "i915"}}, true},
                      Machine{"VirtualMemoryDevice", {{"renderD128", "vgem"}}, false},
                      Machine{"VirtualDisplayAndARealGpu", {{"renderD128", "vkms"}, {"renderD129", "amdgpu"}}, true},
                      Machine{"DriverUnreadable", {{"renderD128", ""}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GpuPresence, NoDeviceFolderIsNoGpu) { EXPECT_FALSE(has_gpu("/nonexistent/dri", "/nonexistent/drm")); }

// Other numbers such as 2 are not true, and null, which getenv returns for an unset variable,
// means not forced.
TEST(SoftwareGl, IsForcedByMesasTrueValues) {
  for (const char* yes : {"1", "true", "TRUE", "yes", "y", "Y"}) EXPECT_TRUE(software_gl_forced(yes)) << yes;
  for (const char* no : {"0", "", "false", "no", "2"}) EXPECT_FALSE(software_gl_forced(no)) << no;
  EXPECT_FALSE(software_gl_forced(nullptr));
}

}  // namespace
}  // namespace quinar
