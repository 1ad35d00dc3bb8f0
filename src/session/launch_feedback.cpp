/*
 * Picks the single id or token that a launch passes on for its desktop feedback, and writes and
 * reads the X server time inside a startup id. Empty inputs count as absent, so a returned
 * feedback never has an empty id.
 */
#include "session/launch_feedback.h"

#include <charconv>

namespace quinar::session {

const char* platform_data_key(LaunchFeedback::Kind kind) {
  return kind == LaunchFeedback::Kind::ActivationToken ? kActivationTokenKey : kStartupIdKey;
}

std::optional<LaunchFeedback> launch_feedback(bool wayland, std::string_view startup_id,
                                              std::string_view activation_token, std::uint32_t x11_time) {
  using Kind = LaunchFeedback::Kind;
  if (wayland) {
    const std::string_view token = activation_token.empty() ? startup_id : activation_token;
    if (token.empty()) return std::nullopt;
    // A startup id used as fallback is also marked ActivationToken, so platform_data_key files it
    // under the activation key.
    return LaunchFeedback{Kind::ActivationToken, std::string(token)};
  }
  if (!startup_id.empty()) return LaunchFeedback{Kind::StartupId, std::string(startup_id)};
  if (x11_time == 0) return std::nullopt;
  return LaunchFeedback{Kind::StartupId, time_only_startup_id(x11_time)};
}

std::string time_only_startup_id(std::uint32_t time) { return "_TIME" + std::to_string(time); }

std::uint32_t startup_id_time(std::string_view id) {
  constexpr std::string_view kMark = "_TIME";
  // The last mark counts, as the text before it may contain another: "a_TIME5_TIME42" gives 42.
  const auto at = id.rfind(kMark);
  if (at == std::string_view::npos) return 0;
  const std::string_view digits = id.substr(at + kMark.size());
  std::uint32_t time = 0;
  // Stops at the first non-digit, so "_TIME12x" yields 0, as does 4294967296, one past the 32-bit
  // range.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), time);
  // Digits to the end, and a value that fits an X timestamp; else none.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return 0;
  return time;
}

}  // namespace quinar::session
