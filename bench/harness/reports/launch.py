"""bench/run's report: bench/results.md's start-up, memory and closing
tables (the live charts' section kept as it stands), its timeline of each
kind of launch and bench/launch.png, from a run's raw JSON
(build-bench/bench/rounds.json)."""

import datetime
import os

from harness import BENCH, plots
from harness.markdown import tail_from
from harness.release import machine
from harness.stats import fmt, ratio, summary

SETTLE = 2.0  # seconds between the site shown and the first memory reading
READINGS = 3  # memory readings, 0.5 s apart; their median counts
LIVE_SECTION = "## Live charts"  # bench/live's, in the same file


def write(results, date=None):
    """bench/results.md (bench/live's section kept) and bench/launch.png from
    a run's results."""
    path = os.path.join(BENCH, "results.md")
    live = tail_from(path, LIVE_SECTION)
    text = "\n".join(report_lines(results, date)) + "\n" + live
    with open(path, "w") as f:
        f.write(text)
    chart(results["rounds"])
    return path


def report_lines(results, date=None):
    """The start-up, memory and closing part of bench/results.md."""
    rounds, handover, libs, micro_res = results["rounds"], results["handover"], results["libs"], results["micro"]
    # Runs saved before these were kept: a second launch that exited 0 handed over.
    single_instance = results.get("single_instance", any(v is not None for v in handover["second"]))
    n_rounds, elapsed = len(rounds), results.get("elapsed", 0.0)
    Q = lambda kind, key: [r[kind].get(key) for r in rounds]  # noqa: E731
    R = lambda qk, fk, key: [ratio(r[qk].get(key), r[fk].get(key)) for r in rounds]  # noqa: E731

    rows = []  # (what, quinar, floor, ratio, target, met)

    def row(what, qk, fk, key, target="", limit=None, scale=1000, unit=" ms", digits=0):
        rat = summary(R(qk, fk, key))
        met = "—" if rat is None or limit is None else ("met" if rat[0] <= limit else "**missed**")
        rows.append((what, fmt(summary(Q(qk, key)), scale, unit, digits), fmt(summary(Q(fk, key)), scale, unit, digits),
                     fmt(rat, 1, "×", 3), target, met))

    def memory_row(what, qk, fk, key="pss", target="", limit=None):
        row(what, qk, fk, key, target, limit, 1 / 1024, " MiB", 1)

    def section(title):
        rows.append((f"**{title}**", "", "", "", "", ""))

    section("Tiny page, against the sandboxed floor (WebKit's sandbox on, as Quinar runs)")
    row("Site shown, first start (start page, check, site) vs fresh data", "q_first", "s_fresh", "title",
        "≤ 1.20×", 1.20)
    row("Site shown, later start vs reused data", "q_later", "s_reused", "title", "≤ 1.05×", 1.05)
    memory_row("Total PSS once the site is shown, first start vs fresh", "q_first", "s_fresh", "pss", "≤ 1.03×", 1.03)
    memory_row("Total PSS once the site is shown, later start vs reused", "q_later", "s_reused", "pss", "≤ 1.03×",
               1.03)
    row("Closing (close request to exit) after a first start vs fresh", "q_first", "s_fresh", "close", "≤ 1.00×", 1.0)
    row("Closing after a later start vs reused", "q_later", "s_reused", "close", "≤ 1.00×", 1.0)
    row("Window mapped, first start vs fresh", "q_first", "s_fresh", "map")
    row("Site's first frame (its box), later start vs reused", "q_later", "s_reused", "pixel")
    memory_row("Anonymous part of the PSS, later start vs reused", "q_later", "s_reused", "anon")
    memory_row("Largest process's peak RSS (VmHWM), later start vs reused", "q_later", "s_reused", "hwm")

    section("Chart page (~160 KB chart library, service worker, 100 ms think time), against the sandboxed floor")
    row("Site shown (chart drawn), first start vs fresh data", "cq_first", "cs_fresh", "title", "≤ 1.20×", 1.20)
    row("Site shown (chart drawn), later start vs reused data", "cq_later", "cs_reused", "title", "≤ 1.05×", 1.05)
    memory_row("Total PSS once the chart is shown, first start vs fresh", "cq_first", "cs_fresh", "pss", "≤ 1.03×",
               1.03)
    memory_row("Total PSS once the chart is shown, later start vs reused", "cq_later", "cs_reused", "pss", "≤ 1.03×",
               1.03)
    row("Closing after a first start vs fresh", "cq_first", "cs_fresh", "close", "≤ 1.00×", 1.0)
    row("Closing after a later start vs reused", "cq_later", "cs_reused", "close", "≤ 1.00×", 1.0)

    section("Reference: the plain floor (no sandbox), tiny page")
    row("Site shown, first start vs the plain floor, fresh data", "q_first", "f_fresh", "title")
    row("Site shown, later start vs the plain floor, reused data", "q_later", "f_reused", "title")
    memory_row("Total PSS, later start vs the plain floor, reused", "q_later", "f_reused", "pss")
    row("Closing after a later start vs the plain floor", "q_later", "f_reused", "close")
    row("The sandboxed floor vs the plain floor: site shown, reused data", "s_reused", "f_reused", "title")

    section("Other")
    second, ping = handover["second"], handover["ping"]
    rows.append(("Second launch: start to exit 0 (hands over), vs a bare `gdbus call` Ping",
                 fmt(summary(second), 1000, " ms", 1), fmt(summary(ping), 1000, " ms", 1) + " (gdbus)",
                 fmt(summary([ratio(a, b) for a, b in zip(second, ping)]), 1, "×", 3), "",
                 "—" if single_instance else "pending"))
    gtk = summary(handover["gtk"])
    rows.append(("A program that only loads GTK and calls gtk_init_check, vs the Ping", fmt(gtk, 1000, " ms", 1), "",
                 fmt(summary([ratio(g, p) for g, p in zip(handover["gtk"], ping)]), 1, "×", 2), "", "—"))
    scheme_met = "met" if micro_res["scheme_us"] < 50 else "**missed**"
    rows.append(("Local scheme answer for /index.html (Brotli decode included)", f"{micro_res['scheme_us']:.1f} µs",
                 "", "", "< 50 µs", scheme_met))
    rows.append((f"URL parser, per URL ({micro_res['urls']} WPT inputs)", f"{micro_res['url_ns']:.0f} ns", "", "", "",
                 "—"))

    now = date or results.get("date") or run_date()
    lines = [
        "# Start-up, memory and closing, against the floor",
        "",
        f"Machine: {machine()}.  ",
        f"Date: {now}. {n_rounds} interleaved rounds after one warm-up round; {elapsed / 60:.1f} min in all.",
        "",
        "`bench/floor` is the least program on this stack: a GTK 3 window with one WebKitGTK 4.1 web view that",
        "loads the site directly, with persistent website data and the title following the page's; with",
        "`--sandbox` its web process runs in WebKit's bubblewrap sandbox, as Quinar's does, and that is the",
        "reference of every target. Times are from the exec (`bench/watch`, X events): median (min–max). The",
        "site is shown when the title is the site's (the chart page sets it once the candles are drawn).",
        "Ratios are Quinar / floor taken pair by pair within a round (programs run A B A B), median (min–max).",
        f"Memory is read {SETTLE:.0f}–{SETTLE + 0.5 * (READINGS - 1):.0f} s after the title shows the site (median of "
        f"{READINGS} readings); PSS counts shared file pages by how many processes map them, machine-wide.",
        "Closing is from the close request (WM_DELETE_WINDOW) to the process's exit.",
        "",
        "| What | Quinar | Floor | Ratio | Target | |",
        "|---|---|---|---|---|---|",
    ]
    lines += [f"| {' | '.join(r)} |" for r in rows]
    lines.append("")
    counts = []
    for label, kind in (("Quinar, later start", "q_later"), ("sandboxed floor, reused", "s_reused"),
                        ("Quinar, first start on the chart page", "cq_first"),
                        ("sandboxed floor, fresh, chart page", "cs_fresh"),
                        ("Quinar, later start on the chart page", "cq_later"),
                        ("sandboxed floor, reused, chart page", "cs_reused")):
        counts.append(f"{label} {sorted({r[kind]['procs'] for r in rounds})} "
                      f"({'/'.join(map(str, sorted({r[kind]['web_procs'] for r in rounds})))} web)")
    lines.append("Processes in the tree once the site is shown (of them web processes): " + "; ".join(counts) + ".")
    def request_to_title(kind):
        gaps = [r[kind]["title"] - r[kind]["page_request"] for r in rounds
                if r[kind].get("title") is not None and r[kind].get("page_request") is not None]
        return ", ".join(f"{g * 1000:.0f}" for g in sorted(gaps))

    lines.append("From the site's receipt of the page request to the title, each round, in ms: tiny page, Quinar's "
                 f"later start {request_to_title('q_later')}; the sandboxed floor, reused data "
                 f"{request_to_title('s_reused')}; chart page, Quinar's later start {request_to_title('cq_later')}; "
                 f"the sandboxed floor {request_to_title('cs_reused')}.")
    if libs["libraries"] is not None:
        engine = ", ".join(os.path.basename(l) for l in libs["engine"]) or "none"
        lines.append(f"A second launch maps {libs['libraries']} shared objects (LD_DEBUG=files), of WebKit, "
                     f"JavaScriptCore or ICU: {engine}; it exits {libs['status']}.")
    if not single_instance:
        lines.append("The hand-over figure is pending: a second launch did not hand over to the running "
                     "instance and exit.")
    lines += ["", "![Launch times](launch.png)", ""]
    lines += timeline(rounds)
    lines += ["", "Run again with `bench/run` (see its header); `bench/trace` shows the inside of each kind of launch."]
    return lines


def run_date():
    return datetime.datetime.now().astimezone().strftime("%Y-%m-%d %H:%M %Z")


def timeline(rounds):
    """Where the time goes: the phases of each kind of launch, seen from outside."""
    phases = [("Window mapped", "map"), ("Network process started", "network_proc"),
              ("Web process started", "web_proc"), ("Site received the start page's check", "probe"),
              ("Site received the page request", "page_request"), ("Site's title shown", "title"),
              ("Site's first frame (its box)", "pixel"), ("Closing: close request to exit", "close")]
    lines = ["## Where the time goes", "",
             "Medians in ms from the exec (closing: from the close request). Helper processes' start times come "
             "from /proc (10 ms steps); the site's times are when the fake site received the request.", ""]
    for title, runs in (("Tiny page", [("Quinar, first start", "q_first"), ("Sandboxed floor, fresh", "s_fresh"),
                                       ("Quinar, later start", "q_later"), ("Sandboxed floor, reused", "s_reused")]),
                        ("Chart page", [("Quinar, first start", "cq_first"), ("Sandboxed floor, fresh", "cs_fresh"),
                                        ("Quinar, later start", "cq_later"),
                                        ("Sandboxed floor, reused", "cs_reused")])):
        lines += [f"| {title} | " + " | ".join(name for name, _ in runs) + " |", "|---" * (len(runs) + 1) + "|"]
        for label, key in phases:
            cells = []
            for _, kind in runs:
                s = summary([r[kind].get(key) for r in rounds])
                cells.append(f"{s[0] * 1000:.0f}" if s else "—")
            lines.append(f"| {label} | " + " | ".join(cells) + " |")
        lines.append("")
    return lines


def chart(rounds):
    series = [("Window mapped (first)", "q_first", "s_fresh", "map"),
              ("Site shown, first start", "q_first", "s_fresh", "title"),
              ("Site shown, later start", "q_later", "s_reused", "title"),
              ("Chart shown, first start", "cq_first", "cs_fresh", "title"),
              ("Chart shown, later start", "cq_later", "cs_reused", "title"),
              ("Closing (later, tiny)", "q_later", "s_reused", "close")]
    rows = []
    for label, qk, fk, key in series:
        rows.append((label, [summary([r[kind].get(key) for r in rounds]) or (0, 0, 0) for kind in (qk, fk)]))
    plots.histogram(os.path.join(BENCH, "launch.png"), "Launch and closing times: median, min-max (ms)", "ms", rows,
                    [("Quinar", "#26a69a"), ("sandboxed floor", "#7d8796")], scale=1000)
