// Where the find bar stands among the page's matches, and how it says so:
// "3 de 12", "Sin resultados". WebKit's find controller reports how many
// matches there are, not which one is selected: a new search starts at the
// page's first match, and each step moves one along, wrapping as WebKit does.
#pragma once

#include <string>

namespace quinar::web::find {

class FindCount {
 public:
  // WebKit counts up to this many; beyond, it reports "more than".
  static constexpr unsigned kMaxCounted = 1000;

  // WebKit found `total` matches (more than kMaxCounted: any larger value).
  // Its answers to the steps that follow change nothing.
  void found(unsigned total);
  void not_found();
  void next();
  void previous();
  // Nothing known: nothing searched for, or a new search WebKit has not
  // answered yet.
  void clear();

  // Whether the engine has answered the search.
  bool answered() const { return state_ != State::kIdle; }

  // "N de M", "N de más de 1000", "Sin resultados", or "" before an answer.
  std::string text() const;

 private:
  enum class State { kIdle, kFound, kNone };
  State state_ = State::kIdle;
  unsigned total_ = 0;
  unsigned current_ = 0;  // 1-based
};

}  // namespace quinar::web::find
