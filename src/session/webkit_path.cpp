/*
 * Converts through GLib with explicit lengths both ways, so neither the input nor the result is
 * measured by its terminating null.
 */
#include "session/webkit_path.h"

#include <glib.h>

#include "shell/glib_ptr.h"

namespace quinar {

std::optional<std::string> webkit_path(const std::string& file_name) {
  gsize written = 0;
  glib::Error error;
  glib::CharPtr utf8(g_filename_to_utf8(file_name.data(), gssize(file_name.size()), nullptr, &written, error.out()));
  if (!utf8) return std::nullopt;
  return std::string(utf8.get(), written);
}

}  // namespace quinar
