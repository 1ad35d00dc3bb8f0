#include "shell/main_thread.h"

#include <glib.h>

namespace quinar::shell {

void post_to_ui(std::function<void()> work) {
  auto* job = new std::function<void()>(std::move(work));
  // Idle sources of equal priority run in the order they were added, which
  // keeps posted requests in order.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace quinar::shell
