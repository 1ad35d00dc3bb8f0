"""perf profiles of a program's processes (`perf record -g -e cpu-clock`:
this machine has no hardware counters): each process's share of the
samples, and its own samples' shares by thread, by library and by symbol."""

import collections
import os
import re
import subprocess

_SAMPLES = {}

# What the hottest addresses of Debian 12's WebKitGTK 2.50.6 (which ships
# without its symbols) are, read from their disassembly.
KNOWN = {
    "libwebkit2gtk-4.1.so.0.19.9 [.] 0x00000000039f1870": "a row of 32-bit pixels blended over another "
                                                           "(source-over, AVX2)",
    "libwebkit2gtk-4.1.so.0.19.9 [.] 0x000000000379efe6": "`rep stos`: a run of 32-bit pixels filled with one colour",
}


def _samples(data):
    """Each sample's (process id, thread name, library) from `perf script`."""
    if data not in _SAMPLES:
        out = subprocess.run(["perf", "script", "-i", data, "-F", "pid,tid,comm,ip,sym,dso", "-G"],
                             capture_output=True, text=True, timeout=600).stdout
        rows = []
        for line in out.splitlines():
            m = re.match(r"\s*(.+?)\s+(\d+)/(\d+)\s+[0-9a-f]+\s+.*\((.*)\)\s*$", line)
            if m:
                rows.append((int(m.group(2)), m.group(1), os.path.basename(m.group(4))))
        _SAMPLES[data] = rows
    return _SAMPLES[data]


def perf_summary(data, pid):
    """A process's share of the samples, and its samples' shares by thread,
    by library and by symbol (self time)."""
    samples = _samples(data)
    mine = [s for s in samples if s[0] == pid]

    def shares(index, top):
        counts = collections.Counter(s[index] for s in mine)
        return [(n / len(mine) * 100, name) for name, n in counts.most_common(top)] if mine else []

    out = subprocess.run(["perf", "report", "-i", data, "--pid", str(pid), "--percentage", "relative",
                          "--no-children", "--sort", "dso,sym", "--stdio", "-g", "none", "--percent-limit", "1"],
                         capture_output=True, text=True, timeout=600).stdout
    syms = []
    for line in out.splitlines():
        m = re.match(r"\s+([\d.]+)%\s+(.*)$", line)
        if m:
            syms.append((float(m.group(1)), re.sub(r"\s+", " ", m.group(2).strip())))
    return {"pid": pid, "share": len(mine) / max(len(samples), 1) * 100, "samples": len(mine),
            "threads": shares(1, 8), "dso": shares(2, 10), "sym": syms[:12]}



def record(pids, seconds, data):
    """perf record of `pids` for `seconds` into the file `data`; perf's
    error text when it fails, else None."""
    rec = subprocess.run(["perf", "record", "-q", "-g", "-e", "cpu-clock", "-F", "499", "-p",
                          ",".join(str(p) for p in pids), "-o", data, "--", "sleep", str(seconds)],
                         capture_output=True, text=True, timeout=seconds + 60)
    return rec.stderr[-1500:] if rec.returncode != 0 else None
