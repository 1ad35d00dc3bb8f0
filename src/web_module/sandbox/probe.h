// Checks, without blocking the UI thread, that WebKit's sandbox can start:
// WebKit itself aborts the whole program when bubblewrap fails, or when its
// D-Bus proxy, which it runs under bubblewrap, ends before it is ready.
#pragma once

#include <functional>
#include <string>

#include "web_module/sandbox/plan.h"

namespace quinar::web::sandbox {

// Runs bubblewrap alone and the D-Bus proxy under bubblewrap, both at once,
// then calls done on the UI thread's main context with what both runs did
// (failure() says whether the sandbox can start): once bubblewrap's own run
// has ended, and the proxy has said it is ready (it is then told to end, and
// waited for afterwards) or has ended.
using ProbeDone = std::function<void(const ProbeResult& seen)>;
void probe(const std::string& bubblewrap, const std::string& dbus_proxy, ProbeDone done);

}  // namespace quinar::web::sandbox
