#include "web_module/sandbox/gate.h"

#include <cstdio>
#include <optional>
#include <string>

#include "shell/glib_ptr.h"
#include "web_module/sandbox/failure_view.h"
#include "web_module/sandbox/plan.h"
#include "web_module/sandbox/probe.h"

namespace quinar::web::sandbox {

void start_when_sandboxed(GtkWindow* window, std::function<void()> start) {
  const bool in_flatpak = g_file_test("/.flatpak-info", G_FILE_TEST_EXISTS);
  if (plan(g_getenv(kDisableVariable), in_flatpak) == Plan::kTrust) return start();
  probe(kBubblewrap, kDbusProxy,
        [window = glib::Ref<GtkWindow>::ref(window), start = std::move(start)](std::optional<std::string> failed) {
          // A window closed meanwhile has no content left: nothing to start.
          if (!gtk_bin_get_child(GTK_BIN(window.get()))) return;
          if (!failed) return start();
          std::fputs(report(*failed).c_str(), stderr);
          show_failure(window.get(), message());
        });
}

}  // namespace quinar::web::sandbox
