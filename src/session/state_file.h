// The window state file's content: the state record of each window label, and
// the file's read and written forms. Pure text <-> table; no file access.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quinar::session {

// One window's remembered state. Sizes and positions in device pixels.
struct WindowRecord {
  std::uint32_t width = 0;   // content area
  std::uint32_t height = 0;  // content area
  std::int32_t x = 0;        // outer top-left corner
  std::int32_t y = 0;
  std::int32_t prev_x = 0;  // x before the latest recorded move
  std::int32_t prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  bool operator==(const WindowRecord&) const = default;
  // A record equal to the default counts as no record at all.
  bool is_default() const { return *this == WindowRecord{}; }
};

// Window label -> record.
using StateTable = std::map<std::string, WindowRecord, std::less<>>;

// The table, or nothing when the text is rejected as a whole. Accepts one
// JSON object of label -> record, where a record is an object with all ten
// members (any order, unknown members skipped, none repeated) or an array of
// exactly ten values in field order. Integers only, each within its range.
std::optional<StateTable> parse_state_file(std::string_view text);

// The indented text that the file holds, without a final line break; "{}" for
// an empty table.
std::string format_state_file(const StateTable& table);

}  // namespace quinar::session
