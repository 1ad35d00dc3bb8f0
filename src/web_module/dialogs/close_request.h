// The window's close asks the page first, as a browser does: its
// beforeunload handler may ask the user to stay. A second close while the
// page has not answered, or while its question shows, closes at once, so a
// page that never answers cannot keep the window open.
#pragma once

namespace quinar::web::dialogs {

class CloseRequest {
 public:
  enum class Step { kAskPage, kClose };

  // The close button or a close key.
  Step requested();
  // The page let the window go (WebKit's "close"). True when a close was
  // asked for: the window closes now. A page's own window.close() is not one.
  bool page_agreed();
  // The user chose to stay: the next close asks again.
  void page_kept();
  // A close waits for the page's answer.
  bool asking() const { return state_ == State::kAsking; }

 private:
  enum class State { kIdle, kAsking, kLeaving };
  State state_ = State::kIdle;
};

}  // namespace quinar::web::dialogs
