"""bench/day's report: one section of bench/day.md for a session (X11 or
Wayland) from a run's raw JSON (build-bench/bench/day-x11.json,
day-wayland.json), with its plot as an SVG file beside it."""

import os
import statistics

from harness.markdown import replace_section

HEADINGS = {"x11": "## X11 (Xvfb + openbox)", "wayland": "## Wayland (sway, headless, software)"}
TITLE = "# A trading day on the live chart"
INTRO = """Written by `bench/day` (see its help): an hour of the live chart page of
`bench/live` in Quinar's window and in the sandboxed floor's, side by side,
with one fault of the day every 5 minutes. The environment's faults (network,
server, sleep, hidden) reach both programs; the program's own (its web
process, a second launch with zoom, download and find, its helper processes)
reach Quinar alone. "Back" is the time from the cause's end to the page's
chart drawing again. Minutes that hold a fault, up to the chart's drawing
again, are left out of the ticks drawn and marked in the tables.
"""
SITE_TITLE = "Quinar Sitio"
PSS_LIMIT = 1.05  # Quinar's PSS at the end against its PSS at minute 10
TICKS_LIMIT = 0.98
SLACK = {"fds": 4, "threads": 2, "procs": 0}  # what counts as flat, end against minute 10


def mib(kib):
    return kib / 1024


def full_minutes(results):
    """The minute rows, without a last one read moments after the one
    before it (a run's closing reading, in runs made before it stopped)."""
    rows = results["minute_rows"]
    if len(rows) > 1 and rows[-1]["t"] - rows[-2]["t"] < 30:
        rows = rows[:-1]
    return rows


def reference_minute(results):
    """Minute 10 of an hour, scaled for a shorter run."""
    return max(1, round(10 * results["minutes"] / 60))


def spans(results, who):
    """The faults that reach `who` as (start, end, kind) in seconds from the
    start: from the fault to its chart's drawing again (or a minute on)."""
    out = []
    for f in results["faults"]:
        if who not in f["whom"]:
            continue
        back = f["back"].get(who, {}).get("seconds")
        out.append((f["at"], f["cause_end"] + (back if back is not None else 60.0), f["kind"]))
    return out


def marks(results, who):
    """Each minute's mark for `who`: "" (clean), "fault" or "hidden"."""
    rows, out, start = full_minutes(results), {}, 0.0
    for row in rows:
        end = row["t"]
        mark = ""
        for a, b, kind in spans(results, who):
            if a < end and b > start:
                mark = "hidden" if kind == "hidden" else (mark or "fault")
        out[row["minute"]] = mark
        start = end
    return out


def ticks_ratio(results, who):
    """Ticks drawn per tick sent over the clean minutes, and how many minutes."""
    m = marks(results, who)
    drawn = sent = n = 0
    for row in full_minutes(results):
        t = row["programs"][who]["ticks"]
        if m[row["minute"]] or not t or not t["sent"]:
            continue
        drawn, sent, n = drawn + t["drawn"], sent + t["sent"], n + 1
    return (drawn / sent if sent else None), n


def cpu_by_mark(results, who):
    m = marks(results, who)
    out = {}
    for row in full_minutes(results):
        out.setdefault(m[row["minute"]] or "visible", []).append(row["programs"][who]["cpu"])
    return {k: statistics.median(v) for k, v in out.items()}


def at_minute(results, minute):
    return next((r for r in full_minutes(results) if r["minute"] == minute), None)


def plot(results):
    """PSS of each tree per minute, the faults marked: an SVG."""
    rows = full_minutes(results)
    if not rows:
        return "<svg xmlns='http://www.w3.org/2000/svg'/>"
    w, h, left, right, top, bottom = 900, 360, 60, 20, 30, 40
    total = max(results["minutes"] * 60, rows[-1]["t"])
    values = [mib(r["programs"][n]["pss"]) for r in rows for n in ("quinar", "floor")]
    high = max(values) * 1.1 or 1

    def x(t):
        return left + (w - left - right) * t / total

    def y(v):
        return h - bottom - (h - top - bottom) * v / high

    parts = [f"<svg xmlns='http://www.w3.org/2000/svg' width='{w}' height='{h}' font-family='sans-serif' "
             f"font-size='11'>", f"<rect width='{w}' height='{h}' fill='white'/>",
             f"<line x1='{left}' y1='{h - bottom}' x2='{w - right}' y2='{h - bottom}' stroke='black'/>",
             f"<line x1='{left}' y1='{top}' x2='{left}' y2='{h - bottom}' stroke='black'/>"]
    step = 100 if high > 400 else 50
    for v in range(0, int(high) + 1, step):
        parts.append(f"<text x='{left - 6}' y='{y(v) + 4:.0f}' text-anchor='end'>{v}</text>"
                     f"<line x1='{left}' y1='{y(v):.0f}' x2='{w - right}' y2='{y(v):.0f}' stroke='#eee'/>")
    for minute in range(0, int(total / 60) + 1, 5):
        parts.append(f"<text x='{x(minute * 60):.0f}' y='{h - bottom + 16}' text-anchor='middle'>{minute}</text>")
    parts.append(f"<text x='{w / 2}' y='{h - 6}' text-anchor='middle'>minutes</text>"
                 f"<text x='12' y='{top - 10}'>PSS of each tree, MiB</text>")
    for k, f in enumerate(results["faults"]):
        parts.append(f"<line x1='{x(f['at']):.0f}' y1='{top}' x2='{x(f['at']):.0f}' y2='{h - bottom}' "
                     f"stroke='#999' stroke-dasharray='3,3'/>"
                     f"<text x='{x(f['at']) + 2:.0f}' y='{top + 10 + 11 * (k % 2)}' fill='#555' "
                     f"font-size='9'>{f['kind']}</text>")
    for name, colour in (("quinar", "#1f77b4"), ("floor", "#d62728")):
        points = " ".join(f"{x(r['t']):.1f},{y(mib(r['programs'][name]['pss'])):.1f}" for r in rows)
        parts.append(f"<polyline fill='none' stroke='{colour}' stroke-width='2' points='{points}'/>")
        last = rows[-1]
        parts.append(f"<text x='{x(last['t']) - 4:.0f}' y='{y(mib(last['programs'][name]['pss'])) - 6:.0f}' "
                     f"text-anchor='end' fill='{colour}'>{'Quinar' if name == 'quinar' else 'floor'}</text>")
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def back_text(f, who):
    if who not in f["whom"]:
        return "-"
    b = f["back"].get(who, {})
    if b.get("seconds") is None:
        return "**not back**"
    return f"{b['seconds']:.1f} s" + (" (reloaded)" if b.get("reloaded") else "")


def detail_text(f):
    d = f.get("detail") or {}
    k = f["kind"]
    if k == "network":
        return f"{d.get('away_s', 0):.0f} s away; titles meanwhile {d.get('titles_while_away')}"
    if k == "sleep":
        return f"{d.get('stopped')} processes stopped for {d.get('asleep_s', 0):.0f} s"
    if k == "web":
        return f"SIGKILL to the largest of {d.get('web_processes')} web processes"
    if k == "hidden":
        return f"{d.get('how')} for {d.get('hidden_s', 0):.0f} s; told hidden {d.get('told_hidden')}"
    if k == "launch":
        return (f"second launch exit {d.get('second_exit')} in {d.get('second_s', 0):.2f} s; page widths at "
                f"100 %, 2 in, 2 out, Ctrl+0: {d.get('zoom_widths')}; download {d.get('download')}; {d.get('find')}")
    if k == "helpers":
        return f"SIGKILL to {d.get('network_processes')} network process(es)"
    if k == "bus proxy":
        return f"SIGKILL to {d.get('proxies')} bus proxy process(es)"
    return "connections cut, servers started again"


def verdict(ok):
    return "met" if ok else "**missed**"


def section(results, svg_name):
    ref = reference_minute(results)
    rows = full_minutes(results)
    first, last = at_minute(results, ref), rows[-1] if rows else None
    out = [HEADINGS[results["session"]], "",
           f"{results['date']}, {results['minutes']:g} minutes, {results['machine']}; load average "
           f"{results['load'][0]:.2f} before, {results['load'][1]:.2f} after"
           + (f"; both programs kept open {results['linger']:g} s after the last reading, for a run beside this one"
              if results.get("linger") else "") + ".", "",
           f"![PSS per minute, faults marked]({svg_name})", ""]
    closing = results["closing"]

    # Targets.
    out += ["| target | Quinar | floor | |", "|---|---|---|---|"]
    back = {}
    for who in ("quinar", "floor"):
        times = [f["back"][who]["seconds"] for f in results["faults"] if who in f["whom"]]
        ok = [t for t in times if t is not None and t <= results["targets"]["back_s"]]
        worst = max((t for t in times if t is not None), default=None)
        back[who] = (len(ok), len(times), worst)
    out.append("| faults recovered, drawing within 10 s of the cause's end | "
               + " | ".join(f"{back[w][0]} of {back[w][1]} (worst {back[w][2]:.1f} s)" if back[w][2] is not None
                            else f"{back[w][0]} of {back[w][1]}" for w in ("quinar", "floor"))
               + f" | {verdict(back['quinar'][0] == back['quinar'][1])} |")
    titles = {w: [f["back"][w].get("page_title") for f in results["faults"] if w in f["back"]] for w in ("quinar", "floor")}
    out.append("| the site on screen after every fault (page drawing, its title) | "
               + " | ".join(f"{sum(1 for t in titles[w] if t == SITE_TITLE)} of {len(titles[w])}"
                            for w in ("quinar", "floor"))
               + f" | {verdict(all(t == SITE_TITLE for t in titles['quinar']))} |")
    closed = {w: closing[w] for w in ("quinar", "floor")}
    out.append("| closed: exit status; processes left after 10 s; zombies at the end | "
               + " | ".join(f"{c['exit']}; {c['left'] or 'none'}; {c['zombies'] or 'none'}" for c in closed.values())
               + f" | {verdict(closed['quinar']['exit'] == 0 and not closed['quinar']['left'] and not closed['quinar']['zombies'])} |")
    born = {w: closed[w]["born"] for w in closed}
    out.append("| the site's storage kept (its first value at the end) | "
               + " | ".join("kept" if b[0] and b[0] == b[1] else f"**{b}**" for b in born.values())
               + f" | {verdict(born['quinar'][0] and born['quinar'][0] == born['quinar'][1])} |")
    ws = closing.get("window_state", {})
    main = (ws.get("file") or {}).get("main", {}) if isinstance(ws.get("file"), dict) else {}
    kept = main.get("width") == (ws.get("size") or [None])[0] and main.get("height") == (ws.get("size") or [None, None])[1]
    out.append(f"| window state file: the window's last size | {main.get('width')}x{main.get('height')} "
               f"(window {ws.get('size')}) | - | {verdict(kept) if results['session'] == 'x11' else 'noted'} |")
    if first and last:
        growth = {w: last["programs"][w]["pss"] / first["programs"][w]["pss"] for w in ("quinar", "floor")}
        out.append(f"| PSS at the end / at minute {ref} (≤ {PSS_LIMIT}x, and ≤ the floor's) | "
                   + " | ".join(f"{mib(first['programs'][w]['pss']):.0f} → {mib(last['programs'][w]['pss']):.0f} MiB "
                                f"({growth[w]:.3f}x)" for w in ("quinar", "floor"))
                   + f" | {verdict(growth['quinar'] <= PSS_LIMIT and growth['quinar'] <= max(growth['floor'], 1.0))} |")
        if "anon" in first["programs"]["quinar"]:
            out.append(f"| its anonymous part, which other programs on the machine leave alone | "
                       + " | ".join(f"{mib(first['programs'][w]['anon']):.0f} → {mib(last['programs'][w]['anon']):.0f} "
                                    f"MiB ({last['programs'][w]['anon'] / first['programs'][w]['anon']:.3f}x)"
                                    for w in ("quinar", "floor")) + " | noted |")
        # The page's own memory grows until it is loaded again (a fault that
        # ends its web process): the stretch from minute 10 to the last
        # minute before Quinar's page was loaded again, as a rate.
        reloads = sorted(f["at"] for f in results["faults"] if f["back"].get("quinar", {}).get("reloaded"))
        until = next((t for t in reloads if t > first["t"]), float("inf"))
        upto = [r for r in rows if first["t"] <= r["t"] < until][-1]
        if upto is not first:
            hours = (upto["t"] - first["t"]) / 3600
            key = "anon" if "anon" in first["programs"]["quinar"] else "pss"
            out.append(f"| {'anonymous PSS' if key == 'anon' else 'PSS'}, minute {ref} → minute {upto['minute']} "
                       "(the last before Quinar's page was loaded again), MiB an hour | "
                       + " | ".join(f"{mib(first['programs'][w][key]):.0f} → {mib(upto['programs'][w][key]):.0f} "
                                    f"({(mib(upto['programs'][w][key]) - mib(first['programs'][w][key])) / hours:+.0f})"
                                    for w in ("quinar", "floor")) + " | noted |")
        for key, what in (("fds", "descriptors"), ("threads", "threads"), ("procs", "processes")):
            cells = []
            for who in ("quinar", "floor"):
                a, b = first["programs"][who][key], last["programs"][who][key]
                m = marks(results, who)
                clean = [r["programs"][who][key] for r in rows if r["minute"] >= ref and not m[r["minute"]]]
                cells.append(f"{a} → {b}" + (f" (clean minutes {min(clean)}-{max(clean)})" if clean else ""))
            a, b = first["programs"]["quinar"][key], last["programs"]["quinar"][key]
            out.append(f"| {what} of the tree, minute {ref} → end (flat: within {SLACK[key]}) | {cells[0]} | "
                       f"{cells[1]} | {verdict(b - a <= SLACK[key])} |")
    zombies = {w: max((r["programs"][w]["zombies"] for r in rows), default=0) for w in ("quinar", "floor")}
    out.append(f"| unreaped children, most at any minute | {zombies['quinar']} | {zombies['floor']} | "
               f"{verdict(zombies['quinar'] == 0)} |")
    ratio = {w: ticks_ratio(results, w) for w in ("quinar", "floor")}
    out.append(f"| ticks drawn per tick sent, minutes without a fault (≥ {TICKS_LIMIT}) | "
               + " | ".join(f"{r:.3f} over {n} min" if r is not None else "-" for r, n in ratio.values())
               + f" | {verdict(ratio['quinar'][0] is not None and ratio['quinar'][0] >= TICKS_LIMIT)} |")
    cpu = {w: cpu_by_mark(results, w) for w in ("quinar", "floor")}
    out.append("| CPU, % of one core, median minute: visible / hidden | "
               + " | ".join(f"{c.get('visible', 0):.1f} / {c['hidden']:.2f}" if "hidden" in c
                            else f"{c.get('visible', 0):.1f} / -" for c in cpu.values()) + " | |")
    out.append("")

    # The faults.
    out += ["| min | fault | Quinar back | floor back | what happened |", "|---|---|---|---|---|"]
    for f in results["faults"]:
        out.append(f"| {f['at'] / 60:.1f} | {f['kind']} | {back_text(f, 'quinar')} | {back_text(f, 'floor')} | "
                   f"{detail_text(f)} |")
    out.append("")

    # Minute by minute.
    mq, mf = marks(results, "quinar"), marks(results, "floor")
    out += ["<details><summary>Minute by minute</summary>", "",
            "| min | mark (Quinar / floor) | Quinar PSS MiB (anonymous) | fds | threads | procs | CPU % | drawn/sent | "
            "floor PSS MiB (anonymous) | CPU % | drawn/sent | compositor CPU % |",
            "|---|---|---|---|---|---|---|---|---|---|---|---|"]

    def ticks(t):
        return f"{t['drawn']}/{t['sent']}" if t else "-"

    def memory(x):
        return f"{mib(x['pss']):.0f}" + (f" ({mib(x['anon']):.0f})" if "anon" in x else "")

    for r in rows:
        q, f = r["programs"]["quinar"], r["programs"]["floor"]
        out.append(f"| {r['minute']} | {mq[r['minute']] or '-'} / {mf[r['minute']] or '-'} | {memory(q)} | "
                   f"{q['fds']} | {q['threads']} | {q['procs']} | {q['cpu']:.1f} | {ticks(q['ticks'])} | "
                   f"{memory(f)} | {f['cpu']:.1f} | {ticks(f['ticks'])} | {r['compositor_cpu']:.1f} |")
    out += ["", "</details>", ""]
    return "\n".join(out)


def write(path, results):
    """Puts the session's section in the report at `path` (the other
    session's is kept) and its plot beside it."""
    svg_name = f"day-{results['session']}.svg"
    with open(os.path.join(os.path.dirname(path), svg_name), "w") as f:
        f.write(plot(results))
    try:
        text = open(path).read()
    except OSError:
        text = f"{TITLE}\n\n{INTRO}"
    text = replace_section(text, HEADINGS[results["session"]], section(results, svg_name))
    with open(path, "w") as f:
        f.write(text)
