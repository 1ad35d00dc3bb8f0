// Work posted from any thread runs on the user-interface thread, in the
// order in which it was posted.
#pragma once

#include <functional>

namespace quinar::shell {

void post_to_ui(std::function<void()> work);

}  // namespace quinar::shell
