// Checks, without blocking the UI thread, that WebKit's sandbox can start:
// WebKit itself aborts the whole program when bubblewrap fails, or when its
// D-Bus proxy, which it runs under bubblewrap, ends before it is ready.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quinar::web::sandbox {

// Runs bubblewrap alone and the D-Bus proxy under bubblewrap, both at once,
// then calls done on the UI thread's main context with nothing when the
// sandbox can start, or with what failed: once bubblewrap's own run has
// ended, and the proxy has said it is ready (it is then told to end, and
// waited for afterwards) or has ended.
using ProbeDone = std::function<void(std::optional<std::string> failure)>;
void probe(const std::string& bubblewrap, const std::string& dbus_proxy, ProbeDone done);

}  // namespace quinar::web::sandbox
