// Whether anyone can see the window, from what the window system says.
//
// X11 unmaps a window that is minimised or on a workspace not shown. A
// Wayland compositor says nothing of the kind to a GTK 3 client (GTK 3 has
// no iconified or `suspended` state there): it only stops answering the
// window's frames, sending no frame callback for a surface it does not
// show. A frame handed over and left unanswered for kWithheldAfter means the
// window is out of sight; the next frame the compositor answers means it is
// back.
#pragma once

#include <chrono>
#include <optional>

namespace quinar::web::visibility {

class Sight {
 public:
  using Clock = std::chrono::steady_clock;
  // Long enough for a compositor on a loaded machine to answer a frame it
  // shows; short against a window parked for minutes.
  static constexpr std::chrono::milliseconds kWithheldAfter{1000};

  // The window mapped (shown by the window manager) or unmapped.
  void mapped(bool mapped);
  // A frame was drawn and handed to the compositor, which owes an answer.
  void frame_handed_over(Clock::time_point now);
  // The compositor answered the frames handed over so far.
  void frame_answered();
  // Called at check_at(): the frame handed over then is still unanswered.
  void unanswered(Clock::time_point now);

  // When an unanswered frame would mean the window is out of sight.
  std::optional<Clock::time_point> check_at() const;
  bool seen() const;

 private:
  bool mapped_ = false;
  bool withheld_ = false;
  std::optional<Clock::time_point> awaiting_since_;
};

}  // namespace quinar::web::visibility
