/*
 * Checks that files opened by the engine's memory watch are recognised by their path and marked
 * close-on-exec, so that programs started later do not inherit them. The table tries the
 * recognition on path texts alone. The other tests open real files under /proc and let the
 * function go through this process's own descriptors. Those tests share one process when run
 * together, so each has to leave no watch file open.
 */
#include "web_module/sandbox/inherited_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace quinar::web::sandbox {
namespace {

// A made-up process number: the function takes it as an argument, so the table can tell the
// program's own /proc/4242 from the neighbouring 4243.
constexpr pid_t kOwnPid = 4242;

struct TargetCase {
  std::string name;
  std::string target;
  bool watch_file;
};

class WatchFile : public ::testing::TestWithParam<TargetCase> {};

// The memory-pressure watch's files, and nothing of the program's own.
TEST_P(WatchFile, IsTheEnginesMemoryWatch) {
  EXPECT_EQ(is_engine_watch_file(GetParam().target, kOwnPid), GetParam().watch_file);
}

// Under /sys/fs/cgroup the last part of the path decides, at any depth: memory.max and
// memory.current match, cgroup.procs and the folder named memory do not. The prefix has to end at
// a slash, so /sys/fs/cgroupx is not taken, and a memory.txt elsewhere is not either. Sockets and
// pipes show up as names such as "pipe:[77]", which are not paths.
INSTANTIATE_TEST_SUITE_P(
    Sandbox, WatchFile,
    ::testing::Values(TargetCase{"MemInfo", "/proc/meminfo", true}, TargetCase{"ZoneInfo", "/proc/zoneinfo", true},
                      TargetCase{"OwnCgroupList", "/proc/4242/cgroup", true},
                      TargetCase{"SelfCgroupList", "/proc/self/cgroup", true},
                      TargetCase{"OtherProcessCgroupList", "/proc/4243/cgroup", false},
                      TargetCase{"OwnStatus", "/proc/4242/status", false},
                      TargetCase{"CgroupV1Limit", "/sys/fs/cgroup/memory/user.slice/memory.limit_in_bytes", true},
                      TargetCase{"CgroupV2Current", "/sys/fs/cgroup/user.slice/session-2.scope/memory.current", true},
                      TargetCase{"CgroupV2AtTheRoot", "/sys/fs/cgroup/memory.max", true},
                      TargetCase{"CgroupProcs", "/sys/fs/cgroup/user.slice/cgroup.procs", false},
                      TargetCase{"MemoryFolderItself", "/sys/fs/cgroup/memory", false},
                      TargetCase{"OnlyLooksLikeCgroup", "/sys/fs/cgroupx/memory.max", false},
                      TargetCase{"UserFile", "/home/ana/memory.txt", false},
                      TargetCase{"Socket", "socket:[8812]", false}, TargetCase{"Pipe", "pipe:[77]", false}),
    [](const auto& info) { return info.param.name; });

// Needs an open descriptor. On a closed one fcntl() returns -1, which has every bit set and would
// read as marked.
bool closes_on_exec(int fd) { return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

// Opened as the engine opens them (fopen's "r": inherited by every child),
// the watch's files are marked; the program's own inherited file is not.
TEST(InheritedFiles, WatchFilesAreKeptFromLaterHelpers) {
  const int meminfo = open("/proc/meminfo", O_RDONLY);
  const int zoneinfo = open("/proc/zoneinfo", O_RDONLY);
  const int cgroups = open("/proc/self/cgroup", O_RDONLY);
  // Opened with the flag already set: it must stay set, but must not be counted as newly marked.
  const int marked_already = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  char own_name[] = "/tmp/quinar-inherited-XXXXXX";
  const int own = mkstemp(own_name);
  ASSERT_TRUE(meminfo >= 0 && zoneinfo >= 0 && cgroups >= 0 && marked_already >= 0 && own >= 0);
  // The name can go at once, because the open descriptor keeps the file alive until it is closed.
  unlink(own_name);
  // Clears the descriptor flags, so that a close-on-exec found on it later could only have come
  // from the call under test.
  fcntl(own, F_SETFD, 0);

  const WatchFilesFound found = keep_watch_files_from_helpers();

  // Four watch files are open, but only the three without the flag count as marked.
  EXPECT_EQ(found.marked, 3);
  EXPECT_TRUE(found.watching);
  EXPECT_TRUE(closes_on_exec(meminfo));
  EXPECT_TRUE(closes_on_exec(zoneinfo));
  EXPECT_TRUE(closes_on_exec(cgroups));
  EXPECT_TRUE(closes_on_exec(marked_already));
  EXPECT_FALSE(closes_on_exec(own)) << "a descriptor the program passes on on purpose is left alone";
  EXPECT_EQ(keep_watch_files_from_helpers().marked, 0) << "a second look finds nothing left to mark";
  // Left open, these would make the next test find a watch where it expects none.
  for (int fd : {meminfo, zoneinfo, cgroups, marked_already, own}) close(fd);
}

// Before the watch has started, a look finds nothing and says so, so that
// the program looks again later.
TEST(InheritedFiles, NothingOpenYet) {
  const WatchFilesFound found = keep_watch_files_from_helpers();
  EXPECT_EQ(found.marked, 0);
  // The flag is what tells "not started yet" from "already marked": in both cases marked is 0.
  EXPECT_FALSE(found.watching);
}

}  // namespace
}  // namespace quinar::web::sandbox
