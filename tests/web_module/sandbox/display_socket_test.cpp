/*
 * Checks which Wayland socket path, if any, has to be added to the sandbox by hand. The decision
 * depends only on the display's name and on whether the session is Wayland, so the paths in the
 * table need not exist.
 */
#include "web_module/sandbox/display_socket.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quinar::web::sandbox {
namespace {

// An expected nullopt means that nothing is added. An unset variable is kept apart from an empty
// one, since both can occur and both must give nothing.
struct SocketCase {
  std::string name;
  const char* wayland_display;  // nullptr: unset
  bool wayland_session;
  std::optional<std::string> expected;
};

class DisplaySocket : public ::testing::TestWithParam<SocketCase> {};

// Only a socket that WebKit would look for in the wrong place is added: a
// name relative to the runtime folder WebKit binds itself.
TEST_P(DisplaySocket, IsAddedWhereWebKitMissesIt) {
  const auto& c = GetParam();
  EXPECT_EQ(display_socket_to_add(c.wayland_display, c.wayland_session), c.expected);
}

// An absolute path is added as given, even inside a runtime folder. The root, /dev, /proc and /sys
// are left out, and these are matched by whole path components: /dev/shm/wayland-0 is refused,
// while /devices/wayland-0 only shares its first letters and is added. Outside a Wayland session
// even a good path gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Sandbox, DisplaySocket,
    ::testing::Values(SocketCase{"AbsolutePath", "/tmp/sesion/wayland-1", true, "/tmp/sesion/wayland-1"},
                      SocketCase{"InTheRuntimeFolder", "/run/user/1000/wayland-0", true, "/run/user/1000/wayland-0"},
                      SocketCase{"RelativeName", "wayland-0", true, std::nullopt},
                      SocketCase{"RelativePath", "sub/wayland-0", true, std::nullopt},
                      SocketCase{"Unset", nullptr, true, std::nullopt}, SocketCase{"Empty", "", true, std::nullopt},
                      SocketCase{"X11Session", "/tmp/sesion/wayland-1", false, std::nullopt},
                      SocketCase{"TheRoot", "/", true, std::nullopt},
                      SocketCase{"UnderDev", "/dev/shm/wayland-0", true, std::nullopt},
                      SocketCase{"UnderProc", "/proc/self/fd/3", true, std::nullopt},
                      SocketCase{"UnderSys", "/sys", true, std::nullopt},
                      SocketCase{"OnlyLooksLikeDev", "/devices/wayland-0", true, "/devices/wayland-0"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quinar::web::sandbox
