"""What /proc says about a process: its memory, descriptors, threads,
children and descendants, its session and CPU ticks, and when it started.
The readings of a program and its helpers are made of these."""

import collections
import os
import re


def _stat_fields(pid):
    """The fields of /proc/pid/stat after the command name: state, ppid, ..."""
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()


def status(pid):
    """/proc/pid/status as a dict of its fields' text."""
    with open(f"/proc/{pid}/status") as f:
        return {k: v.strip() for k, v in (line.split(":", 1) for line in f if ":" in line)}


def kib(status_fields, key):
    return int(status_fields.get(key, "0 kB").split()[0])


def reading(pid):
    """RSS and its anonymous, file and shared memory parts (KiB), the part of
    it that is System V shared memory, open descriptors, threads."""
    s = status(pid)
    return {"rss": kib(s, "VmRSS"), "anon": kib(s, "RssAnon"), "file": kib(s, "RssFile"), "shmem": kib(s, "RssShmem"),
            "sysv": mapping_rss(pid, "/SYSV"), "fds": len(os.listdir(f"/proc/{pid}/fd")),
            "threads": len(os.listdir(f"/proc/{pid}/task"))}


def descriptor_kind(target):
    """What a descriptor's link names, without what changes from one to the next:
    "socket", "pipe", "anon_inode:[eventfd]", "/dev/dri/card0", "memfd", a file's folder."""
    if target.startswith(("socket:", "pipe:")):
        return target.split(":", 1)[0]
    if target.startswith("anon_inode:"):
        return target
    if target.startswith("/memfd:"):
        return "memfd"
    if target.startswith("/dev/"):
        return target
    return re.sub(r" \(deleted\)$", "", os.path.dirname(target) + "/…")


def descriptors(pid):
    """How many of each kind of descriptor the process holds."""
    kinds = collections.Counter()
    folder = f"/proc/{pid}/fd"
    for fd in os.listdir(folder):
        try:
            kinds[descriptor_kind(os.readlink(f"{folder}/{fd}"))] += 1
        except OSError:
            continue  # closed while we looked
    return kinds


def _parents():
    """Every process's parent: {pid: ppid}, from one look at /proc."""
    out = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                out[int(entry)] = int(_stat_fields(entry)[1])
            except (OSError, IndexError, ValueError):
                continue  # ended while we looked
    return out


def tree(pid):
    """pid and all its descendants."""
    kids = collections.defaultdict(list)
    for child, parent in _parents().items():
        kids[parent].append(child)
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(kids.get(p, []))
    return out


def children(pid):
    """The process's children as (pid, name, state letter)."""
    out = []
    for child, parent in _parents().items():
        if parent != pid:
            continue
        try:
            state = _stat_fields(child)[0]
            with open(f"/proc/{child}/comm") as f:
                out.append((child, f.read().strip(), state))
        except (OSError, IndexError):
            continue
    return out


def zombies(pid):
    """The children that have ended and that the process has not reaped."""
    return [(p, name) for p, name, state in children(pid) if state == "Z"]


def rss_of(pids):
    """The summed RSS (KiB) of the processes still alive among pids."""
    total = 0
    for p in pids:
        try:
            total += kib(status(p), "VmRSS")
        except OSError:
            continue
    return total


def _started(pid):
    """When the process started, in seconds since boot (10 ms steps)."""
    return int(_stat_fields(pid)[19]) / os.sysconf("SC_CLK_TCK")


def age(pid):
    """Seconds since the process started (10 ms steps); None when it is gone."""
    try:
        with open("/proc/uptime") as f:
            return float(f.read().split()[0]) - _started(pid)
    except (OSError, IndexError, ValueError):
        return None


def started_after(pid, root):
    """Seconds between root's start and pid's (10 ms steps); None when gone."""
    try:
        return _started(pid) - _started(root)
    except (OSError, IndexError, ValueError):
        return None


def mapping_rss(pid, prefix):
    """The summed RSS (KiB) of the process's mappings whose name starts with prefix
    ("/SYSV" for System V shared memory, such as cairo's pool for X images)."""
    total, name = 0, ""
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            first = line.split(None, 1)[0]
            if not first.endswith(":"):
                fields = line.split(None, 5)
                name = fields[5].strip() if len(fields) > 5 else ""
            elif first == "Rss:" and name.startswith(prefix):
                total += int(line.split()[1])
    return total


def session_ticks_start(pid):
    """(session, utime + stime in clock ticks, start time in ticks since boot)."""
    fields = _stat_fields(pid)
    # state ppid pgrp session ... utime(11) stime(12) ... starttime(19)
    return int(fields[3]), int(fields[11]) + int(fields[12]), int(fields[19])


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


def cmdline(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().split(b"\0")
    except OSError:
        return []


def ended(pid):
    """Whether the process is gone or a zombie."""
    try:
        return _stat_fields(pid)[0] == "Z"
    except OSError:
        return True


def members(root):
    """A program's processes: root, its descendants, and anything that left
    the tree but kept its session (a helper that daemonised)."""
    pids = set(tree(root))
    try:
        session = session_ticks_start(root)[0]
    except (OSError, IndexError, ValueError):
        return pids
    for entry in os.listdir("/proc"):
        if entry.isdigit() and int(entry) not in pids:
            try:
                if session_ticks_start(entry)[0] == session:
                    pids.add(int(entry))
            except (OSError, IndexError, ValueError):
                continue
    return pids
