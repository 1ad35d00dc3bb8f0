// The first web process starts only once WebKit's sandbox is known to
// start; otherwise the window says why and nothing is loaded.
#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace quinar::web::sandbox {

// Calls start() when the sandbox can start (at once when WebKit will not
// use bubblewrap); otherwise writes the report on standard error and shows
// the message in the window instead of its content.
void start_when_sandboxed(GtkWindow* window, std::function<void()> start);

}  // namespace quinar::web::sandbox
