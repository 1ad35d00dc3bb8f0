// Ubuntu (since 23.10) lets a program make user namespaces, which
// bubblewrap needs, only when an AppArmor profile allows it. The Debian
// package brings one for /usr/bin/quinar; a build run from its tree or
// installed elsewhere has none. Pure: the glue reads the files in gate.*.
#pragma once

#include <string>

#include "web_module/sandbox/plan.h"

namespace quinar::web::sandbox {

// The kernel's switch: "1" while it restricts them.
inline constexpr char kUsernsRestriction[] = "/proc/sys/kernel/apparmor_restrict_unprivileged_userns";
// This process's AppArmor label, where the kernel has more than one
// security module, and where it has AppArmor alone.
inline constexpr char kLabelStacked[] = "/proc/self/attr/apparmor/current";
inline constexpr char kLabel[] = "/proc/self/attr/current";

// What the kernel says about this program, as read (empty when unreadable).
struct UsernsSetting {
  std::string restriction;  // what kUsernsRestriction holds
  std::string label;        // this process's label: "unconfined", "quinar (unconfined)", ...
  std::string program;      // the program's own path
};

// Whether the restriction is why bubblewrap failed: it ran and could not
// make a sandbox, the restriction is on and no profile covers the program.
bool restricted_without_profile(const ProbeResult& result, const UsernsSetting& setting);

// The line on standard error and the window's message for that case:
// what to do, with the program's path.
std::string restricted_report(const std::string& failure, const std::string& program);
Message restricted_message(const std::string& program);

}  // namespace quinar::web::sandbox
