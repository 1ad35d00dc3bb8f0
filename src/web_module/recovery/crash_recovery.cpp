/*
 * Chooses what follows the end of a web process without calling WebKit itself: the caller passes
 * in the time and the addresses. Only the time of the latest end is kept between calls.
 */
#include "web_module/recovery/crash_recovery.h"

#include "web_module/recovery/error_view.h"

namespace quinar::web::recovery {

namespace {

std::string_view reason_text(Termination reason) {
  switch (reason) {
    case Termination::Crashed:
      return "it crashed";
    case Termination::MemoryLimit:
      return "it exceeded the memory limit";
    case Termination::ByApi:
      break;
  }
  return "it was asked to end";
}

}  // namespace

AfterTermination CrashRecovery::on_terminated(Clock::time_point now) {
  // Measured from the latest end, not the first: ends at 0, 50 and 100 seconds load again once,
  // then show the error view twice. A gap of exactly 60 seconds loads again.
  const bool soon = last_ && now >= *last_ && now - *last_ < kQuietTime;
  last_ = now;
  return soon ? AfterTermination::ShowErrorView : AfterTermination::LoadAgain;
}

std::string address_after_crash(std::string_view shown, std::string_view site, std::string_view local_scheme) {
  if (shown.starts_with("https://") || shown.starts_with("http://")) return std::string(shown);
  const std::string local = std::string(local_scheme) + "://";
  const std::string error_view = local + "localhost" + std::string(kErrorViewPath);
  // A prefix test, so the error view's address with a query after it also leads to the site.
  if (shown.starts_with(local) && !shown.starts_with(error_view)) return std::string(shown);
  return std::string(site);
}

std::string termination_log_line(Termination reason, AfterTermination step, std::string_view address) {
  std::string line = "quinar: the web process ended (";
  line.append(reason_text(reason));
  if (step == AfterTermination::LoadAgain) {
    line.append("); loading ").append(address).append(" again");
  } else {
    // The minute in this text is kQuietTime; the two must change together.
    line.append(") again within a minute; showing the error view");
  }
  return line;
}

}  // namespace quinar::web::recovery
