#include "navigation/desktop_opener.h"

#include <gio/gio.h>

#include "shell/glib_ptr.h"

namespace quinar {

void open_on_desktop(const std::string& uri) {
  glib::Error error;
  // The outcome is deliberately unused: nothing is shown, logged or retried.
  g_app_info_launch_default_for_uri(uri.c_str(), nullptr, error.out());
}

}  // namespace quinar
