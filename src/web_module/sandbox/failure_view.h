// What the window shows when the sandbox cannot start: a native message in
// the start page's look, since no web page can be shown without a web
// process.
#pragma once

#include <gtk/gtk.h>

#include "web_module/sandbox/plan.h"

namespace quinar::web::sandbox {

// Replaces the window's content (the web view) with the message.
void show_failure(GtkWindow* window, const Message& message);

}  // namespace quinar::web::sandbox
