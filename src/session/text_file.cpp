#include "session/text_file.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace quinar::session {

namespace {

std::string failure(std::string_view what, const std::string& path, int error) {
  return std::string(what) + " " + path + ": " + std::system_category().message(error);
}

// Closes a file descriptor on every path.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { ::close(fd_); }

 private:
  int fd_;
};

// The temporary file of one write: closed, and removed unless it was renamed
// into place.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (created_ && !renamed_) ::unlink(path_.c_str());
  }

  // A name of its own in the folder, so that nothing left at any fixed name
  // (a directory, a file of another user) can hold up the save.
  MaybeError create() {
    std::string name = path_ + ".XXXXXX";
    fd_ = g_mkstemp_full(name.data(), O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ < 0) return failure("cannot create", path_ + ".*", errno);
    path_ = std::move(name);
    created_ = true;
    return std::nullopt;
  }

  MaybeError write_all(std::string_view text, Flush flush) {
    while (!text.empty()) {
      const ssize_t n = ::write(fd_, text.data(), text.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return failure("cannot write", path_, errno);
      }
      text.remove_prefix(static_cast<size_t>(n));
    }
    // Without this, a power cut soon after the rename can leave an empty
    // file on some file systems.
    if (flush == Flush::kToDevice && ::fsync(fd_) != 0) return failure("cannot flush", path_, errno);
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return failure("cannot close", path_, errno);
    return std::nullopt;
  }

  MaybeError rename_to(const std::string& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return failure("cannot rename", path_, errno);
    renamed_ = true;
    return std::nullopt;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool created_ = false;
  bool renamed_ = false;
};

}  // namespace

std::optional<std::string> read_whole_file(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer, for ever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  FileDescriptor owner(fd);
  struct stat info = {};
  // Only a regular file: a FIFO, a device or a socket may never end.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

MaybeError make_directories(const std::string& path) {
  std::error_code ec;
  // New directories get 0777 before the umask.
  std::filesystem::create_directories(path, ec);
  if (ec) return "cannot create " + path + ": " + ec.message();
  return std::nullopt;
}

MaybeError replace_file(const std::string& dir, std::string_view name, std::string_view text, Flush flush) {
  const std::string target = dir + "/" + std::string(name);
  // Earlier versions wrote through this fixed name; a save they left half
  // done leaves it behind. Whatever cannot be removed no longer matters.
  (void)::unlink((target + ".tmp").c_str());
  TempFile temp(target);
  if (auto error = temp.create()) return error;
  if (auto error = temp.write_all(text, flush)) return error;
  return temp.rename_to(target);
}

}  // namespace quinar::session
