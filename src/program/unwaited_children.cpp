#include "program/unwaited_children.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace quinar {

std::optional<char> process_state(std::string_view stat) {
  const auto name_end = stat.rfind(')');
  // ") S ..." : the state is the first field after the name.
  if (name_end == std::string_view::npos || stat.find('(') > name_end || name_end + 3 > stat.size() ||
      stat[name_end + 1] != ' ' || (name_end + 3 < stat.size() && stat[name_end + 3] != ' ')) {
    return std::nullopt;
  }
  const char state = stat[name_end + 2];
  if (!std::isalpha(static_cast<unsigned char>(state))) return std::nullopt;
  return state;
}

std::vector<pid_t> UnwaitedChildren::look(std::vector<pid_t> ended_now) {
  std::sort(ended_now.begin(), ended_now.end());
  ended_now.erase(std::unique(ended_now.begin(), ended_now.end()), ended_now.end());
  std::vector<pid_t> unwaited;
  std::set_intersection(previous_.begin(), previous_.end(), ended_now.begin(), ended_now.end(),
                        std::back_inserter(unwaited));
  // What is waited for now is gone by the next look; the rest are seen once.
  previous_.clear();
  std::set_difference(ended_now.begin(), ended_now.end(), unwaited.begin(), unwaited.end(),
                      std::back_inserter(previous_));
  return unwaited;
}

}  // namespace quinar
