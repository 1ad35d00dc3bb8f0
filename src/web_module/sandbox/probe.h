// Checks, without blocking the UI thread, that WebKit's sandbox can start:
// WebKit itself aborts the whole program when bubblewrap fails.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quinar::web::sandbox {

// Calls done on the UI thread's main context with nothing when the sandbox
// can start, or with what failed.
using ProbeDone = std::function<void(std::optional<std::string> failure)>;
void probe(const std::string& bubblewrap, const std::string& dbus_proxy, ProbeDone done);

}  // namespace quinar::web::sandbox
