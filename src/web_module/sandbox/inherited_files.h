// The files of the web engine's memory-pressure watch, kept from the helper
// processes it starts later. The engine opens them in this process a few
// seconds after its first helper starts, without close-on-exec, and keeps them
// open; every helper started after that (a new web process after a crash, its
// D-Bus proxy, a new network process) would inherit them: seven more
// descriptors per helper, and the sandboxed web process holding this
// process's /proc and cgroup files.
#pragma once

#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <string_view>

namespace quinar::web::sandbox {

// Whether a descriptor's target (its /proc/self/fd link) is one of the
// watch's files: /proc/meminfo, /proc/zoneinfo, this process's cgroup list,
// and the memory files of its cgroup.
bool is_engine_watch_file(std::string_view target, pid_t own_pid);

struct WatchFilesFound {
  int marked = 0;         // close-on-exec set now
  bool watching = false;  // the watch's first file, /proc/meminfo, is open
};

// Marks this process's descriptors on the watch's files close-on-exec.
WatchFilesFound keep_watch_files_from_helpers();

// Marks them every few seconds until the watch has opened them (they then
// stay open for the process's life), and when the view's web process ends,
// before the new one starts: connect it before the handler that loads the
// page again.
void keep_watch_files_from_later_helpers(WebKitWebView* view);

}  // namespace quinar::web::sandbox
