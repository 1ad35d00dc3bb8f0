// Whether anyone can see the window, from what the window system says.
//
// X11 unmaps a window that is minimised or on a workspace not shown, unless
// the window manager composites and keeps such windows mapped (GNOME's
// mutter keeps those of other workspaces mapped, and still acknowledges
// their frames, only slower). There the window manager's own words count:
// a window it calls hidden (_NET_WM_STATE_HIDDEN, which GDK reports as
// iconified) or one whose workspace (_NET_WM_DESKTOP) is not the one shown
// (the root's _NET_CURRENT_DESKTOP) is out of sight.
//
// A Wayland compositor says nothing of the kind that a GTK 3 client hears
// (KWin 6 says `suspended`, which GTK 3 drops; it has no iconified state
// there): it stops answering the window's frames, sending no frame callback
// for a surface it does not show. A frame handed over and left unanswered
// for kWithheldAfter means the window is out of sight; the next frame the
// compositor answers means it is back.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace quinar::web::visibility {

// A window on every workspace says so with this workspace number.
inline constexpr std::uint32_t kEveryWorkspace = 0xFFFFFFFF;

class Sight {
 public:
  using Clock = std::chrono::steady_clock;
  // Long enough for a compositor on a loaded machine to answer a frame it
  // shows; short against a window parked for minutes.
  static constexpr std::chrono::milliseconds kWithheldAfter{1000};

  // The window mapped (shown by the window manager) or unmapped.
  void mapped(bool mapped);
  // The window manager calls the window hidden (minimised) or not.
  void hidden(bool hidden);
  // The window's workspace and the one shown, each unknown when the window
  // manager does not say.
  void workspaces(std::optional<std::uint32_t> window, std::optional<std::uint32_t> shown);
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
  bool hidden_ = false;
  bool elsewhere_ = false;  // on a workspace not shown
  bool withheld_ = false;
  std::optional<Clock::time_point> awaiting_since_;
};

}  // namespace quinar::web::visibility
