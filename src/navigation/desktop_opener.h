// The desktop URL opener: starts the user's default application for an
// address (browser, mail program) through GIO.
#pragma once

#include <string>

namespace quinar {

// Hands the URI's full text to the desktop's default handler for its
// scheme and returns without waiting for the application. A missing
// handler or a failed launch is ignored.
void open_on_desktop(const std::string& uri);

}  // namespace quinar
