// Window-state persistence's rules: the state table behind its mutex, the
// restore lock, and what happens when a window is created, moves, resizes,
// is asked to close, and when the application exits. The rules see a window
// only through shell::WindowOps.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "session/state_file.h"
#include "session/xdg.h"
#include "shell/window_ops.h"

namespace quinar::session {

// Which parts of a window's state are recorded and restored. Position is a
// flag of its own so that a backend that cannot place windows (Wayland) can
// leave it out without touching the other rules.
enum StateFlag : std::uint32_t {
  kSize = 0x01,         // width, height
  kPosition = 0x02,     // x, y, prev_x, prev_y
  kMaximized = 0x04,    // maximized
  kVisible = 0x08,      // visible
  kDecorations = 0x10,  // decorated
  kFullscreen = 0x20,   // fullscreen
};
inline constexpr std::uint32_t kAllStateFlags = 0x3f;

inline constexpr std::string_view kStateFileName = ".window-state.json";

// The table in <config_dir>/.window-state.json. Empty, silently, when the
// directory is unknown or the file is absent, unreadable or rejected.
StateTable load_state_table(const std::optional<std::string>& config_dir);

// Takes a fresh reading of the window into the record, as far as the flags
// allow. The first failing query stops it and leaves the fields set so far.
// A maximised, minimised or full-screen window keeps its earlier size and
// position.
MaybeError refresh_record(WindowRecord& record, shell::WindowOps& window, std::uint32_t flags);

// The operations of the window with this label, or null when no window has it.
using WindowLookup = std::function<std::unique_ptr<shell::WindowOps>(const std::string& label)>;

class WindowStates {
 public:
  explicit WindowStates(StateTable table, std::uint32_t flags = kAllStateFlags);
  WindowStates(const WindowStates&) = delete;
  WindowStates& operator=(const WindowStates&) = delete;

  // The window-created hook: restore, and whatever that says, make sure the
  // label has a record, so that the window's moves and resizes are followed.
  void window_created(const std::string& label, shell::WindowOps& window);

  // Applies the label's remembered record to a new window, stopping at the
  // first failing operation. Without a record (or with a default one) it
  // records the window as it is. Shows and focuses the window either way,
  // unless the record says it was hidden.
  MaybeError restore(const std::string& label, shell::WindowOps& window);
  // Stores a default record under the label unless it has one.
  void ensure_record(const std::string& label);

  // Window events, in device pixels.
  void moved(const std::string& label, shell::WindowOps& window, shell::Position to);
  void resized(const std::string& label, shell::WindowOps& window, shell::Size to);
  // The window left the maximised state for the plain one. The first time
  // after a maximised record was restored, the window manager may never have
  // seen the window at its normal size (it was first shown maximised): the
  // window is given the recorded size.
  void unmaximized(const std::string& label, shell::WindowOps& window);
  // Refreshes the label's record while its window still exists; errors are
  // dropped and never hold up the close.
  void close_requested(const std::string& label, shell::WindowOps& window);

  // A page asked for full screen (called before the window goes full
  // screen), and later left it. A page's full screen belongs to the page:
  // meanwhile the record keeps the state taken at the request, and moves,
  // resizes, close requests and the save leave it alone.
  void page_fullscreen_entered(const std::string& label, shell::WindowOps& window);
  void page_fullscreen_left(const std::string& label);

  // Refreshes the records of the windows that still exist and writes the
  // whole table to <config_dir>/.window-state.json, replacing the file in one
  // step. A failing query or write leaves the previous file as it was.
  MaybeError save(const std::string& config_dir, const WindowLookup& find_window);

  // A copy of the table, as it stands.
  StateTable table() const;

 private:
  MaybeError apply(const std::string& label, const WindowRecord& record, shell::WindowOps& window);
  void drop_positions_off_monitors(const std::string& label, WindowRecord& record, shell::WindowOps& window);
  MaybeError record_current(const std::string& label, shell::WindowOps& window);
  MaybeError show_and_focus(shell::WindowOps& window);
  bool restoring() const { return restoring_.load(); }

  const std::uint32_t flags_;
  // Lock order: restore_lock_ first, then table_mutex_.
  std::mutex restore_lock_;
  // True while restore_lock_ is held. The event handlers test this instead of
  // try_lock, which is undefined on the thread that holds the mutex, and an
  // event may well arrive on the restoring (user-interface) thread.
  std::atomic<bool> restoring_{false};
  mutable std::mutex table_mutex_;
  StateTable table_;
  std::set<std::string> held_by_page_;  // labels whose page holds full screen; under table_mutex_
  // Labels restored maximised and not un-maximised since, with the size
  // they were restored at; under table_mutex_.
  struct Unmaximise {
    shell::Size size;
    bool seen_maximised = false;
  };
  std::map<std::string, Unmaximise, std::less<>> maximised_at_restore_;
  // Labels whose remembered position lay on no monitor: their first move
  // is the whole of what is known; under table_mutex_.
  std::set<std::string> placed_by_window_manager_;
};

}  // namespace quinar::session
