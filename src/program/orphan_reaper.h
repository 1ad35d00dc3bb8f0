// A program that adopts orphans (the first process of a container, or one
// made a subreaper) becomes the parent of every orphan among its
// descendants, and nobody else will wait for them: WebKit's sandbox leaves
// two bubblewrap processes so each time a web process ends. This service
// looks at the program's children every few seconds and waits for those
// that had ended at the previous look already. Elsewhere it does nothing.
#pragma once

#include <glib.h>
#include <sys/types.h>

#include <vector>

#include "program/unwaited_children.h"
#include "shell/service.h"

namespace quinar {

// Whether orphans of this process's descendants become its children.
bool adopts_orphans();

// One look: the process's children that have ended, and a wait for each
// that had ended at the previous look. Returns the pids waited for.
std::vector<pid_t> wait_for_unwaited(UnwaitedChildren& unwaited);

class OrphanReaperService final : public shell::Service {
 public:
  static constexpr guint kLookSeconds = 5;

  OrphanReaperService() = default;
  ~OrphanReaperService() override;
  OrphanReaperService(const OrphanReaperService&) = delete;
  OrphanReaperService& operator=(const OrphanReaperService&) = delete;

  // Starts looking when the process adopts orphans; never fails.
  MaybeError init(shell::App& app) override;
  void release(shell::App& app) override;

 private:
  UnwaitedChildren unwaited_;
  guint source_ = 0;
};

}  // namespace quinar
