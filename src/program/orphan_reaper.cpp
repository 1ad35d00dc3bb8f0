#include "program/orphan_reaper.h"

#include <dirent.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace quinar {

namespace {

std::string read_text(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The entries of a /proc folder that are numbers: pids or thread ids.
std::vector<pid_t> numbered_entries(const char* folder) {
  std::vector<pid_t> out;
  DIR* dir = opendir(folder);
  if (!dir) return out;
  while (const dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long id = std::strtol(entry->d_name, &end, 10);
    if (end != entry->d_name && *end == '\0' && id > 0) out.push_back(static_cast<pid_t>(id));
  }
  closedir(dir);
  return out;
}

// The ended children of every thread of this process: an orphan comes to
// one of its threads.
std::vector<pid_t> ended_children() {
  std::vector<pid_t> ended;
  for (const pid_t thread : numbered_entries("/proc/self/task")) {
    std::istringstream children(read_text("/proc/self/task/" + std::to_string(thread) + "/children"));
    pid_t child = 0;
    while (children >> child) {
      if (process_state(read_text("/proc/" + std::to_string(child) + "/stat")) == 'Z') ended.push_back(child);
    }
  }
  return ended;
}

}  // namespace

bool adopts_orphans() {
  int subreaper = 0;
  return getpid() == 1 || (prctl(PR_GET_CHILD_SUBREAPER, &subreaper, 0, 0, 0) == 0 && subreaper != 0);
}

std::vector<pid_t> wait_for_unwaited(UnwaitedChildren& unwaited) {
  std::vector<pid_t> waited;
  for (const pid_t child : unwaited.look(ended_children())) {
    // Ended at two looks: still this process's child, whose pid no other
    // process can have taken meanwhile.
    if (waitpid(child, nullptr, WNOHANG) == child) waited.push_back(child);
  }
  return waited;
}

OrphanReaperService::~OrphanReaperService() {
  if (source_) g_source_remove(std::exchange(source_, 0));
}

MaybeError OrphanReaperService::init(shell::App&) {
  if (!adopts_orphans()) return std::nullopt;
  source_ = g_timeout_add_seconds(
      kLookSeconds,
      [](gpointer self) -> gboolean {
        wait_for_unwaited(static_cast<OrphanReaperService*>(self)->unwaited_);
        return G_SOURCE_CONTINUE;
      },
      this);
  return std::nullopt;
}

void OrphanReaperService::release(shell::App&) {
  if (source_) g_source_remove(std::exchange(source_, 0));
}

}  // namespace quinar
