// libFuzzer target for the window state file's reader: any text must be read
// without a crash or a sanitizer report, and every table that is accepted
// must write to a text that reads back to the same table and writes again to
// the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "session/state_file.h"

namespace {

using quinar::session::format_state_file;
using quinar::session::parse_state_file;

[[noreturn]] void fail(const char* what, std::string_view input, std::string_view written) {
  std::fprintf(stderr, "%s\n  input (%zu bytes): %.*s\n  written: %.*s\n", what, input.size(),
               static_cast<int>(input.size()), input.data(), static_cast<int>(written.size()), written.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto table = parse_state_file(input);
  if (!table) return 0;

  const std::string written = format_state_file(*table);
  if (table->empty() != (written == "{}")) fail("only an empty table is written as {}", input, written);
  if (written.empty() || written.back() != '}') fail("the written form must end with }", input, written);

  const auto again = parse_state_file(written);
  if (!again) fail("the written form of an accepted table is rejected", input, written);
  if (*again != *table) fail("the written form reads back to a different table", input, written);
  if (format_state_file(*again) != written) fail("writing the table again gives another text", input, written);
  return 0;
}
