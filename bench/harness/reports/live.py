"""bench/live's report: its table of rows on X11 and its own section for
Wayland in bench/live.md, the profiles, and the headline tables in the live
charts' section of bench/results.md, from a run's raw JSON
(build-bench/bench/live.json, live-wayland.json)."""

import datetime
import os

from harness import BENCH, chart_site
from harness.markdown import kept_section, replace_section
from harness.pictures import DIFFERENT
from harness.profiles import KNOWN
from harness.programs import Row
from harness.release import machine
from harness.stats import median, spread

WIDTH, HEIGHT = 1280, 800  # every program's window (its content)
HIDE_SETTLE = 2.0  # seconds after hiding before a reading


def reference_of(rows):
    """The row of the targets: the floor with the engine's defaults."""
    return next((r for r in rows if r.name in ("floor-defaults", "floor") and not r.env), rows[0])


def rows_of(results):
    return [Row(**r) for r in results["rows"]]


def from_raw(rounds):
    """The rounds as a run has them in memory: JSON keeps the process
    counts' (kind, count) pairs as lists."""
    for rd in rounds:
        for x in rd.values():
            x["procs"] = [tuple(p) for p in x.get("procs", [])]
    return rounds


def write_x11(rows, rounds, profiles, opts, load, elapsed, out_path, date=None):
    """The X11 rows' bench/live.md (its Wayland section kept); returns its lines
    and the headline part of them for bench/results.md."""
    date = date or run_date()
    ref = reference_of(rows)
    per = {r.name: [rd[r.name] for rd in rounds if r.name in rd] for r in rows}

    def cpu(name, phase, key="total"):
        return [x[phase]["cpu"].get(key, 0.0) for x in per[name]]

    def ratio(a, b, phase="visible"):
        return [ra[a][phase]["cpu"]["total"] / ra[b][phase]["cpu"]["total"]
                for ra in rounds if a in ra and b in ra and ra[b][phase]["cpu"]["total"] > 0]

    def drawn(name, key="drawn"):
        return [x["visible"][key] / x["visible"]["sent"] for x in per[name] if x["visible"]["sent"]]

    names = [r.name for r in rows]
    lines = [
        "# Live charts: CPU, against the floor and Chromium",
        "",
        *run_lines(date, load, opts, elapsed),
        "",
        "The site's chart page (bench/harness/chart_site.py: lightweight-charts from the npm registry, "
        f"{chart_site.FEED_CANDLES} candles, a feed pushing a price every {chart_site.FEED_INTERVAL * 1000:.0f} ms "
        f"and a new candle every {chart_site.FEED_INTERVAL * chart_site.TICKS_PER_CANDLE:.0f} s) in a "
        f"{WIDTH}x{HEIGHT} window on Xvfb + openbox, no GPU (Mesa's llvmpipe). CPU is % of one core of each "
        f"program's whole process tree over {opts.seconds:.0f} s: visible, minimised, and with the window on a "
        "workspace that is not shown; median (min–max) over the rounds. *Drawn* is the page's count of ticks whose "
        "animation frame ran, per tick the feed sent while visible; *late* the share of those whose frame ran after "
        "the next tick had come. *WebGL*: whether a page gets a WebGL context "
        "(`document.createElement(\"canvas\").getContext(\"webgl\")`), and whether a WebGL canvas cleared to a colour "
        "then shows in that colour on a screenshot of the window. The screenshot is of the chart put back to its first data, compared with the "
        f"floor's of the same round: % of pixels with a channel off by more than {DIFFERENT}. The X server's CPU "
        "(Xvfb, outside every tree) is shown apart.",
        "",
        "| Row | Visible CPU % | UI / web / other % | X server % | Minimised % | Other workspace % | Drawn per tick "
        "| Late | Screenshot vs floor | WebGL |",
        "|---|---|---|---|---|---|---|---|---|---|",
    ]
    for r in rows:
        xs = per[r.name]
        if not xs:
            continue
        parts = " / ".join(f"{median(cpu(r.name, 'visible', k)) or 0:.1f}" for k in ("ui", "web"))
        other = median([sum(v for k, v in x["visible"]["cpu"].items() if k in ("network", "gpu", "other"))
                        for x in xs])
        diffs = [x.get("diff", {}).get("differing") for x in xs]
        gl = sorted({(x["webgl"]["ok"], x["webgl"].get("shown"), x["webgl"]["renderer"]) for x in xs if "webgl" in x},
                    key=str)
        gl_text = "; ".join(("**no context**" if not ok else "context, drawn on screen" if shown
                             else "context, **not on screen**") + (f" ({ren})" if ren else "") for ok, shown, ren in gl)
        lines.append(
            f"| **{r.name}**: {r.describe()} | {spread(cpu(r.name, 'visible'))} | {parts} / {other:.1f} | "
            f"{spread([x['visible']['cpu'].get('x-server') for x in xs])} | {spread(cpu(r.name, 'minimised'), 2)} | "
            f"{spread(cpu(r.name, 'workspace'), 2)} | {spread(drawn(r.name), 3)} | {spread(drawn(r.name, 'late'), 3)} | "
            f"{'reference' if r.name == ref.name else spread(diffs, 2, ' %')} | {gl_text} |")
    lines += ["", "Ratios of visible CPU, taken within each round, median (min–max):", ""]
    lines += ["| Ratio | Value | Target | |", "|---|---|---|---|"]

    def ratio_row(a, b, target=None, limit=None):
        if a not in names or b not in names or a == b:
            return
        values = ratio(a, b)
        m = median(values)
        met = "" if limit is None or m is None else ("met" if m <= limit else "**missed**")
        lines.append(f"| {a} / {b} | {spread(values, 3, '×')} | {target or ''} | {met} |")

    ratio_row("quinar", ref.name, "≤ 0.5×", 0.5)
    ratio_row("quinar", "chromium", "≤ 2×", 2.0)
    if ref.name != "floor":
        ratio_row("quinar", "floor")
    ratio_row("floor", "chromium")
    for r in rows:
        if r.name not in ("quinar", "floor", "floor-defaults", "chromium"):
            webkit = r.program != "chromium"
            ratio_row(r.name, ref.name, "≤ 0.5×" if webkit else None, 0.5 if webkit else None)
            if "chromium" in names:
                ratio_row(r.name, "chromium", "≤ 2×", 2.0)
    lines.append("")
    ticks = [x["visible"]["drawn"] / x["visible"]["sent"] / y["visible"]["drawn"] * y["visible"]["sent"]
             for rd in rounds for x, y in [(rd.get("quinar"), rd.get(ref.name))] if x and y and y["visible"]["drawn"]]
    if ticks:
        lines.append(f"Ticks drawn, Quinar / the floor (defaults), within each round: {spread(ticks, 3, '×')} "
                     "(target ≥ 0.98×).")
    minimised = [(x["minimised"]["hidden"], x["workspace"]["hidden"]) for xs in per.values() for x in xs]
    lines.append(f"The page saw itself hidden (document.hidden) when minimised in "
                 f"{sum(1 for m, _ in minimised if m)} of {len(minimised)} readings, on the other workspace in "
                 f"{sum(1 for _, w in minimised if w)} of {len(minimised)}.")
    procs = {r.name: sorted({tuple(x["procs"]) for x in per[r.name]}) for r in rows if per[r.name]}
    lines.append("Processes in each tree: " + "; ".join(
        f"{name} " + ", ".join(" ".join(f"{n} {k}" for k, n in p) for p in ps) for name, ps in procs.items()) + ".")
    lines.append("")
    headline = list(lines)
    if profiles:
        lines += profile_lines(profiles, date)
    lines += ["Run again with `bench/live` (see its header). Screenshots of the last round: "
              "`build-bench/bench/live-shots/`."]
    earlier = [] if profiles else earlier_profile(out_path, PROFILE_SECTION, "## ", date)
    lines += [""] + earlier if earlier else []
    # The other desktops' sections (--wayland, --gnome...), kept as they are.
    kept = [k for k in (kept_section(out_path, h) for h in (WAYLAND_SECTION, *shell_sections())) if k]
    with open(out_path, "w") as f:
        f.write("\n".join(lines) + "\n" + "".join("\n" + k for k in kept))
    return lines, headline


PROFILE_SECTION = "## Where the CPU goes"  # in bench/live.md; on Wayland a level lower
WAYLAND_PROFILE_SECTION = "### Where the CPU goes on Wayland"


def run_lines(date, load, opts, elapsed):
    """The machine and the run, as each section's header says them."""
    return [
        f"Machine: {machine()}.  ",
        f"Date: {date}; load average at the start {load[0]:.2f}, at the end {load[1]:.2f}. "
        f"{opts.rounds} interleaved rounds"
        f"{' after a warm-up round' if opts.warm_up else ' (no warm-up round)'}; {elapsed / 60:.1f} min in all.",
    ]


def run_date():
    return datetime.datetime.now().astimezone().strftime('%Y-%m-%d %H:%M %Z')


def earlier_profile(path, heading, level, date):
    """The profile section of an earlier run in the file at `path`, said to be
    that run's: a run without --profile keeps the last profile rather than
    dropping it."""
    kept = kept_section(path, heading, level)
    if not kept:
        return []
    # Without its own run's closing line, which the run writing the file puts above it.
    lines = [l for l in kept.rstrip("\n").split("\n") if not l.startswith("Run again with `bench/live")]
    while lines[-1] == "":
        lines.pop()
    note = f"the run of {date} above was not profiled."
    for i, line in enumerate(lines):
        if line.startswith("Profiled in "):
            lines[i] = line.split("; the run of ")[0].rstrip(".") + "; " + note
            break
    else:
        lines[1:1] = ["", "Profiled in an earlier run; " + note]
    return lines


def profile_lines(profiles, date):
    lines = [PROFILE_SECTION, "", f"Profiled in the run of {date}.", "",
             "`perf record -g -e cpu-clock` (software clock; this machine has no hardware counters) of each "
             "process while the chart is visible: each process's share of all the samples, then its own samples' "
             "shares by thread, by library and by symbol (self time). Debian ships WebKit without its symbol table: "
             "its functions show as addresses in the library; `[JIT]` and `perf-PID.map` are code generated at run time (llvmpipe's "
             "shaders, JavaScriptCore's JIT).", ""]
    for name, res in profiles.items():
        if "error" in res:
            lines += [f"### {name}", "", f"Not recorded: {res['error']}", ""]
            continue
        for title, part in ((name, res), (f"{name}, minimised", res.get("minimised"))):
            if not part:
                continue
            lines += [f"### {title}", "", f"Ticks drawn while recorded: {part.get('drawn')} of {part.get('received')} "
                      "received.", ""]
            for kind in ("ui", "web", "gpu", "network", "compositor"):
                for p in part.get(kind, []):
                    lines.append(f"**{'sway' if kind == 'compositor' else kind + ' process'}**, {p['share']:.0f} % of the samples ({p['samples']}). By thread: "
                                 + ", ".join(f"{name_} {share:.0f} %" for share, name_ in p["threads"])
                                 + ". By library: " + ", ".join(f"{name_} {share:.0f} %" for share, name_ in p["dso"])
                                 + ".")
                    lines.append("")
                    lines += ["| Self % | Library, symbol |", "|---|---|"]
                    lines += [f"| {share:.1f} | {sym.replace('|', '/')}"
                              + (f" — {KNOWN[sym]}" if sym in KNOWN else "") + " |" for share, sym in p["sym"]]
                    lines.append("")
    return lines


WAYLAND_SECTION = "## On Wayland (sway)"  # in bench/live.md
WAYLAND_RESULTS = "### On Wayland (sway)"  # in the live charts' section of bench/results.md


def write_wayland(rows, rounds, profiles, opts, load, elapsed, out_path, date=None):
    """The Wayland rows' section of bench/live.md (put in place of its last
    version) and the short table for bench/results.md."""
    date = date or run_date()
    ref = reference_of(rows)
    per = {r.name: [rd[r.name] for rd in rounds if r.name in rd] for r in rows}
    names = [r.name for r in rows]

    def cpu(name, phase, key="total"):
        return [x[phase]["cpu"].get(key, 0.0) for x in per[name]]

    def ratio(a, b, phase="visible"):
        return [ra[a][phase]["cpu"]["total"] / ra[b][phase]["cpu"]["total"]
                for ra in rounds if a in ra and b in ra and ra[b][phase]["cpu"]["total"] > 0]

    def drawn(name, phase="visible"):
        return [x[phase]["drawn"] / x[phase]["sent"] for x in per[name] if x[phase]["sent"]]

    def back(name, key="ms"):
        return [x["back"][key] for x in per[name] if x.get("back", {}).get(key) is not None]

    def back_text(name):
        ms, after = back(name), back(name, "after_return_ms")
        never = sum(1 for x in per[name] if x.get("back", {}).get("ms") is None)
        text = f"{median(ms):.0f} / {max(ms):.0f}" if ms else "—"
        if after:
            text += f" ({median(after):.0f} / {max(after):.0f} after swaymsg's return)"
        return text + (f" ({never} of {len(per[name])}: never stopped drawing)" if never else "")

    def told(name):
        xs = per[name]
        hidden = sum(1 for x in xs if x["workspace"].get("hidden"))
        return f"{hidden} of {len(xs)}"

    lines = [
        WAYLAND_SECTION,
        "",
        *run_lines(date, load, opts, elapsed),
        "",
        "The same page and feed in a Wayland session: sway (Debian 12's), headless (`WLR_BACKENDS=headless`), "
        f"drawing in software (`WLR_RENDERER=pixman`), one {WIDTH}x{HEIGHT} output, the window alone on the shown "
        "workspace without sway's border; every program on Wayland, no X display. CPU is % of one core of each "
        f"program's whole process tree over {opts.seconds:.0f} s, visible and then *parked*: the window moved to a "
        "workspace that is not shown (`swaymsg [con_id=N] move container to workspace 2`, then "
        f"{HIDE_SETTLE:.0f} s to settle). sway's own CPU over the same spans is shown apart. Minimised: not offered "
        "by sway (it has no minimising). *Drawn* is the page's count of ticks whose animation frame ran, per tick the "
        "feed sent. *Back on screen* is the time from `swaymsg workspace 2` being issued to the arrival at the "
        "feed's server of the page's report from its first animation frame once visible (after `visibilitychange`, or "
        "its first frame after more than a second without one, whichever comes first); it includes swaymsg's start "
        "and the report's trip to the server (a new https connection on the loopback), so it is an upper bound. The "
        "same from swaymsg's return is in brackets: sway shows the workspace before swaymsg has ended, so it can "
        "be below zero. *Told hidden*: readings in which the page "
        "had `document.hidden` true while parked. Median (min–max) over the rounds.",
        "",
        "| Row | Visible CPU % | UI / web / other % | sway % (visible) | Parked % | sway % (parked) | Drawn per tick, "
        "visible | Drawn per tick, parked | Back on screen, median / worst ms after swaymsg issued | Told hidden "
        "| WebGL |",
        "|---|---|---|---|---|---|---|---|---|---|---|",
    ]
    for r in rows:
        xs = per[r.name]
        if not xs:
            continue
        parts = " / ".join(f"{median(cpu(r.name, 'visible', k)) or 0:.1f}" for k in ("ui", "web"))
        other = median([sum(v for k, v in x["visible"]["cpu"].items() if k in ("network", "gpu", "other"))
                        for x in xs])
        gl = sorted({(x["webgl"]["ok"], x["webgl"]["renderer"]) for x in xs if "webgl" in x}, key=str)
        gl_text = "; ".join(("context" if ok else "**no context**") + (f" ({ren})" if ren else "") for ok, ren in gl)
        lines.append(
            f"| **{r.name}**: {r.describe(wayland=True)} | {spread(cpu(r.name, 'visible'))} | {parts} / {other:.1f} | "
            f"{spread(cpu(r.name, 'visible', 'compositor'))} | {spread(cpu(r.name, 'workspace'), 2)} | "
            f"{spread(cpu(r.name, 'workspace', 'compositor'), 2)} | {spread(drawn(r.name), 3)} | "
            f"{spread(drawn(r.name, 'workspace'), 3)} | {back_text(r.name)} | {told(r.name)} | {gl_text} |")
    table_end = len(lines)
    lines += ["", "Targets (ratios taken within each round, then their median (min–max) over the rounds):", "",
              "| | Value | Target | |", "|---|---|---|---|"]

    def target(what, values, text, limit, fmt, above=False):
        m = median(values)
        met = "" if not text else "—" if m is None else ("met" if (m >= limit if above else m <= limit) else "**missed**")
        shown = "—" if m is None else f"{fmt(m)} ({fmt(min(v for v in values if v is not None))}–" \
                                      f"{fmt(max(v for v in values if v is not None))})"
        lines.append(f"| {what} | {shown} | {text} | {met} |")

    if "quinar" in names:
        target("Quinar parked, % of a core", cpu("quinar", "workspace"), "≤ 2 %", 2.0, lambda v: f"{v:.2f} %")
        if "chromium" in names:
            target("Quinar parked / Chromium parked", ratio("quinar", "chromium", "workspace"), "≤ 1.5×", 1.5,
                   lambda v: f"{v:.2f}×")
        ms = back("quinar")
        if ms:
            lines.append(f"| Quinar back on screen, after `swaymsg workspace 2` issued | median {median(ms):.0f} ms, worst "
                         f"{max(ms):.0f} ms | ≤ 100 ms | {'met' if max(ms) <= 100 else '**missed**'} |")
        if ref.name != "quinar":
            target(f"Quinar visible / {ref.name} visible", ratio("quinar", ref.name), "≤ 0.65×", 0.65,
                   lambda v: f"{v:.3f}×")
            ticks = [x["visible"]["drawn"] / x["visible"]["sent"] / y["visible"]["drawn"] * y["visible"]["sent"]
                     for rd in rounds for x, y in [(rd.get("quinar"), rd.get(ref.name))]
                     if x and y and y["visible"]["drawn"] and x["visible"]["sent"]]
            target(f"Ticks drawn visible, Quinar / {ref.name}", ticks, "≥ 0.98×", 0.98, lambda v: f"{v:.3f}×",
                   above=True)
        if "chromium" in names:
            target("Quinar visible / Chromium visible", ratio("quinar", "chromium"), "", None,
                   lambda v: f"{v:.3f}×")
    if "chromium" in names and ref.name in names:
        target(f"{ref.name} visible / Chromium visible", ratio(ref.name, "chromium"), "", None,
               lambda v: f"{v:.3f}×")
    lines.append("")
    targets_end = len(lines)
    told_lines = "; ".join(f"{name} " + ", ".join(
        "→".join(x.get("told") or ["(never)"]) for x in per[name]) for name in names if per[name])
    lines.append("What each page was told of its visibility, launch to close, each round: " + told_lines + ".")
    sizes = {r.name: sorted({tuple(x["size"]) for x in per[r.name] if "size" in x}) for r in rows if per[r.name]}
    lines.append("Window content as sway has it: " + "; ".join(
        f"{n} " + ", ".join(f"{w}x{h}" for w, h in v) for n, v in sizes.items()) + ".")
    procs = {r.name: sorted({tuple(x["procs"]) for x in per[r.name]}) for r in rows if per[r.name]}
    lines.append("Processes in each tree: " + "; ".join(
        f"{name} " + ", ".join(" ".join(f"{n} {k}" for k, n in p) for p in ps) for name, ps in procs.items()) + ".")
    lines.append("")
    short = lines[2:table_end] + lines[table_end + 2:targets_end]  # the table, then the targets' table
    if profiles:
        lines += [l.replace(PROFILE_SECTION, WAYLAND_PROFILE_SECTION).replace("### ", "#### ", 1)
                  if l.startswith("### ") else l.replace(PROFILE_SECTION, WAYLAND_PROFILE_SECTION)
                  for l in profile_lines(profiles, date)]
    lines += ["Run again with `bench/live --wayland`; the raw numbers: `build-bench/bench/live-wayland.json`.", ""]
    if not profiles:
        lines += earlier_profile(out_path, WAYLAND_PROFILE_SECTION, "### ", date)
    text = open(out_path).read() if os.path.exists(out_path) else "# Live charts: CPU, against the floor and Chromium\n"
    with open(out_path, "w") as f:
        f.write(replace_section(text, WAYLAND_SECTION, "\n".join(lines)))
    return lines, short


# The desktops driven through their compositor's scripts, each with a
# section of its own in bench/live.md (## On ...) and in bench/results.md (### On ...).
SHELLS = {"gnome": ("GNOME Shell, Wayland", "gnome-shell", "GNOME Shell 43 headless (`gnome-shell --headless --wayland "
                    "--virtual-monitor 1920x1080`), every program on Wayland"),
          "gnome-x11": ("GNOME Shell on Xorg", "gnome-shell", "GNOME Shell 43 as the window manager and compositor "
                        "of Xvfb (`gnome-shell --x11 --replace`), every program on X11; Xvfb's CPU is apart too"),
          "kwin": ("KWin, Wayland", "kwin_wayland", "KWin 5.27 with its virtual output (`kwin_wayland --virtual "
                   "--width 1920 --height 1080`), no plasmashell, every program on Wayland")}


def shell_sections():
    return [f"## On {title}" for title, _, _ in SHELLS.values()]


def anchor(heading):
    """GitHub's anchor of a heading."""
    text = heading.lstrip("# ").lower()
    return "".join(c if c.isalnum() or c in "-_" else "-" if c == " " else "" for c in text)


def write_shell(name, rows, rounds, profiles, opts, load, elapsed, out_path, date=None):
    """A desktop's rows (--gnome, --gnome-x11, --kwin): its section of
    bench/live.md, put in place of its last version, and the short table for
    bench/results.md."""
    title, compositor, how = SHELLS[name]
    date = date or run_date()
    ref = reference_of(rows)
    per = {r.name: [rd[r.name] for rd in rounds if r.name in rd] for r in rows}
    names = [r.name for r in rows]
    phases = (("visible", "visible"), ("minimised", "minimised"), ("workspace", "other workspace"))

    def cpu(name, phase, key="total"):
        return [x[phase]["cpu"].get(key, 0.0) for x in per[name]]

    def ratio(a, b, phase="visible"):
        return [ra[a][phase]["cpu"]["total"] / ra[b][phase]["cpu"]["total"]
                for ra in rounds if a in ra and b in ra and ra[b][phase]["cpu"]["total"] > 0]

    def drawn(name, phase):
        return [x[phase]["drawn"] / x[phase]["sent"] for x in per[name] if x[phase]["sent"]]

    def back(name, key="back"):
        return [x[key]["ms"] for x in per[name] if x.get(key, {}).get("ms") is not None]

    def back_text(name, key):
        ms = back(name, key)
        never = sum(1 for x in per[name] if x.get(key, {}).get("ms") is None)
        text = f"{median(ms):.0f} / {max(ms):.0f}" if ms else "—"
        return text + (f" ({never} of {len(per[name])}: never stopped drawing)" if never else "")

    def told(name, phase):
        return f"{sum(1 for x in per[name] if x[phase].get('hidden'))} of {len(per[name])}"

    x_server = name == "gnome-x11"
    lines = [
        f"## On {title}",
        "",
        *run_lines(date, load, opts, elapsed),
        "",
        f"The same page and feed on {how}: the end-to-end tests' world, drawing in software. Each window's frame is "
        f"put at {WIDTH}x{HEIGHT} at the top left of the 1920x1080 screen, focused. CPU is % of one core of each "
        f"program's whole process tree over {opts.seconds:.0f} s: visible, *minimised* (by the compositor, then "
        f"{HIDE_SETTLE:.0f} s to settle), then restored, and on *another workspace* (the window moved to one that "
        f"is not shown). {compositor}'s own CPU over the same spans is shown apart"
        + (" (and Xvfb's)" if x_server else "") + ". *Drawn* is the page's count of ticks whose animation frame "
        "ran, per tick the feed sent. *Back on screen* is the time from asking the compositor to restore the window "
        "(or to show its workspace) to the arrival at the feed's server of the page's report from its first "
        "animation frame once visible; it includes the script's trip to the compositor and the report's to the "
        "server, so it is an upper bound. *Told hidden*: readings in which the page had `document.hidden` true. "
        "Median (min–max) over the rounds.",
        "",
        f"| Row | Visible CPU % | UI / web / other % | {compositor} % (visible) | "
        + ("Xvfb % (visible) | " if x_server else "")
        + f"Minimised % | {compositor} % (minimised) | Other workspace % | {compositor} % (other workspace) | "
        "Drawn per tick, visible / minimised / other workspace | Back on screen, median / worst ms: restored / "
        "workspace shown | Told hidden: minimised / other workspace | WebGL |",
        "|---|---|---|---|" + ("---|" if x_server else "") + "---|---|---|---|---|---|---|---|",
    ]
    for r in rows:
        xs = per[r.name]
        if not xs:
            continue
        parts = " / ".join(f"{median(cpu(r.name, 'visible', k)) or 0:.1f}" for k in ("ui", "web"))
        other = median([sum(v for k, v in x["visible"]["cpu"].items() if k in ("network", "gpu", "other"))
                        for x in xs])
        gl = sorted({(x["webgl"]["ok"], x["webgl"]["renderer"]) for x in xs if "webgl" in x}, key=str)
        gl_text = "; ".join(("context" if ok else "**no context**") + (f" ({ren})" if ren else "") for ok, ren in gl)
        lines.append(
            f"| **{r.name}**: {r.describe(wayland=name != 'gnome-x11')} | {spread(cpu(r.name, 'visible'))} | "
            f"{parts} / {other:.1f} | {spread(cpu(r.name, 'visible', 'compositor'))} | "
            + (f"{spread(cpu(r.name, 'visible', 'x-server'))} | " if x_server else "")
            + f"{spread(cpu(r.name, 'minimised'), 2)} | {spread(cpu(r.name, 'minimised', 'compositor'), 2)} | "
            f"{spread(cpu(r.name, 'workspace'), 2)} | {spread(cpu(r.name, 'workspace', 'compositor'), 2)} | "
            + " / ".join(spread(drawn(r.name, p), 3) for p, _ in phases) + " | "
            f"{back_text(r.name, 'back_minimised')}; {back_text(r.name, 'back')} | "
            f"{told(r.name, 'minimised')} / {told(r.name, 'workspace')} | {gl_text} |")
    table_end = len(lines)
    lines += ["", "Targets (ratios taken within each round, then their median (min–max) over the rounds):", "",
              "| | Value | Target | |", "|---|---|---|---|"]

    def target(what, values, text, limit, fmt):
        m = median(values)
        met = "" if not text else "—" if m is None else ("met" if m <= limit else "**missed**")
        shown = "—" if m is None else f"{fmt(m)} ({fmt(min(values))}–{fmt(max(values))})"
        lines.append(f"| {what} | {shown} | {text} | {met} |")

    if "quinar" in names:
        for phase, what in phases[1:]:
            target(f"Quinar {what}, % of a core", cpu("quinar", phase), "≤ 2 %", 2.0, lambda v: f"{v:.2f} %")
        if ref.name != "quinar":
            target(f"Quinar visible / {ref.name} visible", ratio("quinar", ref.name), "≤ 0.3×", 0.3,
                   lambda v: f"{v:.3f}×")
        if "chromium" in names:
            target("Quinar visible / Chromium visible", ratio("quinar", "chromium"), "", None, lambda v: f"{v:.3f}×")
    if "chromium" in names and ref.name in names and ref.name != "quinar":
        target(f"{ref.name} visible / Chromium visible", ratio(ref.name, "chromium"), "", None,
               lambda v: f"{v:.3f}×")
    lines.append("")
    targets_end = len(lines)
    lines.append("What each page was told of its visibility, launch to close, each round: " + "; ".join(
        f"{n} " + ", ".join("→".join(x.get("told") or ["(never)"]) for x in per[n]) for n in names if per[n]) + ".")
    sizes = {r.name: sorted({tuple(x["size"]) for x in per[r.name] if "size" in x}) for r in rows if per[r.name]}
    lines.append("Window frame as the compositor has it: " + "; ".join(
        f"{n} " + ", ".join(f"{w}x{h}" for w, h in v) for n, v in sizes.items()) + ".")
    procs = {r.name: sorted({tuple(x["procs"]) for x in per[r.name]}) for r in rows if per[r.name]}
    lines.append("Processes in each tree: " + "; ".join(
        f"{n} " + ", ".join(" ".join(f"{c} {k}" for k, c in p) for p in ps) for n, ps in procs.items()) + ".")
    lines.append("")
    short = lines[2:table_end] + lines[table_end + 2:targets_end]
    lines += [f"Run again with `bench/live --{name}`; the raw numbers: `build-bench/bench/live-{name}.json`.", ""]
    text = open(out_path).read() if os.path.exists(out_path) else "# Live charts: CPU, against the floor and Chromium\n"
    with open(out_path, "w") as f:
        f.write(replace_section(text, f"## On {title}", "\n".join(lines)))
    return lines, short


def update_results_shell(name, short, out_path):
    """A desktop's short table as its own part of the live charts' section of
    bench/results.md."""
    title = SHELLS[name][0]
    heading = f"### On {title}"
    path = os.path.join(BENCH, "results.md")
    text = open(path).read() if os.path.exists(path) else ""
    rel = os.path.relpath(out_path, BENCH)
    body = [heading, "", f"From `bench/live --{name}` ([{rel}]({rel}#{anchor(heading)}): the method and the targets).",
            ""]
    body += [l for l in short if l.startswith("Date:")] + [""]
    body += short[next(i for i, l in enumerate(short) if l.startswith("| Row")):]
    put_in_section(text, path, heading, body)


def put_in_section(text, path, heading, body):
    """`body` in place of its last version in the live charts' section of
    the file at `path`, or at that section's end."""
    if SECTION + "\n" not in text:
        text = text.rstrip("\n") + "\n\n" + SECTION + "\n"
    if heading + "\n" in text:
        text = replace_section(text, heading, "\n".join(body) + "\n", level="### ")
    else:
        start = text.find(SECTION + "\n")
        end = text.find("\n## ", start + len(SECTION))
        end = len(text) if end < 0 else end + 1
        text = text[:end].rstrip("\n") + "\n\n" + "\n".join(body) + "\n" + ("\n" + text[end:] if end < len(text)
                                                                               else "")
    with open(path, "w") as f:
        f.write(text)


def update_results_wayland(short, out_path):
    """The Wayland rows' short table as its own part of the live charts'
    section of bench/results.md."""
    path = os.path.join(BENCH, "results.md")
    text = open(path).read() if os.path.exists(path) else ""
    rel = os.path.relpath(out_path, BENCH)
    body = [WAYLAND_RESULTS, "", f"From `bench/live --wayland` ([{rel}]({rel}#on-wayland-sway): the method and the "
            "targets): sway headless drawing in software, the window parked on a workspace not shown (sway has no "
            "minimising).", ""]
    body += [l for l in short if l.startswith("Date:")] + [""]
    body += short[next(i for i, l in enumerate(short) if l.startswith("| Row")):]
    put_in_section(text, path, WAYLAND_RESULTS, body)


SECTION = "## Live charts: CPU"


def update_results(live_lines, out_path):
    """Puts the headline table in its own section of bench/results.md, in place
    of the section's last version, leaving the others as they are."""
    path = os.path.join(BENCH, "results.md")
    text = open(path).read() if os.path.exists(path) else ""
    rel = os.path.relpath(out_path, BENCH)
    section = [SECTION, "", f"From `bench/live` ([{rel}]({rel}): the method, every row and the profiles; "
               "[live-paths.md](live-paths.md): the web view's drawing paths compared).", ""]
    section += [l for l in live_lines if l.startswith("Date:")] + [""]
    start = next(i for i, l in enumerate(live_lines) if l.startswith("| Row"))
    end = next((i for i, l in enumerate(live_lines) if l.startswith("The page saw")), len(live_lines))
    section += live_lines[start:end] + [""]
    for heading in (WAYLAND_RESULTS, *(f"#{h}" for h in shell_sections())):  # the other desktops', kept
        kept = kept_section(path, heading, level="### ")
        if kept:
            section += [kept]
    start = text.find(SECTION)
    if start >= 0:
        end = text.find("\n## ", start + len(SECTION))
        end = len(text) if end < 0 else end + 1
        text = text[:start] + "\n".join(section) + text[end:]
    else:
        text = text.rstrip("\n") + "\n\n" + "\n".join(section)
    with open(path, "w") as f:
        f.write(text)

