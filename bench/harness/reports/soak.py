"""bench/soak's report: bench/soak.md from one run's raw JSON
(build-bench/bench/soak.json)."""

import collections
import datetime
import re

from harness.release import machine

RSS_GROWTH_KIB = 2048  # the program's own RSS may grow this much once warmed up
FD_GROWTH = 0  # and its open descriptors not at all
TABLE_EVERY = 120.0  # seconds between the rows of the table over time
AGES = (60, 120, 180, 300, 420)  # web process ages (s) at which Quinar and the floor are compared


def mib(kib):
    return f"{kib / 1024:.1f} MiB"


def clock(seconds):
    return f"{int(seconds // 60)}:{int(seconds % 60):02d}"


def faults_table(faults):
    lines = ["| At | Fault | Site back on screen | Took | What happened |", "|---|---|---|---|---|"]
    for f in faults:
        took = f"{f['seconds']:.2f} s" if f["seconds"] is not None else "—"
        lines.append(f"| {clock(f['at'])} | {f['fault']} | {'yes' if f['back'] else '**no**'} | {took} | "
                     f"{f['detail']} |")
    by_kind = collections.defaultdict(list)
    for f in faults:
        by_kind[f["fault"]].append(f)
    lines += ["", "| Fault | Times | Back | Slowest | Median |", "|---|---|---|---|---|"]
    for kind, rows in by_kind.items():
        took = sorted(r["seconds"] for r in rows if r["seconds"] is not None)
        lines.append(f"| {kind} | {len(rows)} | {sum(r['back'] for r in rows)} | "
                     f"{f'{took[-1]:.2f} s' if took else '—'} | {f'{took[len(took) // 2]:.2f} s' if took else '—'} |")
    return lines


def process_table(readings):
    start, end = readings["start"], readings["end"]
    for r in (start, end):
        r["rest"] = r["rss"] - r["sysv"]

    def row(what, key, show, target=None, limit=None):
        growth = end[key] - start[key]
        met = "" if limit is None else ("met" if growth <= limit else "**missed**")
        sign = "+" if growth > 0 else ""
        return f"| {what} | {show(start[key])} | {show(end[key])} | {sign}{show(growth)} | {target or ''} | {met} |"

    count = lambda v: f"{v:.0f}"  # noqa: E731
    lines = [f"| | Start ({clock(start['t'])}) | End ({clock(end['t'])}) | Growth | Target | |",
             "|---|---|---|---|---|---|",
             row("RSS", "rss", mib, "≤ 2 MiB", RSS_GROWTH_KIB),
             row("of which anonymous", "anon", mib),
             row("of which files", "file", mib),
             row("of which shared memory", "shmem", mib),
             row("of that, cairo's pool for images sent to X (System V)", "sysv", mib),
             row("RSS less cairo's pool", "rest", mib, "(≤ 2 MiB)", RSS_GROWTH_KIB),
             row("Open descriptors", "fds", count, "≤ 0", FD_GROWTH),
             row("Threads", "threads", count),
             row("Web processes at the time (each with its helpers' descriptors)", "web_processes", count)]
    kinds = sorted(set(start["kinds"]) | set(end["kinds"]))
    changed = [f"{k} {start['kinds'].get(k, 0)} → {end['kinds'].get(k, 0)}" for k in kinds
               if start["kinds"].get(k, 0) != end["kinds"].get(k, 0)]
    lines += ["", "Descriptors by kind whose count changed between the two readings: " +
              ("; ".join(f"`{c}`" for c in changed) if changed else "none") + "."]
    return lines


def zombie_lines(samples, readings):
    most = max(samples, key=lambda s: len(s["zombies"]))
    names = collections.Counter(name for s in samples for _, name in s["zombies"])
    pids = sorted({p for s in samples for p, _ in s["zombies"]})
    lines = [f"Children that ended and were not reaped (zombies), at every reading: "
             f"{len(pids)} different ones over the run ({', '.join(sorted(names)) or 'none'}); "
             f"at most {len(most['zombies'])} at once (at {clock(most['t'])}); "
             f"{len(readings['start']['zombies'])} at the start's reading, {len(readings['end']['zombies'])} "
             "at the end's."]
    return lines


def orphan_lines(orphans, wait):
    def names(key, part):
        found = orphans.get(key, {}).get(part)
        return "not read" if found is None else (", ".join(f"`{n}`" for n in found) or "none")
    return ["Here the program is not a subreaper, so orphans of its descendants go elsewhere. Launched once more "
            "as a subreaper (`prctl(PR_SET_CHILD_SUBREAPER)`, as the first process of a container is): once the "
            f"site showed, ended children seen {names('started', 'seen')}, still there after {wait:.0f} s "
            f"{names('started', 'left')}; after a web process kill and the site back, seen "
            f"{names('killed', 'seen')}, still there after {wait:.0f} s {names('killed', 'left')}. "
            f"It exited {orphans.get('exit')}."]


def over_time(samples):
    lines = ["| Time | RSS | Anonymous | cairo's pool | Descriptors | Threads | Zombies | Web processes (RSS) | "
             "Price requests/s |", "|---|---|---|---|---|---|---|---|---|"]
    next_row = 0.0
    for s in samples:
        if s["t"] + 1 < next_row and s is not samples[-1]:
            continue
        next_row = s["t"] + TABLE_EVERY
        web = ", ".join(mib(rss) for _, rss, _ in s["web"]) or "none"
        lines.append(f"| {clock(s['t'])} | {mib(s['rss'])} | {mib(s['anon'])} | {mib(s['sysv'])} | {s['fds']} | "
                     f"{s['threads']} | "
                     f"{len(s['zombies'])} | {web} | {s.get('rate', 0):.1f} |")
    return lines


def web_process_lines(samples, floor, kills, sample_every):
    """Quinar's web process (its largest) by age, before the first kill and after
    the last one, against the floor's."""
    def by_age(rows, since=0.0, until=float("inf")):
        out = []
        for s in rows:
            if not s["web"] or not since <= s.get("t", 0) < until:
                continue
            _, rss, age = max(s["web"], key=lambda w: w[1])
            out.append((age, rss))
        return out

    def at(series, age):
        # The reading nearest that age, within a reading's interval.
        near = sorted((abs(a - age), rss) for a, rss in series if abs(a - age) <= sample_every)
        return mib(near[0][1]) if near else "—"

    first = by_age(samples, 0.0, kills[0] if kills else float("inf"))
    last = by_age(samples, kills[-1] + 5) if kills else []
    floors = by_age(floor["samples"])
    lines = ["| Web process's age | Quinar, first web process | Quinar, after the last kill | Floor (sandboxed) |",
             "|---|---|---|---|"]
    for age in AGES:
        cells = [at(first, age), at(last, age), at(floors, age)]
        if any(c != "—" for c in cells):
            lines.append(f"| {clock(age)} | " + " | ".join(cells) + " |")
    if "start" in floor:
        a, b = floor["start"], floor["end"]
        lines += ["", f"The floor's own process over its run: RSS {mib(a['rss'])} → {mib(b['rss'])}, of which cairo's "
                  f"pool for X images {mib(a['sysv'])} → {mib(b['sysv'])}; descriptors {a['fds']} → {b['fds']}; "
                  f"threads {a['threads']} → {b['threads']}."]
    return lines


def stderr_lines(text):
    counts = collections.Counter()
    for line in text.splitlines():
        if line.strip():
            # A warning's time of day differs from one line to the next.
            counts[re.sub(r"\d\d:\d\d:\d\d\.\d+", "…", line.strip())[:160]] += 1
    return [f"- {n}× `{line}`" for line, n in counts.most_common(15)] or ["- nothing"]


def write(path, r):
    samples = r["samples"]
    for prev, s in zip(samples, samples[1:]):
        s["rate"] = s["ticks"] / max(s["t"] - prev["t"], 1e-3)
    kills = [f["at"] for f in r["faults"] if f["fault"] == "web process killed"]
    back = sum(f["back"] for f in r["faults"])
    when = datetime.datetime.fromtimestamp(r["date"]).astimezone().strftime("%Y-%m-%d %H:%M %Z")
    lines = [
        "# Soak: live charts with faults on a schedule",
        "",
        f"Machine: {machine()}.  ",
        f"Date: {when}. Quinar ran {r['minutes']:g} min on the site's chart page (`bench/harness/chart_site.py`), which asks "
        f"for a new price {r['ticks_per_second']} times a second and moves the last candle, in the end-to-end "
        "tests' private world (Xvfb + openbox, private bus, fake https site), other work sharing the 2 cores.",
        "",
        "A fault counts as over when the site is back on screen: the title \"Quinar Sitio\", the site's magenta "
        "box on the window (a pixel read with `import`), and two new price requests at the site (the page's "
        "script runs again). Times are from the fault's end (the kill, the site back, the window restored, the "
        "second launch started, Ctrl+0) to that; polled every 0.2 s plus a screenshot's time.",
        "",
        "## Faults",
        "",
        f"{back} of {len(r['faults'])} faults ended with the site back on screen.",
        "",
        *faults_table(r["faults"]),
        "",
        "## The program's own process",
        "",
        "Readings of `quinar`'s own process (not its web engine helpers): VmRSS, entries of /proc/PID/fd and "
        "/proc/PID/task, the median of three readings a second apart. The start's reading is taken once the "
        "first faults of most kinds (zoom, minimise, a web process kill, second launches) have warmed it up.",
        "",
        *process_table(r["readings"]),
        "",
        *zombie_lines(samples, r["readings"]),
        "",
        *orphan_lines(r["orphans"], r["orphan_wait"]),
        "",
        f"Closing the window at the end: exit {r['closing']['exit']} after {r['closing']['seconds']:.2f} s.",
        "",
        "What in the RSS can grow without a leak: with no GPU (Xvfb), the web process draws each frame into shared memory and the "
        "program's process hands it to the X server through cairo, whose xlib backend puts images through a "
        "System V shared-memory pool: 32 MiB for a 1280×800 window, handed out in 4 MiB blocks, one a frame. A "
        "block stays resident once used, and a second block is used only when a frame comes before the X "
        "server has taken the previous one, so the pool's resident part climbs in 4 MiB steps when the machine "
        "is busy (zoom, a reload, the other work on the 2 cores) up to the pool's size, and the pool goes only "
        "when all of it is free, which a page that keeps drawing never lets happen (a second pool, taken only "
        "when the first is full, does go). The floor's process does "
        "the same (below). This is the toolkit's drawing path, not the program's code: the RSS less that pool is "
        "what the program's own growth is read from.",
        "",
        "### Over time",
        "",
        *over_time(samples),
        "",
        "## The web process against the floor",
        "",
        f"RSS of the largest web process by its age, Quinar's during the soak and `bench/floor`'s (its web "
        f"process sandboxed too) on the same live page for {r['floor_minutes']:g} min after it, with none of the "
        "faults. A reference only: Quinar's web process also went through the zoom, minimise and hand-over "
        "faults.",
        "",
        *web_process_lines(samples, r["floor"], kills, r["sample_every"]),
        "",
        "## The program's standard error",
        "",
        *stderr_lines(r["stderr"]),
        "",
        "Run again with `bench/soak` (see its header); `--minutes 3` for a short run.",
    ]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
