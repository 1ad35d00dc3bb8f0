#include "web_module/downloads/save_file.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "web_module/downloads/file_names.h"
#include "web_module/downloads/notice.h"

namespace quinar::web::downloads {

namespace {

// More numbered names than anyone keeps of one file: past them the save
// fails rather than trying on.
constexpr unsigned kMostNumbers = 10000;

// The web engine's own intermediate file beside its destination.
constexpr char kEngineSuffix[] = ".wkdownload";

template <typename T>
Result<T> failure(Failure why) {
  return Result<T>::failure(std::string(failure_text(why)));
}

std::string join(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

std::uint64_t free_bytes(const std::string& folder) {
  struct statvfs fs = {};
  if (statvfs(folder.c_str(), &fs) != 0) return UINT64_MAX;
  return std::uint64_t(fs.f_bavail) * fs.f_frsize;
}

// Claims `to` for the file at `from` only when nothing has that name; false
// with errno EEXIST when something has. Where the file system cannot rename
// without replacing, a hard link does the same; where it has no hard links
// either, an exclusively created placeholder holds the name.
bool move_without_replacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return true;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return false;
  const int placeholder = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (placeholder < 0) return false;
  close(placeholder);
  if (rename(from.c_str(), to.c_str()) == 0) return true;
  const int saved = errno;
  unlink(to.c_str());
  errno = saved;
  return false;
}

}  // namespace

Result<std::string> reserve_temporary(const std::string& folder, std::uint64_t expected_bytes) {
  struct stat st = {};
  if (stat(folder.c_str(), &st) != 0) {
    if (g_mkdir_with_parents(folder.c_str(), 0777) != 0) return failure<std::string>(Failure::kFolderMissing);
  } else if (!S_ISDIR(st.st_mode)) {
    return failure<std::string>(Failure::kFolderMissing);
  }
  // Hidden, so that a half-written file never shows under a real name; the
  // same length whatever the final name.
  std::string path = join(folder, ".quinar-XXXXXX.part");
  const int fd = g_mkstemp_full(path.data(), O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) return failure<std::string>(failure_of_errno(errno));
  // Room for the whole file, asked of the file system itself where it can
  // tell (quotas included), so that a file that cannot fit fails at once.
  int room = 0;
  if (expected_bytes > 0) {
    if (fallocate(fd, 0, 0, off_t(expected_bytes)) != 0) {
      room = errno;
      if (room == EOPNOTSUPP || room == ENOSYS) room = free_bytes(folder) < expected_bytes ? ENOSPC : 0;
    } else {
      room = ftruncate(fd, 0) == 0 ? 0 : errno;
    }
  }
  close(fd);
  if (room != 0) {
    unlink(path.c_str());
    return failure<std::string>(failure_of_errno(room));
  }
  return path;
}

Result<std::string> give_final_name(const std::string& temporary, const std::string& folder, const std::string& name,
                                    unsigned& next_number) {
  struct stat st = {};
  // Only a plain file of ours gets a name; never anything executable.
  if (lstat(temporary.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    discard(temporary);
    return failure<std::string>(Failure::kInterrupted);
  }
  if ((st.st_mode & 0111) != 0 && chmod(temporary.c_str(), st.st_mode & 0666) != 0) {
    const int error = errno;
    discard(temporary);
    return failure<std::string>(failure_of_errno(error));
  }
  next_number = std::max(next_number, 1u);
  for (unsigned n = 0; n <= kMostNumbers; n = (n == 0 ? next_number : n + 1)) {
    const std::string path = join(folder, numbered_name(name, n));
    if (move_without_replacing(temporary, path)) {
      if (n > 0) next_number = n + 1;
      return path;
    }
    if (errno != EEXIST) {
      const int error = errno;
      discard(temporary);
      return failure<std::string>(failure_of_errno(error));
    }
  }
  discard(temporary);
  return failure<std::string>(Failure::kNoFreeName);
}

void discard(const std::string& temporary) {
  unlink(temporary.c_str());
  unlink((temporary + kEngineSuffix).c_str());
}

std::string reason_after_failure(const std::string& folder, std::uint64_t expected_bytes) {
  struct stat st = {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::string(failure_text(Failure::kFolderMissing));
  if (access(folder.c_str(), W_OK) != 0) return std::string(failure_text(failure_of_errno(errno)));
  // The engine removed what it wrote: a full disk shows as less room than
  // the file needs, or as none at all.
  constexpr std::uint64_t kNoRoom = 64 * 1024;
  const std::uint64_t room = free_bytes(folder);
  if (room < kNoRoom || (expected_bytes > 0 && room < expected_bytes)) {
    return std::string(failure_text(Failure::kDiskFull));
  }
  return std::string(failure_text(Failure::kInterrupted));
}

}  // namespace quinar::web::downloads
