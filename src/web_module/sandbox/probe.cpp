#include "web_module/sandbox/probe.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixinputstream.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "shell/glib_ptr.h"
#include "web_module/sandbox/plan.h"

namespace quinar::web::sandbox {

namespace {

// Where the proxy finds its end of the readiness pipe.
constexpr int kReadyFd = 3;

// What both runs found. The answer goes out once bubblewrap's own run has
// ended and the proxy has either said it is ready or ended, as WebKit
// waits for it; the proxy's end is still waited for after that.
struct Probe {
  ProbeResult seen;
  ProbeDone done;  // empty once it was called
  bool sandbox_ended = false;
  bool proxy_settled = true;  // false while the proxy runs and has not said it is ready
  std::string socket;         // the proxy's socket file, removed with the answer

  static void settle(const std::shared_ptr<Probe>& probe) {
    if (!probe->done || !probe->sandbox_ended || !probe->proxy_settled) return;
    if (!probe->socket.empty()) g_unlink(probe->socket.c_str());
    const ProbeDone done = std::exchange(probe->done, nullptr);
    done(probe->seen);
  }
};

// One helper under bubblewrap, from its start until it has ended and been
// waited for: its output and exit, and for the proxy the read of its
// readiness pipe.
struct Run {
  std::shared_ptr<Probe> probe;
  bool proxy;
  glib::Ref<GSubprocess> process;
  glib::Ref<GInputStream> ready;
  char byte = 0;
  int pending = 0;

  HelperRun& outcome() const { return proxy ? probe->seen.proxy : probe->seen.sandbox; }

  static void step_done(Run* run) {
    const auto probe = run->probe;
    if (--run->pending == 0) delete run;
    Probe::settle(probe);
  }

  static void communicated(GObject*, GAsyncResult* result, gpointer data) {
    auto* run = static_cast<Run*>(data);
    HelperRun& outcome = run->outcome();
    glib::Out<char> out;
    glib::Out<char> err;
    glib::Error error;
    // bubblewrap writes nothing when it succeeds: output that is not UTF-8
    // is a failure of its own.
    if (!g_subprocess_communicate_utf8_finish(run->process.get(), result, out.out(), err.out(), error.out())) {
      outcome.exit_status = -1;
      outcome.errors = error.message();
    } else {
      GSubprocess* process = run->process.get();
      outcome.exit_status = g_subprocess_get_if_exited(process) ? g_subprocess_get_exit_status(process)
                                                                : 128 + g_subprocess_get_term_sig(process);
      if (err) outcome.errors = err.get();
    }
    (run->proxy ? run->probe->proxy_settled : run->probe->sandbox_ended) = true;
    step_done(run);
  }

  static void read_ready(GObject*, GAsyncResult* result, gpointer data) {
    auto* run = static_cast<Run*>(data);
    glib::Error error;
    if (g_input_stream_read_finish(run->ready.get(), result, error.out()) == 1) {
      run->probe->seen.proxy_ready = true;
      run->probe->proxy_settled = true;
    }
    // Without its word the proxy has ended, and its exit status tells why.
    // Either way closing our end is the proxy's signal to end.
    run->ready.reset();
    step_done(run);
  }
};

// Starts command. For the proxy, ready_fd (our pipe's writing end) becomes
// the child's kReadyFd and ready (its reading end) is read for its word.
void start(const std::shared_ptr<Probe>& probe, bool proxy, const std::vector<std::string>& command, int ready_fd = -1,
           glib::Ref<GInputStream> ready = {}) {
  std::vector<const char*> argv;
  for (const auto& arg : command) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  glib::Error error;
  glib::Ref<GSubprocess> process;
  {
    auto launcher = glib::adopt(g_subprocess_launcher_new(
        GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_PIPE)));
    if (ready_fd != -1) g_subprocess_launcher_take_fd(launcher.get(), ready_fd, kReadyFd);
    process = glib::adopt(g_subprocess_launcher_spawnv(launcher.get(), argv.data(), error.out()));
    // Freeing the launcher closes our copy of the writing end, so that the
    // read ends when the proxy does.
  }
  auto* run = new Run{probe, proxy, process, std::move(ready), 0, 1};
  if (!process) {
    run->outcome().spawn_error = error.message();
    (proxy ? probe->proxy_settled : probe->sandbox_ended) = true;
    delete run;
    return;
  }
  g_subprocess_communicate_utf8_async(process.get(), nullptr, nullptr, &Run::communicated, run);
  if (run->ready) {
    ++run->pending;
    g_input_stream_read_async(run->ready.get(), &run->byte, 1, G_PRIORITY_DEFAULT, nullptr, &Run::read_ready, run);
  }
}

// The proxy run, as WebKit makes it: its socket among WebKit's proxies'
// sockets in the runtime folder. Nothing when that folder cannot be made:
// WebKit then starts no proxy either.
void start_proxy(const std::shared_ptr<Probe>& probe, const std::string& bubblewrap, const std::string& dbus_proxy) {
  ProxyRun run;
  run.runtime_dir = g_get_user_runtime_dir();
  const std::string sockets = run.runtime_dir + "/webkitgtk";
  if (g_mkdir_with_parents(sockets.c_str(), 0700) != 0) return;
  std::string socket = sockets + "/quinar-probe-XXXXXX";
  const int placeholder = g_mkstemp(socket.data());
  if (placeholder == -1) return;
  close(placeholder);
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    g_unlink(socket.c_str());
    return;
  }
  probe->socket = run.socket = socket;
  if (const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS")) run.bus_address = address;
  glib::CharPtr cwd(g_get_current_dir());
  run.current_dir = cwd.get();
  run.ready_fd = kReadyFd;
  probe->seen.proxy_ready = false;
  probe->proxy_settled = false;
  start(probe, true, proxy_command(bubblewrap, dbus_proxy, run), pipe_fds[1],
        glib::adopt(g_unix_input_stream_new(pipe_fds[0], TRUE)));
}

}  // namespace

void probe(const std::string& bubblewrap, const std::string& dbus_proxy, ProbeDone done) {
  auto probe = std::make_shared<Probe>();
  probe->done = std::move(done);
  probe->seen.proxy_present = g_file_test(dbus_proxy.c_str(), G_FILE_TEST_IS_EXECUTABLE);
  if (!probe->seen.proxy_present) {
    probe->sandbox_ended = true;
    return Probe::settle(probe);
  }
  // Both at once: the first load waits for the slower of the two.
  start(probe, false, probe_command(bubblewrap));
  start_proxy(probe, bubblewrap, dbus_proxy);
  // Both may have failed to start already.
  Probe::settle(probe);
}

}  // namespace quinar::web::sandbox
