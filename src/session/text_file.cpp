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

#include "shell/glib_ptr.h"

namespace quinar::session {

namespace {

std::string failure(std::string_view what, const std::string& path, int error) {
  return std::string(what) + " " + path + ": " + std::system_category().message(error);
}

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

  MaybeError create() {
    // Left behind by a save that was killed half-way; nobody else writes it.
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
      return failure("cannot remove", path_, errno);
    }
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0) return failure("cannot create", path_, errno);
    created_ = true;
    return std::nullopt;
  }

  MaybeError write_all(std::string_view text) {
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
    if (::fsync(fd_) != 0) return failure("cannot flush", path_, errno);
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
  glib::CharPtr contents;
  gsize length = 0;
  glib::Error error;
  char* raw = nullptr;
  if (!g_file_get_contents(path.c_str(), &raw, &length, error.out())) return std::nullopt;
  contents.reset(raw);
  return std::string(contents.get(), length);
}

MaybeError make_directories(const std::string& path) {
  std::error_code ec;
  // New directories get 0777 before the umask.
  std::filesystem::create_directories(path, ec);
  if (ec) return "cannot create " + path + ": " + ec.message();
  return std::nullopt;
}

MaybeError replace_file(const std::string& dir, std::string_view name, std::string_view text) {
  const std::string target = dir + "/" + std::string(name);
  TempFile temp(target + ".tmp");
  if (auto error = temp.create()) return error;
  if (auto error = temp.write_all(text)) return error;
  return temp.rename_to(target);
}

}  // namespace quinar::session
