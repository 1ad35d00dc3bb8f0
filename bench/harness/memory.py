"""Memory of a program's tree: PSS (a shared page counted in shares among
every process on the machine that maps it), its anonymous part, the peak
RSS, and the tree's descriptors, threads and processes."""

import os

from harness import procfs


def tree_memory(pid):
    """(total PSS, its anonymous part, largest VmHWM (KiB), that process's name, process count)."""
    total, anon, peak, name, count = 0, 0, 0, "", 0
    for p in procfs.tree(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                rollup = {l.split(":")[0]: int(l.split()[1]) for l in f if l.rstrip().endswith("kB")}
            with open(f"/proc/{p}/status") as f:
                status = dict(l.split(":", 1) for l in f if ":" in l)
        except OSError:
            continue
        count += 1
        total += rollup.get("Pss", 0)
        anon += rollup.get("Pss_Anon", 0)
        hwm = int(status.get("VmHWM", "0 kB").split()[0])
        if hwm > peak:
            peak, name = hwm, status.get("Name", "").strip()
    return total, anon, peak, name, count


def rollup(pid):
    """One process's smaps_rollup as {field: KiB} (Pss, Pss_Anon, Pss_File,
    Pss_Shmem, Rss...), or None when it has ended."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            return {line.split(":")[0]: int(line.split()[1]) for line in f if line.rstrip().endswith("kB")}
    except (OSError, IndexError, ValueError):
        return None


def pss_of(pids, field="Pss:"):
    """Summed PSS (KiB) of the processes still alive among pids; with
    field="Pss_Anon:" its anonymous part, which other programs' use of the
    same libraries leaves alone (their pages shared with the whole machine
    are counted in shares that change as other programs come and go)."""
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                total += next(int(line.split()[1]) for line in f if line.startswith(field))
        except (OSError, StopIteration, ValueError):
            continue
    return total


def counts_of(pids):
    """Descriptors, threads and processes still alive among pids."""
    fds = threads = alive = 0
    for p in pids:
        try:
            fds += len(os.listdir(f"/proc/{p}/fd"))
            threads += len(os.listdir(f"/proc/{p}/task"))
            alive += 1
        except OSError:
            continue
    return fds, threads, alive
