#include "navigation/navigation.h"

#include <optional>
#include <string_view>
#include <utility>

namespace quinar {
namespace {

// Downloads under the site directory open in the desktop's browser, which
// knows how to save them.
constexpr std::string_view kDownloadsSegment = "descargas/";
constexpr std::uint64_t kMinimumGapMs = 1000;

std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return text;
}

// The explicit port, else the known default port of the scheme (http 80,
// https 443, ws 80, wss 443, ftp 21), else none.
std::optional<std::uint16_t> effective_port(const url::Url& u) {
  if (u.port_number()) return u.port_number();
  return url::default_port(u.scheme());
}

bool may_leave_for_desktop(const url::Url& u) {
  if (u.scheme() == "http" || u.scheme() == "https") return true;
  // A query or fragment could carry a subject or body the user never saw.
  return u.scheme() == "mailto" && !u.query() && !u.fragment();
}

}  // namespace

std::atomic<std::uint64_t>& process_last_attempt_ms() {
  static std::atomic<std::uint64_t> last_attempt{0};
  return last_attempt;
}

std::uint64_t milliseconds_since_epoch(std::chrono::system_clock::time_point time) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

ExternalOpening::ExternalOpening(Clock clock, DesktopOpener opener, std::atomic<std::uint64_t>& last_attempt_ms)
    : clock_(std::move(clock)), opener_(std::move(opener)), last_attempt_ms_(&last_attempt_ms) {}

void ExternalOpening::open(const url::Url& target) const {
  if (!may_leave_for_desktop(target)) return;  // before the clock: no trace left
  const std::uint64_t now = milliseconds_since_epoch(clock_());
  // One swap, so two threads cannot both pass the gap; the new time stays
  // recorded even when this attempt is dropped.
  const std::uint64_t previous = last_attempt_ms_->exchange(now);
  if (now < previous || now - previous < kMinimumGapMs) return;
  opener_(target.href());
}

NavigationPolicy::NavigationPolicy(url::Url site, std::string local_scheme, HandOut hand_out)
    : site_(std::move(site)), local_scheme_(ascii_lower(std::move(local_scheme))), hand_out_(std::move(hand_out)) {
  const std::string& path = site_.pathname();
  const std::size_t last_slash = path.rfind('/');
  site_directory_ = last_slash == std::string::npos ? std::string() : path.substr(0, last_slash + 1);
}

bool NavigationPolicy::is_same_site(const url::Url& target) const {
  return target.scheme() == site_.scheme() && target.host_name() == site_.host_name() &&
         effective_port(target) == effective_port(site_);
}

bool NavigationPolicy::is_inside_application(const url::Url& target) const {
  const std::string_view path = target.pathname();
  if (!path.starts_with(site_directory_)) return false;
  return !path.substr(site_directory_.size()).starts_with(kDownloadsSegment);
}

Verdict NavigationPolicy::decide_navigation(const url::Url& target) const {
  // The start page, other local pages and about:blank always load.
  if (target.scheme() == local_scheme_ || target.scheme() == "about") return Verdict::Allow;
  // Query and fragment play no part.
  if (is_same_site(target) && is_inside_application(target)) return Verdict::Allow;
  hand_out_(target);
  return Verdict::Refuse;
}

Verdict NavigationPolicy::decide_new_window(const url::Url& target) const {
  // Handed out whatever it is, even a page of the site: the external
  // opening alone decides whether anything opens.
  hand_out_(target);
  return Verdict::Refuse;
}

}  // namespace quinar
