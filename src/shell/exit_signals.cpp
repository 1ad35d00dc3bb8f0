#include "shell/exit_signals.h"

#include <glib-unix.h>

#include <csignal>
#include <utility>

namespace quinar::shell {

ExitSignals::ExitSignals(std::function<void(int)> on_first) : on_first_(std::move(on_first)) {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    watches_[i] = {this, kSignals[i], 0};
    watches_[i].source = g_unix_signal_add(kSignals[i], on_signal, &watches_[i]);
  }
}

ExitSignals::~ExitSignals() { stop(); }

gboolean ExitSignals::on_signal(gpointer data) {
  const auto* watch = static_cast<Watch*>(data);
  ExitSignals* self = watch->owner;
  const int signal = watch->signal;
  // Before the slow part: a second signal, while the program ends, must end
  // it at once.
  self->stop();
  if (self->on_first_) self->on_first_(signal);
  return G_SOURCE_REMOVE;
}

void ExitSignals::stop() {
  for (auto& watch : watches_) {
    if (watch.source) g_source_remove(std::exchange(watch.source, 0));
  }
  // GLib gives a signal back to its default action only once the last source
  // for it is finalised, which for the one being dispatched comes later.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (const int signal : kSignals) sigaction(signal, &fallback, nullptr);
}

}  // namespace quinar::shell
