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

// This launch's feedback. On Wayland the activation token, else the startup
// id, which is the token there: GNOME's launcher and dock hand only
// DESKTOP_STARTUP_ID, and GTK activates a window it maps with it. On X11 the
// startup id that GDK took from the environment; for a launch that no
// launcher gave one (a terminal's), x11_time, the X server's time as it
// started, when known (not 0): the window's focus request then carries the
// time of this launch, which window managers that refuse requests older than
// the user's last input accept, rather than that of the window's last input.
std::optional<LaunchFeedback> launch_feedback(bool wayland, std::string_view startup_id,
                                              std::string_view activation_token, std::uint32_t x11_time);

// A startup id that carries only a time ("_TIME<n>"), as GTK and the desktops
// make for an activation that no launch sequence goes with.
std::string time_only_startup_id(std::uint32_t time);

// The X server time at the end of a startup id ("..._TIME<n>", as the
// startup-notification specification writes it), or 0, the current time,
// when there is none.
std::uint32_t startup_id_time(std::string_view id);

}  // namespace quinar::session
