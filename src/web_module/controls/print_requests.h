// When the print dialog may open: one at a time, and a page that asks again
// and again, once the user has dismissed three of its dialogs in a row, gets
// none until it is loaded again. The user's own Ctrl+P always opens one.
#pragma once

namespace quinar::web::controls {

class PrintRequests {
 public:
  enum class From { kUser, kPage };
  static constexpr int kDismissedInARow = 3;

  bool may_open(From from) const;
  void opened() { open_ = true; }
  void closed(bool printed);
  void new_page() { dismissed_ = 0; }

 private:
  bool open_ = false;
  int dismissed_ = 0;
};

}  // namespace quinar::web::controls
