#include "session/state_file.h"

#include <array>
#include <cstddef>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace quinar::session {

namespace {

using Json = nlohmann::json;

// The ten members in field order: the written order, and the array form's.
// Exactly one of the member pointers is set.
using U32Member = std::uint32_t WindowRecord::*;
using I32Member = std::int32_t WindowRecord::*;
using FlagMember = bool WindowRecord::*;

struct Field {
  std::string_view name;
  U32Member u32 = nullptr;
  I32Member i32 = nullptr;
  FlagMember flag = nullptr;
};

constexpr std::array<Field, 10> kFields{{
    {.name = "width", .u32 = &WindowRecord::width},
    {.name = "height", .u32 = &WindowRecord::height},
    {.name = "x", .i32 = &WindowRecord::x},
    {.name = "y", .i32 = &WindowRecord::y},
    {.name = "prev_x", .i32 = &WindowRecord::prev_x},
    {.name = "prev_y", .i32 = &WindowRecord::prev_y},
    {.name = "maximized", .flag = &WindowRecord::maximized},
    {.name = "visible", .flag = &WindowRecord::visible},
    {.name = "decorated", .flag = &WindowRecord::decorated},
    {.name = "fullscreen", .flag = &WindowRecord::fullscreen},
}};
constexpr unsigned kAllFields = (1u << kFields.size()) - 1;

// Builds the table from the parser's events. Returning false from any event
// stops the parse, and the whole text is rejected. nlohmann's DOM would take
// repeated keys and floats silently; the events let us refuse them.
class TableReader final : public nlohmann::json_sax<Json> {
 public:
  StateTable take() { return std::move(table_); }

  bool null() override { return scalar() && skipped_; }
  bool boolean(bool value) override {
    if (!scalar()) return false;
    if (skipped_) return true;
    const Field& f = kFields[field_];
    if (!f.flag) return false;
    record_.*f.flag = value;
    return true;
  }
  bool number_integer(number_integer_t value) override { return integer(value); }
  bool number_unsigned(number_unsigned_t value) override {
    if (value > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
      return scalar() && skipped_;  // out of every field's range
    }
    return integer(static_cast<std::int64_t>(value));
  }
  // A fraction or an exponent: never an integer, whatever its value.
  bool number_float(number_float_t, const string_t&) override { return scalar() && skipped_; }
  bool string(string_t&) override { return scalar() && skipped_; }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override { return open(Where::RecordObject); }
  bool start_array(std::size_t) override { return open(Where::RecordArray); }

  bool key(string_t& name) override {
    if (skip_depth_ > 0) return true;
    if (where_ == Where::Top) {
      label_ = name;
      return true;
    }
    // where_ == RecordObject: the parser allows keys only inside objects.
    for (std::size_t i = 0; i < kFields.size(); ++i) {
      if (kFields[i].name != name) continue;
      const unsigned bit = 1u << i;
      if (seen_ & bit) return false;  // a repeated member
      seen_ |= bit;
      field_ = i;
      return true;
    }
    skip_next_ = true;  // an unknown member: skip its value, whatever it is
    return true;
  }

  bool end_object() override {
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
    }
    if (where_ == Where::Top) {
      where_ = Where::Done;
      return true;
    }
    if (seen_ != kAllFields) return false;  // a missing member
    return finish_record();
  }
  bool end_array() override {
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
    }
    if (next_index_ != kFields.size()) return false;
    return finish_record();
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  enum class Where { Start, Top, RecordObject, RecordArray, Done };

  // Called first for every scalar value. Consumes a pending skip, and says
  // whether a scalar may stand here at all.
  bool scalar() {
    skipped_ = skip_depth_ > 0 || std::exchange(skip_next_, false);
    if (skipped_) return true;
    if (where_ == Where::RecordObject) return true;
    if (where_ == Where::RecordArray) {
      if (next_index_ >= kFields.size()) return false;  // more than ten values
      field_ = next_index_++;
      return true;
    }
    return false;  // a scalar as the whole text, or as a record
  }

  bool integer(std::int64_t value) {
    if (!scalar()) return false;
    if (skipped_) return true;
    const Field& f = kFields[field_];
    if (f.u32) {
      if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) return false;
      record_.*f.u32 = static_cast<std::uint32_t>(value);
      return true;
    }
    if (f.i32) {
      if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return false;
      }
      record_.*f.i32 = static_cast<std::int32_t>(value);
      return true;
    }
    return false;  // a number where a boolean belongs
  }

  bool open(Where record_form) {
    if (skip_depth_ > 0 || std::exchange(skip_next_, false)) {
      ++skip_depth_;
      return true;
    }
    switch (where_) {
      case Where::Start:
        if (record_form != Where::RecordObject) return false;  // not an object
        where_ = Where::Top;
        return true;
      case Where::Top:
        where_ = record_form;
        record_ = WindowRecord{};
        seen_ = 0;
        next_index_ = 0;
        return true;
      default:
        return false;  // a container where a field's value belongs
    }
  }

  bool finish_record() {
    // A repeated label replaces the earlier record, as in any JSON map.
    table_.insert_or_assign(label_, record_);
    where_ = Where::Top;
    return true;
  }

  StateTable table_;
  Where where_ = Where::Start;
  std::string label_;
  WindowRecord record_;
  unsigned seen_ = 0;           // object form: members met so far, one bit each
  std::size_t next_index_ = 0;  // array form: the next value's field
  std::size_t field_ = 0;       // the field that the next value fills
  bool skip_next_ = false;      // the next value belongs to an unknown member
  bool skipped_ = false;        // the current scalar is being skipped
  int skip_depth_ = 0;          // open containers inside a skipped value
};

void append_value(std::string& out, const WindowRecord& record, const Field& f) {
  if (f.u32) {
    out += std::to_string(record.*f.u32);
  } else if (f.i32) {
    out += std::to_string(record.*f.i32);
  } else {
    out += record.*f.flag ? "true" : "false";
  }
}

}  // namespace

std::optional<StateTable> parse_state_file(std::string_view text) {
  // nlohmann skips a byte-order mark; the file's form allows only whitespace
  // around the object.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  TableReader reader;
  try {
    // strict: anything but whitespace after the object is an error.
    if (!Json::sax_parse(text.begin(), text.end(), &reader, nlohmann::json::input_format_t::json,
                         /*strict=*/true)) {
      return std::nullopt;
    }
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  return reader.take();
}

std::string format_state_file(const StateTable& table) {
  if (table.empty()) return "{}";
  std::string out = "{\n";
  std::size_t labels_left = table.size();
  for (const auto& [label, record] : table) {
    // Never throws: bytes that are not UTF-8 become U+FFFD.
    out += "  " + Json(label).dump(-1, ' ', false, Json::error_handler_t::replace) + ": {\n";
    for (std::size_t i = 0; i < kFields.size(); ++i) {
      out += "    \"";
      out += kFields[i].name;
      out += "\": ";
      append_value(out, record, kFields[i]);
      out += i + 1 < kFields.size() ? ",\n" : "\n";
    }
    out += --labels_left > 0 ? "  },\n" : "  }\n";
  }
  out += "}";
  return out;
}

}  // namespace quinar::session
