// What the download bar says, in Spanish: the file saved and where, how many
// were saved while it showed, or what failed; and the one line on standard
// error that repeats it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace quinar::web::downloads {

// Why a file could not be saved, in the words the bar ends its message with.
enum class Failure {
  kFolderMissing,  // the folder does not exist and cannot be made
  kReadOnly,       // the folder is on a read-only file system
  kNoPermission,   // the folder does not let us write
  kDiskFull,       // no room left (or the user's quota is used up)
  kNoFreeName,     // every numbered name is taken
  kInterrupted,    // the download stopped: the page, the network
  kOther,          // any other error of the file system
};

// The failure that a system error (errno) of writing in the folder means.
Failure failure_of_errno(int error);

std::string_view failure_text(Failure failure);

// The bar's state across the saves it reports while it shows: saves into one
// folder add up into one message; a failure replaces whatever it said.
class Notice {
 public:
  // How long the bar stays without the user: a failure longer, to be read.
  static constexpr std::chrono::seconds kSavedShows{12};
  static constexpr std::chrono::seconds kFailureShows{30};

  // `folder` as the user reads it; `name` the file's name in it.
  void saved(std::string folder, std::string name);
  void failed(std::string folder, std::string name, std::string reason);
  // The bar closed: the next save starts a new message.
  void clear();

  std::string text() const;
  bool is_failure() const { return failure_; }
  std::chrono::seconds shows_for() const { return failure_ ? kFailureShows : kSavedShows; }

 private:
  std::string folder_;
  std::string name_;
  std::string reason_;
  bool failure_ = false;
  unsigned saved_ = 0;  // files saved into folder_ since the bar opened
};

// The line on standard error for the bar's message, without its line end.
std::string log_line(const Notice& notice);

}  // namespace quinar::web::downloads
