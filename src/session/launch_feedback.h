// What a launcher gives a launch so that the desktop can end the launch's
// feedback (busy cursor, bouncing icon) and let the launched window take the
// focus: an X11 startup id (DESKTOP_STARTUP_ID) or a Wayland activation
// token (XDG_ACTIVATION_TOKEN). A second launch passes it on to the running
// instance, whose window is the one that appears.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quinar::session {

struct LaunchFeedback {
  enum class Kind { StartupId, ActivationToken };
  Kind kind = Kind::StartupId;
  std::string id;
  bool operator==(const LaunchFeedback&) const = default;
};

// Their keys in org.freedesktop.Application's platform data.
inline constexpr char kStartupIdKey[] = "desktop-startup-id";
inline constexpr char kActivationTokenKey[] = "activation-token";
const char* platform_data_key(LaunchFeedback::Kind kind);

// This launch's feedback: on Wayland the activation token, on X11 the startup
// id that GDK took from the environment. Nothing when the launcher gave none.
std::optional<LaunchFeedback> launch_feedback(bool wayland, std::string_view x11_startup_id,
                                              std::string_view activation_token);

// The X server time at the end of a startup id ("..._TIME<n>", as the
// startup-notification specification writes it), or 0, the current time,
// when there is none.
std::uint32_t startup_id_time(std::string_view id);

}  // namespace quinar::session
