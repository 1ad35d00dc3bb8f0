/*
 * Picks the one launch token that suits the display system, names its platform data key and reads
 * the time out of an X11 startup id.
 */
#include "session/launch_feedback.h"

#include <charconv>

namespace quinar::session {

const char* platform_data_key(LaunchFeedback::Kind kind) {
  return kind == LaunchFeedback::Kind::ActivationToken ? kActivationTokenKey : kStartupIdKey;
}

std::optional<LaunchFeedback> launch_feedback(bool wayland, std::string_view x11_startup_id,
                                              std::string_view activation_token) {
  using Kind = LaunchFeedback::Kind;
  if (wayland) {
    if (activation_token.empty()) return std::nullopt;
    return LaunchFeedback{Kind::ActivationToken, std::string(activation_token)};
  }
  if (x11_startup_id.empty()) return std::nullopt;
  return LaunchFeedback{Kind::StartupId, std::string(x11_startup_id)};
}

std::uint32_t startup_id_time(std::string_view id) {
  constexpr std::string_view kMark = "_TIME";
  // The last mark counts, so "_TIME" may also occur earlier in the id.
  const auto at = id.rfind(kMark);
  if (at == std::string_view::npos) return 0;
  const std::string_view digits = id.substr(at + kMark.size());
  std::uint32_t time = 0;
  // "a_TIME123" gives 123. "a_TIME12x" stops before the end, "a_TIME" has no digits and
  // "a_TIME4294967296" overflows 32 bits, so these give 0.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), time);
  // Digits to the end, and a value that fits an X timestamp; else none.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return 0;
  return time;
}

}  // namespace quinar::session
