// The navigation policy: which navigations stay in the window, the refusal
// of every new window, and the external opening that hands addresses
// leaving the application to the desktop. Pure: no GTK, no GLib.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "url/url.h"

namespace quinar {

enum class Verdict { Allow, Refuse };

// The last-attempt time of the external opening, in milliseconds since the
// Unix epoch, shared by the whole process; 0 at start.
std::atomic<std::uint64_t>& process_last_attempt_ms();

// Whole milliseconds since the Unix epoch, truncated; 0 before the epoch.
std::uint64_t milliseconds_since_epoch(std::chrono::system_clock::time_point time);

// Hands http, https and plain mailto addresses to the desktop, at most one
// per 1000 milliseconds; drops everything else silently.
class ExternalOpening {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  // Receives the URL's full text (its href).
  using DesktopOpener = std::function<void(const std::string& uri)>;

  ExternalOpening(Clock clock, DesktopOpener opener,
                  std::atomic<std::uint64_t>& last_attempt_ms = process_last_attempt_ms());

  void open(const url::Url& target) const;

 private:
  Clock clock_;
  DesktopOpener opener_;
  std::atomic<std::uint64_t>* last_attempt_ms_;
};

// The navigation and new-window decisions for one window.
class NavigationPolicy {
 public:
  // Called with each address the policy turns away (the external opening).
  using HandOut = std::function<void(const url::Url& target)>;

  // site: the parsed site address, whose directory (its path up to and
  // including the last "/") the window keeps. local_scheme: the program's
  // own scheme, which always loads.
  NavigationPolicy(url::Url site, std::string local_scheme, HandOut hand_out);

  // Allow keeps the navigation in the window; Refuse has already handed
  // the target out.
  Verdict decide_navigation(const url::Url& target) const;

  // Every new window is refused; its address is handed out first.
  Verdict decide_new_window(const url::Url& target) const;

  const url::Url& site() const { return site_; }
  const std::string& site_directory() const { return site_directory_; }

 private:
  bool is_same_site(const url::Url& target) const;
  bool is_inside_application(const url::Url& target) const;

  url::Url site_;
  std::string site_directory_;
  std::string local_scheme_;
  HandOut hand_out_;
};

}  // namespace quinar
