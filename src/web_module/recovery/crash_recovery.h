// What the window does when its web process dies: load the page again, or,
// after a second death within a short time, show the error view instead of
// looping.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quinar::web::recovery {

// WebKit's reason for the end of the web process.
enum class Termination { Crashed, MemoryLimit, ByApi };

enum class AfterTermination { LoadAgain, ShowErrorView };

class CrashRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kQuietTime{60};

  // A termination less than kQuietTime after the previous one shows the
  // error view; any other loads the page again.
  AfterTermination on_terminated(Clock::time_point now);

 private:
  std::optional<Clock::time_point> last_;
};

// The page to load again: the one that was shown when it is a page of the web
// (http or https) or of the program's scheme other than the error view;
// otherwise (nothing known, "about:blank", the error view) the site.
std::string address_after_crash(std::string_view shown, std::string_view site, std::string_view local_scheme);

// One line for standard error, without its line end.
std::string termination_log_line(Termination reason, AfterTermination step, std::string_view address);

}  // namespace quinar::web::recovery
