#include "web_module/sandbox/probe.h"

#include <gio/gio.h>

#include <memory>
#include <vector>

#include "shell/glib_ptr.h"
#include "web_module/sandbox/plan.h"

namespace quinar::web::sandbox {

namespace {

struct Running {
  glib::Ref<GSubprocess> process;
  ProbeDone done;
};

void finished(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Running> running(static_cast<Running*>(data));
  glib::Out<char> out;
  glib::Out<char> err;
  glib::Error error;
  ProbeResult seen;
  // bubblewrap writes nothing when it succeeds: output that is not UTF-8
  // is a failure of its own.
  const bool read =
      g_subprocess_communicate_utf8_finish(running->process.get(), result, out.out(), err.out(), error.out());
  if (!read) {
    seen.exit_status = -1;
    seen.errors = error.message();
  } else {
    GSubprocess* process = running->process.get();
    seen.exit_status = g_subprocess_get_if_exited(process) ? g_subprocess_get_exit_status(process)
                                                           : 128 + g_subprocess_get_term_sig(process);
    if (err) seen.errors = err.get();
  }
  running->done(failure(seen));
}

}  // namespace

void probe(const std::string& bubblewrap, const std::string& dbus_proxy, ProbeDone done) {
  ProbeResult seen;
  seen.proxy_present = g_file_test(dbus_proxy.c_str(), G_FILE_TEST_IS_EXECUTABLE);
  if (!seen.proxy_present) return done(failure(seen));

  const auto command = probe_command(bubblewrap);
  std::vector<const char*> argv;
  for (const auto& arg : command) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  glib::Error error;
  auto process = glib::adopt(g_subprocess_newv(
      argv.data(), GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_PIPE), error.out()));
  if (!process) {
    seen.spawn_error = error.message();
    return done(failure(seen));
  }
  auto* running = new Running{process, std::move(done)};
  g_subprocess_communicate_utf8_async(process.get(), nullptr, nullptr, finished, running);
}

}  // namespace quinar::web::sandbox
