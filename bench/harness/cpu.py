"""CPU of a program's whole tree (the program, every descendant, and what
kept its session), in % of one core: over a span, by kind of process, or
summed since a first look."""

import collections
import os
import time

from harness import procfs
from harness.programs import kind_of

CLK_TCK = os.sysconf("SC_CLK_TCK")
SAMPLE_EVERY = 0.5  # seconds between looks at the process tree during a span


def ticks(pid):
    """utime + stime of one process, in clock ticks."""
    return procfs.session_ticks_start(pid)[1]


def percent(ticks_used, seconds):
    return ticks_used / CLK_TCK / seconds * 100


class CpuWatch:
    """CPU ticks of a program's processes over a span, by kind of process,
    looked at every SAMPLE_EVERY seconds so that processes that come or go
    during the span count for the time they ran in it."""

    def __init__(self, root, extra=()):
        self.root, self.extra = root, dict(extra)  # extra: {label: pid}, read on their own
        self.first, self.last, self.kinds = {}, {}, {}
        self.started = None

    def look(self):
        for pid in procfs.members(self.root):
            try:
                _, used, start = procfs.session_ticks_start(pid)
            except (OSError, IndexError, ValueError):
                continue
            key = (pid, start)
            if key not in self.kinds:
                self.kinds[key] = kind_of(pid, self.root)
                # A process that starts during the span counts from zero.
                self.first[key] = used if self.started is None else 0
            self.last[key] = used
        for label, pid in self.extra.items():
            try:
                _, used, start = procfs.session_ticks_start(pid)
            except (OSError, IndexError, ValueError):
                continue
            self.first.setdefault((label, start), used)
            self.kinds[(label, start)] = label
            self.last[(label, start)] = used

    def span(self, seconds):
        """{kind: %, "total": % of the program's own kinds, "seconds": the span}."""
        self.look()
        self.started = time.monotonic()
        end = self.started + seconds
        while time.monotonic() < end:
            time.sleep(min(SAMPLE_EVERY, max(end - time.monotonic(), 0)))
            self.look()
        elapsed = time.monotonic() - self.started
        by_kind = collections.Counter()
        for key, used in self.last.items():
            by_kind[self.kinds[key]] += used - self.first[key]
        out = {k: percent(v, elapsed) for k, v in by_kind.items()}
        out["total"] = sum(v for k, v in out.items() if k not in self.extra)
        out["seconds"] = elapsed
        return out


class TreeTicks:
    """The ticks a program's tree used since the first look, every process
    that ran counted, however short: looked at again and again."""

    def __init__(self, root):
        self.root = root
        self.seen = {}  # (pid, start) -> ticks at the last look
        self.total = 0

    def look(self, first=False):
        for pid in procfs.members(self.root):
            try:
                _, used, start = procfs.session_ticks_start(pid)
            except (OSError, IndexError, ValueError):
                continue
            before = self.seen.get((pid, start), None if not first else used)
            # A process that started since the last look counts from zero.
            self.total += used - (before if before is not None else 0)
            self.seen[(pid, start)] = used


def ticks_of(pids):
    """The summed ticks of the processes still alive among pids."""
    total = 0
    for pid in pids:
        try:
            total += ticks(pid)
        except (OSError, IndexError, ValueError):
            pass
    return total
