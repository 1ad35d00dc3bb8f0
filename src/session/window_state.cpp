#include "session/window_state.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "config.h"
#include "session/text_file.h"

namespace quinar::session {

using shell::MonitorArea;
using shell::Position;
using shell::Size;
using shell::WindowOps;

namespace {

// A corner is inside a monitor on its left and top edges, not on its right
// and bottom ones. 64-bit, so that a far corner cannot overflow.
bool inside(const MonitorArea& m, std::int64_t cx, std::int64_t cy) {
  return m.x <= cx && cx < std::int64_t{m.x} + m.width &&  //
         m.y <= cy && cy < std::int64_t{m.y} + m.height;
}

bool touches(const MonitorArea& m, Position at, Size size) {
  const std::int64_t left = at.x, top = at.y;
  const std::int64_t right = left + size.width, bottom = top + size.height;
  return inside(m, left, top) || inside(m, right, top) || inside(m, left, bottom) || inside(m, right, bottom);
}

bool on_a_monitor(const std::vector<MonitorArea>& monitors, Position at, Size size) {
  for (const MonitorArea& m : monitors) {
    if (touches(m, at, size)) return true;
  }
  return false;
}

// Places the window at the remembered position, but only when the remembered
// rectangle touches a present monitor; otherwise the window manager decides.
MaybeError restore_position(const WindowRecord& record, WindowOps& window) {
  // A maximised window's own position is the maximised one; the geometry to
  // return to on un-maximising is the one from before.
  const Position target = record.maximized ? Position{record.prev_x, record.prev_y} : Position{record.x, record.y};
  auto monitors = window.monitors();
  if (!monitors.ok()) return monitors.error();
  if (on_a_monitor(*monitors, target, {record.width, record.height})) return window.set_position(target);
  return std::nullopt;
}

// Holds restoring_ true for as long as the restore lock is held.
class RestoringFlag {
 public:
  explicit RestoringFlag(std::atomic<bool>& flag) : flag_(flag) { flag_ = true; }
  ~RestoringFlag() { flag_ = false; }
  RestoringFlag(const RestoringFlag&) = delete;
  RestoringFlag& operator=(const RestoringFlag&) = delete;

 private:
  std::atomic<bool>& flag_;
};

}  // namespace

StateTable load_state_table(const std::optional<std::string>& config_dir) {
  if (!config_dir) return {};
  auto text = read_whole_file(*config_dir + "/" + std::string(kStateFileName));
  if (!text) return {};
  auto table = parse_state_file(*text);
  return table ? std::move(*table) : StateTable{};
}

MaybeError refresh_record(WindowRecord& record, WindowOps& window, std::uint32_t flags) {
  bool maximized = false;
  bool minimized = false;
  bool fullscreen = false;
  if (flags & (kSize | kPosition | kMaximized)) {
    auto answer = window.is_maximized();
    if (!answer.ok()) return answer.error();
    maximized = *answer;
  }
  if (flags & (kSize | kPosition)) {
    auto answer = window.is_minimized();
    if (!answer.ok()) return answer.error();
    minimized = *answer;
  }
  if (flags & (kSize | kPosition | kFullscreen)) {
    auto answer = window.is_fullscreen();
    if (!answer.ok()) return answer.error();
    fullscreen = *answer;
  }
  if (flags & kMaximized) record.maximized = maximized;
  if (flags & kFullscreen) record.fullscreen = fullscreen;
  if (flags & kDecorations) {
    auto answer = window.is_decorated();
    if (!answer.ok()) return answer.error();
    record.decorated = *answer;
  }
  if (flags & kVisible) {
    auto answer = window.is_visible();
    if (!answer.ok()) return answer.error();
    record.visible = *answer;
  }
  // A maximised, minimised or full-screen window keeps the geometry it had
  // before, so that leaving that state comes back to it.
  const bool normal = !maximized && !minimized && !fullscreen;
  if ((flags & kSize) && normal) {
    auto size = window.inner_size();
    if (!size.ok()) return size.error();
    if (size->width > 0 && size->height > 0) {
      record.width = size->width;
      record.height = size->height;
    }
  }
  if ((flags & kPosition) && normal) {
    auto position = window.outer_position();
    if (!position.ok()) return position.error();
    record.x = position->x;
    record.y = position->y;
  }
  return std::nullopt;
}

WindowStates::WindowStates(StateTable table, std::uint32_t flags) : flags_(flags), table_(std::move(table)) {}

void WindowStates::window_created(const std::string& label, WindowOps& window) {
  // A failed restore leaves the rest to the window manager.
  (void)restore(label, window);
  ensure_record(label);
}

MaybeError WindowStates::restore(const std::string& label, WindowOps& window) {
  std::lock_guard restore_lock(restore_lock_);
  RestoringFlag restoring(restoring_);
  std::lock_guard table_lock(table_mutex_);
  auto it = table_.find(label);
  if (it == table_.end() || it->second.is_default()) return record_current(label, window);
  auto error = apply(label, it->second, window);
  drop_positions_off_monitors(label, it->second, window);
  return error;
}

// What was restored decides; only what is written back changes. A position
// on no monitor is not kept: the window's own position, once known, stands
// in for it. Where the window system tells no position (Wayland), the
// record's own are all there is.
void WindowStates::drop_positions_off_monitors(const std::string& label, WindowRecord& record, WindowOps& window) {
  auto monitors = window.monitors();
  if (!monitors.ok()) return;
  const Size size{record.width, record.height};
  const bool here = on_a_monitor(*monitors, {record.x, record.y}, size);
  const bool before = on_a_monitor(*monitors, {record.prev_x, record.prev_y}, size);
  if (here && !before) {
    record.prev_x = record.x;
    record.prev_y = record.y;
  }
  if (!here && (flags_ & kPosition)) placed_by_window_manager_.insert(label);
}

MaybeError WindowStates::apply(const std::string& label, const WindowRecord& record, WindowOps& window) {
  if (flags_ & kDecorations) {
    if (auto error = window.set_decorations(record.decorated)) return error;
  }
  if (flags_ & kPosition) {
    if (auto error = restore_position(record, window)) return error;
  }
  if (flags_ & kSize) {
    if (auto error = window.set_size({record.width, record.height})) return error;
  }
  // A remembered "not maximised" never un-maximises the window.
  if ((flags_ & kMaximized) && record.maximized) {
    if (auto error = window.maximize()) return error;
    if (flags_ & kSize) maximised_at_restore_.insert_or_assign(label, Unmaximise{{record.width, record.height}});
  }
  if (flags_ & kFullscreen) {
    if (auto error = window.set_fullscreen(record.fullscreen)) return error;
  }
  // A remembered "hidden" does not hide the window; it only skips the show.
  if ((flags_ & kVisible) && record.visible) return show_and_focus(window);
  return std::nullopt;
}

// Called with table_mutex_ held.
MaybeError WindowStates::record_current(const std::string& label, WindowOps& window) {
  WindowRecord record;
  if (flags_ & kSize) {
    auto size = window.inner_size();
    if (!size.ok()) return size.error();
    record.width = size->width;
    record.height = size->height;
  }
  if (flags_ & kPosition) {
    auto position = window.outer_position();
    if (!position.ok()) return position.error();
    record.x = position->x;
    record.y = position->y;
  }
  using FlagMember = bool WindowRecord::*;
  struct Reading {
    std::uint32_t flag;
    Result<bool> (WindowOps::*query)();
    FlagMember field;
  };
  for (const Reading& r : {Reading{kMaximized, &WindowOps::is_maximized, &WindowRecord::maximized},
                           Reading{kVisible, &WindowOps::is_visible, &WindowRecord::visible},
                           Reading{kDecorations, &WindowOps::is_decorated, &WindowRecord::decorated},
                           Reading{kFullscreen, &WindowOps::is_fullscreen, &WindowRecord::fullscreen}}) {
    if (!(flags_ & r.flag)) continue;
    auto answer = (window.*r.query)();
    if (!answer.ok()) return answer.error();
    record.*r.field = *answer;
  }
  table_.insert_or_assign(label, record);
  if (flags_ & kVisible) return show_and_focus(window);
  return std::nullopt;
}

MaybeError WindowStates::show_and_focus(WindowOps& window) {
  if (auto error = window.show()) return error;
  return window.focus();
}

void WindowStates::ensure_record(const std::string& label) {
  std::lock_guard table_lock(table_mutex_);
  table_.try_emplace(label);
}

void WindowStates::moved(const std::string& label, WindowOps& window, Position to) {
  if (!(flags_ & kPosition) || restoring()) return;
  // A failed query counts as "not minimised", "not full screen".
  if (auto minimized = window.is_minimized(); minimized.ok() && *minimized) return;
  if (auto fullscreen = window.is_fullscreen(); fullscreen.ok() && *fullscreen) return;
  std::lock_guard table_lock(table_mutex_);
  auto it = table_.find(label);
  if (it == table_.end() || held_by_page_.count(label)) return;
  WindowRecord& record = it->second;
  // After the move that maximising causes, prev_x/prev_y hold the position
  // from before maximising.
  record.prev_x = std::exchange(record.x, to.x);
  record.prev_y = std::exchange(record.y, to.y);
  // The position before it lay on no monitor: nothing worth going back to.
  if (placed_by_window_manager_.erase(label)) {
    record.prev_x = to.x;
    record.prev_y = to.y;
  }
}

void WindowStates::resized(const std::string& label, WindowOps& window, Size to) {
  if (!(flags_ & kSize) || restoring()) return;
  // A failed query counts as a negative answer.
  if (auto minimized = window.is_minimized(); minimized.ok() && *minimized) return;
  if (auto maximized = window.is_maximized(); maximized.ok() && *maximized) {
    std::lock_guard table_lock(table_mutex_);
    if (auto armed = maximised_at_restore_.find(label); armed != maximised_at_restore_.end()) {
      armed->second.seen_maximised = true;
    }
    return;
  }
  if (auto fullscreen = window.is_fullscreen(); fullscreen.ok() && *fullscreen) return;
  std::lock_guard table_lock(table_mutex_);
  auto it = table_.find(label);
  if (it == table_.end() || held_by_page_.count(label)) return;
  it->second.width = to.width;
  it->second.height = to.height;
  // Given another size before it was ever maximised (the window manager
  // would not maximise it): the window manager has seen the normal size.
  if (auto armed = maximised_at_restore_.find(label);
      armed != maximised_at_restore_.end() && !armed->second.seen_maximised && armed->second.size != to) {
    maximised_at_restore_.erase(armed);
  }
}

void WindowStates::unmaximized(const std::string& label, WindowOps& window) {
  std::lock_guard table_lock(table_mutex_);
  auto armed = maximised_at_restore_.find(label);
  if (armed == maximised_at_restore_.end()) return;
  // The size the window manager gives with the un-maximise may already be
  // in the record: the size restored is the one to return to.
  const Size normal = armed->second.size;
  maximised_at_restore_.erase(armed);
  if (held_by_page_.count(label)) return;
  if (auto size = window.inner_size(); size.ok() && *size == normal) return;
  (void)window.set_size(normal);
}

void WindowStates::close_requested(const std::string& label, WindowOps& window) {
  std::lock_guard table_lock(table_mutex_);
  auto it = table_.find(label);
  if (it != table_.end() && !held_by_page_.count(label)) (void)refresh_record(it->second, window, flags_);
}

void WindowStates::page_fullscreen_entered(const std::string& label, WindowOps& window) {
  std::lock_guard table_lock(table_mutex_);
  auto it = table_.find(label);
  if (it == table_.end()) return;
  // The window is not yet full screen: this reading is the state to keep.
  if (!held_by_page_.count(label)) (void)refresh_record(it->second, window, flags_);
  held_by_page_.insert(label);
}

void WindowStates::page_fullscreen_left(const std::string& label) {
  std::lock_guard table_lock(table_mutex_);
  held_by_page_.erase(label);
}

MaybeError WindowStates::save(const std::string& config_dir, const WindowLookup& find_window) {
  std::lock_guard table_lock(table_mutex_);
  for (auto& [label, record] : table_) {
    auto window = find_window(label);
    // A closed window keeps the record it had, and so does one whose page
    // holds it full screen.
    if (!window || held_by_page_.count(label)) continue;
    if (auto error = refresh_record(record, *window, flags_)) return error;
  }
  if (auto error = make_directories(config_dir)) return error;
  // Saved as the program ends, so the close waits for no device: the rename
  // still leaves the old file or the new one whole, and a power cut right
  // after a close costs at most where the window was.
  return replace_file(config_dir, kStateFileName, format_state_file(table_), Flush::kNo);
}

StateTable WindowStates::table() const {
  std::lock_guard table_lock(table_mutex_);
  return table_;
}

}  // namespace quinar::session
