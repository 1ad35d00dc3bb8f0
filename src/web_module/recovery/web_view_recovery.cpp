#include "web_module/recovery/web_view_recovery.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "content/assets.h"
#include "web_module/recovery/crash_recovery.h"
#include "web_module/recovery/error_view.h"

namespace quinar::web::recovery {

namespace {

constexpr char kDataKey[] = "quinar-recovery";

struct Recovery {
  std::string site;
  std::string local_scheme;
  CrashRecovery crashes;
  // The address the error view stands in for, while it shows.
  std::optional<std::string> failed_address;
  // The error view's own load is under way: its start is not a new page.
  bool own_load_pending = false;
  // The address the latest load was started for, before any redirect, and
  // whether a page the user can reload is on show (none before the first).
  std::string started;
  bool page_on_show = false;
  // Set once and not cleared, so a later error view does not connect a second handler.
  bool watching_network = false;
  // The last state heard of. watch_network() overwrites this default before the handler that reads
  // it is connected.
  bool network_available = true;
};

// For the network handler, which is given the view rather than the state because its connection is
// tied to the view's life. Null when the view carries no state.
Recovery* recovery_of(WebKitWebView* view) {
  return static_cast<Recovery*>(g_object_get_data(G_OBJECT(view), kDataKey));
}

void log_line(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

void on_network_changed(GNetworkMonitor*, gboolean available, gpointer view_pointer) {
  auto* view = WEBKIT_WEB_VIEW(view_pointer);
  Recovery* state = recovery_of(view);
  if (!state) return;
  // The old state is needed to tell a return from a repeated report: false then true asks again,
  // true then true does not.
  const bool was_available = std::exchange(state->network_available, available);
  if (retry_when_network_changes(was_available, available, state->failed_address.has_value())) {
    // A copy, because the start of the new load resets failed_address.
    const std::string address = *state->failed_address;
    webkit_web_view_load_uri(view, address.c_str());
  }
}

// Watched from the first error view on: most runs never need the monitor.
void watch_network(WebKitWebView* view, Recovery& state) {
  if (state.watching_network) return;
  GNetworkMonitor* monitor = g_network_monitor_get_default();
  // Read before connecting, so the first signal is compared with the real state. If the network is
  // already down here, its return asks again; if it is up and only the site is silent, it must
  // first go down and come back.
  state.network_available = g_network_monitor_get_network_available(monitor);
  state.watching_network = true;
  // The monitor outlives the view: the handler goes with the view.
  g_signal_connect_object(monitor, "network-changed", G_CALLBACK(on_network_changed), view, GConnectFlags(0));
}

// Shows the view in place of `address`, so that a reload asks for it again.
bool show_error_view(WebKitWebView* view, Recovery& state, const char* address, Trouble trouble) {
  // Both early returns come before any change to the state, and their false travels back through
  // the signal handler, which leaves the failure to WebKit.
  const auto page = content::lookup(content::embedded_assets(), kErrorViewPath);
  if (!page) return false;
  const auto html = fill_error_view({reinterpret_cast<const char*>(page->data()), page->size()}, wording_of(trouble));
  if (!html) return false;
  state.failed_address = address;
  // Marked before the load is asked for. Without the mark, on_load_changed() would take the start
  // of this page for a new one and forget failed_address, and the network's return would do
  // nothing.
  state.own_load_pending = true;
  watch_network(view, state);
  webkit_web_view_load_alternate_html(view, html->c_str(), address, address);
  return true;
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, const char* address, GError* error, gpointer data) {
  auto* state = static_cast<Recovery*>(data);
  // Failed once committed: the engine's own error document took the page's place.
  const bool page_on_show = state->page_on_show && event != WEBKIT_LOAD_COMMITTED;
  const auto after = after_failed_load({g_quark_to_string(error->domain), error->code}, address ? address : "",
                                       state->started, page_on_show, state->site);
  switch (after.step) {
    case AfterFailedLoad::Step::kEngineDefault:
      return FALSE;
    case AfterFailedLoad::Step::kKeepPage:
      return TRUE;
    case AfterFailedLoad::Step::kShowErrorView:
      break;
  }
  log_line("quinar: could not load " + std::string(address ? address : after.address) + ": " + error->message);
  return show_error_view(view, *state, after.address.c_str(), after.trouble);
}

// The signal itself names the trouble, so no error domain is examined. No exception is made for
// the certificate: TRUE only says that the error view took the page's place.
gboolean on_load_failed_with_tls_errors(WebKitWebView* view, const char* address, GTlsCertificate*,
                                        GTlsCertificateFlags, gpointer data) {
  if (!address) return FALSE;
  log_line("quinar: could not load " + std::string(address) + ": the site's certificate is not trusted");
  return show_error_view(view, *static_cast<Recovery*>(data), address, Trouble::Certificate);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* state = static_cast<Recovery*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) state->page_on_show = true;
  if (event != WEBKIT_LOAD_STARTED) return;
  const char* address = webkit_web_view_get_uri(view);
  state->started = address ? address : "";
  if (state->own_load_pending) {
    state->own_load_pending = false;
  } else {
    state->failed_address.reset();  // another page is on its way
  }
}

Termination termination_of(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return Termination::Crashed;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return Termination::MemoryLimit;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      break;
  }
  return Termination::ByApi;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* state = static_cast<Recovery*>(data);
  const char* shown = webkit_web_view_get_uri(view);
  const std::string address = address_after_crash(shown ? shown : "", state->site, state->local_scheme);
  const AfterTermination step = state->crashes.on_terminated(CrashRecovery::Clock::now());
  log_line(termination_log_line(termination_of(reason), step, address));
  state->failed_address.reset();
  state->own_load_pending = false;
  state->page_on_show = false;  // the next load starts from an empty view
  if (step == AfterTermination::LoadAgain) {
    webkit_web_view_load_uri(view, address.c_str());
  } else {
    const std::string error_view = state->local_scheme + "://localhost" + std::string(kErrorViewPath);
    webkit_web_view_load_uri(view, error_view.c_str());
  }
}

}  // namespace

// Call it once for a view: setting the data again under the same key would delete the first state
// while its handlers still point to it.
void install_recovery(WebKitWebView* view, std::string site, std::string local_scheme) {
  auto* state = new Recovery;
  state->site = std::move(site);
  state->local_scheme = std::move(local_scheme);
  g_object_set_data_full(G_OBJECT(view), kDataKey, state, [](gpointer p) { delete static_cast<Recovery*>(p); });
  // The handlers live as long as the view that owns the state.
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), state);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_load_failed_with_tls_errors), state);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), state);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), state);
}

}  // namespace quinar::web::recovery
