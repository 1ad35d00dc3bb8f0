// Which ended children nobody waits for, in a program that adopts orphans.
// GLib and the web engine wait for the children they start, by pid, as soon
// as those end; a child still ended, not waited for, a whole look later is
// an adopted orphan that nobody will wait for.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>
#include <vector>

namespace quinar {

// The state letter of a /proc/PID/stat text ('Z': ended and not waited for),
// or nullopt for a text that is not one. The process name before it may hold
// spaces and parentheses of its own: the state follows the last ')'.
std::optional<char> process_state(std::string_view stat);

class UnwaitedChildren {
 public:
  // Takes the children that have ended by now; returns those that had
  // ended at the previous look already, for the caller to wait for.
  std::vector<pid_t> look(std::vector<pid_t> ended_now);

 private:
  std::vector<pid_t> previous_;  // sorted
};

}  // namespace quinar
