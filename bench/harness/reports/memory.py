"""bench/memory's report: the generated sections of bench/memory.md (how it
was measured, the targets, the rows, minute by minute) from one run's raw
JSON per session (build-bench/bench/memory-x11.json, memory-wayland.json),
and the plot bench/memory.svg. The file's other sections (what was found,
written by hand) are kept as they stand."""

import os

from harness.markdown import replace_section

TITLE = "# The web process's memory over a day on the live chart"
INTRO = """Written by `bench/memory` (see its help) and by hand: the sections "How it
was measured", "Targets", "The rows" and "Minute by minute" are written again
from the runs' raw JSON (`bench/memory --from-json`); the others are kept.
"""
HEADINGS = {"method": "## How it was measured", "targets": "## Targets", "rows": "## The rows",
            "minutes": "## Minute by minute"}
SESSIONS = {"x11": "X11 (Xvfb + openbox)", "wayland": "Wayland (sway, headless, software)"}
FLOOR = "floor"
GROWTH_LIMIT = 1.2  # a Quinar tree's PSS at the end over its PSS at minute 10
TICKS_LIMIT = 0.98  # ticks drawn per tick sent, in every minute
# Quinar's CPU over the sandboxed floor's, visible, in bench/live.md's rounds
# (median, and the most of its rounds: what "no worse" allows).
LIVE_CPU = {"x11": (0.241, 0.256), "wayland": (0.308, 0.318)}
SVG_NAME = "memory.svg"
COLOURS = ("#1f77b4", "#2ca02c", "#9467bd", "#8c564b", "#d62728")


def mib(kib):
    return kib / 1024


def full_minutes(results):
    """The minute rows, without a last one read moments after the one before it."""
    rows = results["minute_rows"]
    if len(rows) > 1 and rows[-1]["t"] - rows[-2]["t"] < 30:
        rows = rows[:-1]
    return rows


def reference_minute(results):
    """Minute 10 of a run of an hour or more; a sixth of a shorter one."""
    return min(10, max(1, round(results["minutes"] / 6)))


def names(results):
    """The rows: Quinar first, the other builds in the run's order, the floor last."""
    rows = full_minutes(results)
    found = list(rows[0]["programs"]) if rows else []
    return sorted(found, key=lambda n: (n == FLOOR, n != "quinar"))


def web_anon(program):
    """The anonymous PSS (KiB) of the program's web processes in one reading."""
    return sum(p["anon"] for p in program["procs"] if p["role"] == "web")


def by_role(program):
    """PSS (KiB) of one reading by role of process."""
    out = {}
    for p in program["procs"]:
        out[p["role"]] = out.get(p["role"], 0) + p["pss"]
    return out


def at_minute(results, minute):
    return next((r for r in full_minutes(results) if r["minute"] == minute), None)


def drawn_ratio(ticks):
    return ticks["drawn"] / ticks["sent"] if ticks and ticks["sent"] else None


def worst_minute(results, who):
    """(ticks drawn per tick sent in the worst minute, that minute, minutes
    without the page's counts). A minute without them (the page did not
    answer, or it loaded again) counts as missing, not as a ratio."""
    worst, minute, missing = None, None, 0
    for row in full_minutes(results):
        r = drawn_ratio(row["programs"][who]["ticks"])
        if r is None:
            missing += 1
        elif worst is None or r < worst:
            worst, minute = r, row["minute"]
    return worst, minute, missing


def all_ticks(results, who):
    drawn = sent = 0
    for row in full_minutes(results):
        t = row["programs"][who]["ticks"]
        if t:
            drawn, sent = drawn + t["drawn"], sent + t["sent"]
    return drawn / sent if sent else None


def end_ratio(results, who):
    """The tree's PSS at the end over its PSS at the reference minute."""
    first, rows = at_minute(results, reference_minute(results)), full_minutes(results)
    if not first or not first["programs"][who]["pss"]:
        return None
    return rows[-1]["programs"][who]["pss"] / first["programs"][who]["pss"]


def cpu_from(results, who, minute):
    """The tree's mean CPU (% of one core) over the minutes from `minute` on."""
    values = [r["programs"][who]["cpu"] for r in full_minutes(results) if r["minute"] >= minute]
    return sum(values) / len(values) if values else None


def row_of(results, who):
    """One row of the table: the tree's PSS at the reference minute and at the
    end (MiB), their ratio, its peak from the reference minute on, its web
    processes' anonymous PSS at both, the worst minute's ticks drawn, all
    ticks, its CPU and that over the floor's."""
    ref = reference_minute(results)
    rows = full_minutes(results)
    first, last = at_minute(results, ref), rows[-1]
    after = [r["programs"][who]["pss"] for r in rows if r["minute"] >= ref]
    cpu, floor_cpu = cpu_from(results, who, ref), cpu_from(results, FLOOR, ref)
    worst, minute, missing = worst_minute(results, who)
    return {"who": who, "minutes": last["minute"], "ref": ref,
            "at_ref": mib(first["programs"][who]["pss"]), "end": mib(last["programs"][who]["pss"]),
            "ratio": end_ratio(results, who), "peak": mib(max(after)),
            "web_ref": mib(web_anon(first["programs"][who])), "web_end": mib(web_anon(last["programs"][who])),
            "worst": worst, "worst_minute": minute, "missing": missing, "ticks": all_ticks(results, who),
            "cpu": cpu, "cpu_ratio": cpu / floor_cpu if who != FLOOR and cpu is not None and floor_cpu else None}


def rows_of(results):
    return [row_of(results, who) for who in names(results)]


def verdict(ok):
    return "met" if ok else "**missed**"


def fmt(value, digits=0, none="-"):
    return none if value is None else f"{value:.{digits}f}"


def targets(runs):
    """The targets table's lines: each Quinar row of each session."""
    out = ["| session | row | tree at the end / minute 10 (≤ 1.2) | ticks drawn, worst minute (≥ 0.98) | "
           "CPU / the floor's (≤ bench/live's) |", "|---|---|---|---|---|"]
    for results in runs:
        session, (median, most) = results["session"], LIVE_CPU[results["session"]]
        for r in rows_of(results):
            if r["who"] == FLOOR:
                continue
            ticks_ok = r["worst"] is not None and r["worst"] >= TICKS_LIMIT and not r["missing"]
            out.append(
                f"| {session} | {r['who']} | {fmt(r['ratio'], 2)} {verdict(r['ratio'] is not None and r['ratio'] <= GROWTH_LIMIT)}"
                f" | {fmt(r['worst'], 3)}" + (f", {r['missing']} minutes without counts" if r["missing"] else "")
                + f" {verdict(ticks_ok)} | {fmt(r['cpu_ratio'], 3)} (bench/live: {median}, at most {most}) "
                f"{verdict(r['cpu_ratio'] is not None and r['cpu_ratio'] <= most)} |")
    return out


def table(runs):
    out = ["| session | row | minutes | tree at 10 (MiB) | tree at end | end / 10 | peak from 10 | web anon at 10 | "
           "web anon at end | ticks drawn, worst minute | all minutes | CPU % of a core (from 10) | CPU / floor's |",
           "|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for results in runs:
        for r in rows_of(results):
            worst = fmt(r["worst"], 3) + (f" (min {r['worst_minute']})" if r["worst_minute"] else "")
            out.append(f"| {results['session']} | {r['who']} | {r['minutes']} | {r['at_ref']:.0f} | {r['end']:.0f} | "
                       f"{fmt(r['ratio'], 2)} | {r['peak']:.0f} | {r['web_ref']:.0f} | {r['web_end']:.0f} | {worst} | "
                       f"{fmt(r['ticks'], 4)} | {fmt(r['cpu'], 1)} | {fmt(r['cpu_ratio'], 3)} |")
    return out


def method(runs):
    first = runs[0]
    out = [HEADINGS["method"], "",
           "The live chart page of `bench/live` (`bench/harness/chart_site.py`: 500 candles, a price every 100 ms, "
           "a new candle every 5 s) in each program's window, side by side in the end-to-end tests' private world, "
           "left alone: no fault, no key, no resize. Every minute, for each process of each program's tree, its "
           "PSS from `smaps_rollup` (total, anonymous, file, shared memory) and its role; the tree's CPU over the "
           "minute; the ticks the page drew per tick sent (the page's own counts, asked on its feed). \"Minute 10\" "
           "is the reference (a sixth of a shorter run); CPU from it to the end, over the floor's beside it in the "
           "same world.", "", "| session | started → ended | minutes | load average (start, end) | linger (s) |",
           "|---|---|---|---|---|"]
    for r in runs:
        out.append(f"| {SESSIONS[r['session']]} | {r.get('started', '?')} → {r['date']} | {r['minutes']:g} | {r['load'][0]:.1f}, "
                   f"{r['load'][1]:.1f} | {r['linger']:g} |")
    windows = "; ".join(f"{SESSIONS[r['session']]}: " + ", ".join(f"{n} {s[0]}x{s[1]}" for n, s in r["windows"].items() if s)
                        for r in runs if r.get("windows"))
    out += ["", "Rows: " + "; ".join(f"`{n}`: {w}" for n, w in first["rows"].items()) + "."
            + (f" Windows: {windows}." if windows else "")
            + (" Every program with " + ", ".join(f"`{k}={v}`" for k, v in first["env"].items()) + "."
               if first.get("env") else ""), "",
            f"Machine: {first['machine']}.", ""]
    return out


def minute_tables(runs):
    out = [HEADINGS["minutes"], ""]
    for results in runs:
        who = names(results)
        out += [f"<details><summary>{SESSIONS[results['session']]}</summary>", "",
                "PSS of each tree in MiB: total (web, ui, network, bus proxy, bwrap; web anonymous), CPU %, drawn/sent.",
                "", "| min | load | " + " | ".join(who) + " |", "|---|---|" + "---|" * len(who)]
        for row in full_minutes(results):
            cells = []
            for n in who:
                x = row["programs"][n]
                roles = by_role(x)
                parts = ", ".join(f"{mib(roles.get(k, 0)):.0f}" for k in ("web", "ui", "network", "bus proxy", "bwrap"))
                t = x["ticks"]
                cells.append(f"{mib(x['pss']):.0f} ({parts}; {mib(web_anon(x)):.0f}) {x['cpu']:.1f} % "
                             + (f"{t['drawn']}/{t['sent']}" if t else "-"))
            out.append(f"| {row['minute']} | {row.get('load', 0):.0f} | " + " | ".join(cells) + " |")
        out += ["", "</details>", ""]
    return out


def plot(runs):
    """PSS per minute of each tree (solid) and of its web processes (dashed),
    a panel per session: an SVG."""
    w, ph, left, right, top, bottom = 900, 300, 60, 130, 30, 40
    h = ph * len(runs)
    parts = [f"<svg xmlns='http://www.w3.org/2000/svg' width='{w}' height='{h}' font-family='sans-serif' "
             f"font-size='11'>", f"<rect width='{w}' height='{h}' fill='white'/>"]
    for k, results in enumerate(runs):
        rows, who = full_minutes(results), names(results)
        y0 = ph * k
        if not rows:
            continue
        total = max(results["minutes"], rows[-1]["minute"])
        high = max(mib(r["programs"][n]["pss"]) for r in rows for n in who) * 1.1 or 1

        def x(minute):
            return left + (w - left - right) * minute / total

        def y(v):
            return y0 + ph - bottom - (ph - top - bottom) * v / high

        parts += [f"<text x='{left}' y='{y0 + top - 10}' font-weight='bold'>{SESSIONS[results['session']]}: "
                  f"PSS of each tree (solid) and of its web processes (dashed), MiB</text>",
                  f"<line x1='{left}' y1='{y(0):.0f}' x2='{w - right}' y2='{y(0):.0f}' stroke='black'/>",
                  f"<line x1='{left}' y1='{y0 + top}' x2='{left}' y2='{y(0):.0f}' stroke='black'/>"]
        step = 100 if high > 400 else 50
        for v in range(0, int(high) + 1, step):
            parts.append(f"<text x='{left - 6}' y='{y(v) + 4:.0f}' text-anchor='end'>{v}</text>"
                         f"<line x1='{left}' y1='{y(v):.0f}' x2='{w - right}' y2='{y(v):.0f}' stroke='#eee'/>")
        tick = 10 if total > 40 else 5
        for minute in range(0, int(total) + 1, tick):
            parts.append(f"<text x='{x(minute):.0f}' y='{y(0) + 16:.0f}' text-anchor='middle'>{minute}</text>")
        parts.append(f"<text x='{(left + w - right) / 2:.0f}' y='{y0 + ph - 8}' text-anchor='middle'>minutes</text>")
        ref = reference_minute(results)
        parts.append(f"<line x1='{x(ref):.0f}' y1='{y0 + top}' x2='{x(ref):.0f}' y2='{y(0):.0f}' stroke='#999' "
                     f"stroke-dasharray='2,4'/>")
        for i, n in enumerate(who):
            colour = COLOURS[-1] if n == FLOOR else COLOURS[i % (len(COLOURS) - 1)]
            for key, dash in (("pss", " stroke-width='2'"), ("web", " stroke-width='1.2' stroke-dasharray='6,3'")):
                points = " ".join(
                    f"{x(r['minute']):.1f},"
                    f"{y(mib(r['programs'][n]['pss'] if key == 'pss' else by_role(r['programs'][n]).get('web', 0))):.1f}"
                    for r in rows)
                parts.append(f"<polyline fill='none' stroke='{colour}'{dash} points='{points}'/>")
            ly = y0 + top + 14 * (i + 1)
            parts.append(f"<line x1='{w - right + 6}' y1='{ly - 4}' x2='{w - right + 24}' y2='{ly - 4}' "
                         f"stroke='{colour}' stroke-width='2'/><text x='{w - right + 28}' y='{ly}'>{n}</text>")
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def write(path, runs):
    """The generated sections of the report at `path` from `runs` (one
    result per session, X11 first) and the plot beside it."""
    runs = sorted(runs, key=lambda r: list(SESSIONS).index(r["session"]))
    with open(os.path.join(os.path.dirname(path), SVG_NAME), "w") as f:
        f.write(plot(runs))
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        text = f"{TITLE}\n\n{INTRO}"
    sections = {
        "method": method(runs),
        "targets": [HEADINGS["targets"], "",
                    "Each Quinar row in each session: its tree's PSS at the end over minute 10; the ticks its page "
                    "drew per tick sent in its worst minute; its tree's CPU over the floor's beside it, against "
                    "`bench/live`'s rounds (Quinar visible over the sandboxed floor).", "", *targets(runs), ""],
        "rows": [HEADINGS["rows"], "", f"![PSS per minute of each tree and of its web processes]({SVG_NAME})", "",
                 *table(runs), ""],
        "minutes": minute_tables(runs),
    }
    for key, lines in sections.items():
        text = replace_section(text, HEADINGS[key], "\n".join(lines))
    with open(path, "w") as f:
        f.write(text)
