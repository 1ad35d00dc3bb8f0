#include "web_module/sandbox/gate.h"

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "shell/glib_ptr.h"
#include "web_module/sandbox/failure_view.h"
#include "web_module/sandbox/plan.h"
#include "web_module/sandbox/probe.h"
#include "web_module/sandbox/userns_restriction.h"

namespace quinar::web::sandbox {

namespace {

// What failed, in one line, and what the probe saw.
struct Failed {
  std::string what;
  ProbeResult seen;
};
// Nothing when the sandbox can start.
using Answer = std::optional<Failed>;
using Waiting = std::function<void(const Answer&)>;

// The process's one check. It starts on the loading thread and may answer
// there (a failure found without running bubblewrap) or on the UI thread;
// the window waits for it on the UI thread.
struct Check {
  std::mutex lock;
  bool started = false;
  std::optional<Answer> answer;
  Waiting waiting;
};

// Never destroyed: an answer may still be on its way when the program ends.
Check& the_check() {
  static auto* check = new Check;
  return *check;
}

void run_on_ui_thread(Waiting waiting, Answer answer) {
  if (g_main_context_is_owner(g_main_context_default())) return waiting(answer);
  struct Call {
    Waiting waiting;
    Answer answer;
  };
  // An idle source, not g_main_context_invoke: between two turns of the loop
  // the context has no owner, and invoke would run the call on this thread.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) {
        auto* call = static_cast<Call*>(data);
        call->waiting(call->answer);
        return G_SOURCE_REMOVE;
      },
      new Call{std::move(waiting), std::move(answer)}, [](gpointer data) { delete static_cast<Call*>(data); });
}

void answered(Answer answer) {
  Check& check = the_check();
  Waiting waiting;
  {
    std::lock_guard<std::mutex> hold(check.lock);
    check.answer = answer;
    waiting = std::move(check.waiting);
    check.waiting = nullptr;
  }
  if (waiting) run_on_ui_thread(std::move(waiting), std::move(answer));
}

void probed(const ProbeResult& seen) {
  auto what = failure(seen);
  answered(what ? Answer(Failed{std::move(*what), seen}) : std::nullopt);
}

// A small /proc file's text; empty when it cannot be read.
std::string read_text(const char* path) {
  glib::Out<char> text;
  gsize length = 0;
  if (!g_file_get_contents(path, text.out(), &length, nullptr)) return "";
  return std::string(text.get(), length);
}

// Read only once the sandbox has failed: nothing is read on a start.
UsernsSetting userns_setting() {
  UsernsSetting setting;
  setting.restriction = read_text(kUsernsRestriction);
  setting.label = read_text(kLabelStacked);
  if (setting.label.empty()) setting.label = read_text(kLabel);
  glib::CharPtr program(g_file_read_link("/proc/self/exe", nullptr));
  setting.program = program ? program.get() : "quinar";
  return setting;
}

void tell(GtkWindow* window, const Failed& failed) {
  const UsernsSetting setting = userns_setting();
  if (restricted_without_profile(failed.seen, setting)) {
    std::fputs(restricted_report(failed.what, setting.program).c_str(), stderr);
    show_failure(window, restricted_message(setting.program));
    return;
  }
  std::fputs(report(failed.what).c_str(), stderr);
  show_failure(window, message());
}

}  // namespace

void check_early() {
  Check& check = the_check();
  {
    std::lock_guard<std::mutex> hold(check.lock);
    if (check.started) return;
    check.started = true;
  }
  const bool in_flatpak = g_file_test("/.flatpak-info", G_FILE_TEST_EXISTS);
  if (plan(g_getenv(kDisableVariable), in_flatpak) == Plan::kTrust) return answered(std::nullopt);
  probe(kBubblewrap, kDbusProxy, probed);
}

void start_when_sandboxed(GtkWindow* window, std::function<void()> start) {
  check_early();
  Waiting go = [window = glib::Ref<GtkWindow>::ref(window), start = std::move(start)](const Answer& failed) {
    // A window closed meanwhile has no content left: nothing to start.
    if (!gtk_bin_get_child(GTK_BIN(window.get()))) return;
    if (!failed) return start();
    tell(window.get(), *failed);
  };
  Check& check = the_check();
  std::optional<Answer> answer;
  {
    std::lock_guard<std::mutex> hold(check.lock);
    answer = check.answer;
    if (!answer) check.waiting = std::move(go);
  }
  if (answer) go(*answer);
}

}  // namespace quinar::web::sandbox
