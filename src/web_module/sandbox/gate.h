// The first web process starts only once WebKit's sandbox is known to
// start; otherwise the window says why and nothing is loaded. The check runs
// once per process, as early as the module is loaded: WebKit itself aborts
// the whole program when bubblewrap fails.
#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace quinar::web::sandbox {

// Starts the check on the calling thread, unless it has started already
// (the answer is in at once when WebKit will not use bubblewrap). The
// bubblewrap run's answer arrives on the UI thread's main context.
void check_early();

// On the UI thread, once per window: calls start() when the sandbox can
// start, at once when the answer is already in (the check starts now if
// nothing started it); otherwise writes the report on standard error and
// shows the message in the window instead of its content.
void start_when_sandboxed(GtkWindow* window, std::function<void()> start);

}  // namespace quinar::web::sandbox
