/*
 * Keeps the open flag and the dismissal count that decide whether another print dialog may open.
 */
#include "web_module/controls/print_requests.h"

namespace quinar::web::controls {

bool PrintRequests::may_open(From from) const {
  if (open_) return false;
  return from == From::kUser || dismissed_ < kDismissedInARow;
}

void PrintRequests::closed(bool printed) {
  open_ = false;
  dismissed_ = printed ? 0 : dismissed_ + 1;
}

}  // namespace quinar::web::controls
