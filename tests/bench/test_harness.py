#!/usr/bin/env python3
"""The measures' shared package, its pure parts: the statistics, the
sections of the results files, and the reports' rows from fixed results
(bench/harness/)."""

import os
import sys
import tempfile
import types
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))

from harness import markdown, programs, stats  # noqa: E402
from harness.programs import Row  # noqa: E402
from harness.reports import day, launch, live, memory  # noqa: E402


class Statistics(unittest.TestCase):
    def test_summaries(self):
        cases = [  # values, digits, unit, text
            ([3, None, 1, 2], 0, " ms", "2 ms (1–3)"),
            ([0.25, 0.5], 3, "×", "0.375× (0.250–0.500)"),  # an even count: the mean of the middle two
            ([None, None], 1, "", "—"),
            ([], 1, "", "—"),
        ]
        for values, digits, unit, text in cases:
            with self.subTest(values=values):
                self.assertEqual(stats.spread(values, digits, unit), text)

    def test_scaled_and_ratios(self):
        self.assertEqual(stats.fmt(stats.summary([0.3, 0.4]), 1000, " ms"), "350 ms (300–400)")
        self.assertIsNone(stats.summary([None]))
        self.assertEqual(stats.ratio(3, 4), 0.75)
        for a, b in ((None, 1), (1, None), (1, 0)):
            self.assertIsNone(stats.ratio(a, b), (a, b))
        self.assertIsNone(stats.median([None]))


class Sections(unittest.TestCase):
    TEXT = "# Title\n\nintro\n\n## A\n\na\n\n### A.1\n\na1\n\n## B\n\nb\n"

    def test_replace(self):
        cases = [  # heading, level, body, expected
            ("## A", "## ", "## A\n\nnew\n", "# Title\n\nintro\n\n## A\n\nnew\n\n## B\n\nb\n"),
            ("### A.1", "### ", "### A.1\n\nnew\n", "# Title\n\nintro\n\n## A\n\na\n\n### A.1\n\nnew\n\n## B\n\nb\n"),
            ("## B", "## ", "## B\n\nnew\n", "# Title\n\nintro\n\n## A\n\na\n\n### A.1\n\na1\n\n## B\n\nnew\n"),
            ("## C", "## ", "## C\n\nc\n", self.TEXT + "\n## C\n\nc\n"),
        ]
        for heading, level, body, expected in cases:
            with self.subTest(heading=heading):
                self.assertEqual(markdown.replace_section(self.TEXT, heading, body, level), expected)

    def test_kept(self):
        self.assertEqual(markdown.section_of(self.TEXT, "## A"), "## A\n\na\n\n### A.1\n\na1\n")
        self.assertEqual(markdown.section_of(self.TEXT, "### A.1", "### "), "### A.1\n\na1\n")
        self.assertEqual(markdown.section_of(self.TEXT, "## C"), "")
        with tempfile.NamedTemporaryFile("w", suffix=".md") as f:
            f.write(self.TEXT)
            f.flush()
            self.assertEqual(markdown.tail_from(f.name, "## B"), "\n## B\n\nb\n")
            self.assertEqual(markdown.tail_from(f.name, "## C"), "")
        self.assertEqual(markdown.kept_section("/nonexistent/results.md", "## A"), "")


def launch_of(title, pss, close):
    return {"map": 0.05, "pixel": title + 0.01, "title": title, "pss": pss, "anon": pss // 2, "hwm": pss,
            "hwm_name": "WebKitWebProces", "procs": 5, "web_procs": 1, "page_request": title - 0.02, "close": close}


class LaunchReport(unittest.TestCase):
    """bench/run's rows: ratios pair by pair within a round, their median
    against the target."""

    def results(self):
        rounds = []
        for quinar, floor in ((0.30, 0.40), (0.50, 0.40)):  # later start: 0.75x, then 1.25x
            r = {k: launch_of(0.4, 100 * 1024, 0.010) for k in
                 ("q_first", "s_fresh", "f_fresh", "s_reused", "f_reused", "cq_first", "cs_fresh", "cq_later",
                  "cs_reused")}
            r["q_later"] = launch_of(quinar, 100 * 1024, 0.012)
            r["s_reused"] = launch_of(floor, 200 * 1024, 0.010)
            rounds.append(r)
        return {"rounds": rounds, "handover": {"second": [0.02, None], "ping": [0.005, 0.005], "gtk": [0.01, 0.01]},
                "libs": {"libraries": None}, "micro": {"scheme_us": 60.0, "url_ns": 400.0, "urls": 891},
                "single_instance": True}

    def row(self, lines, what):
        return next(line for line in lines if line.startswith(f"| {what} |"))

    def test_rows(self):
        lines = launch.report_lines(self.results(), "2027-01-01 00:00 UTC")
        self.assertEqual(self.row(lines, "Site shown, later start vs reused data"),
                         "| Site shown, later start vs reused data | 400 ms (300–500) | 400 ms (400–400) | "
                         "1.000× (0.750–1.250) | ≤ 1.05× | met |")
        self.assertEqual(self.row(lines, "Total PSS once the site is shown, later start vs reused"),
                         "| Total PSS once the site is shown, later start vs reused | 100.0 MiB (100.0–100.0) | "
                         "200.0 MiB (200.0–200.0) | 0.500× (0.500–0.500) | ≤ 1.03× | met |")
        self.assertEqual(self.row(lines, "Closing after a later start vs reused"),
                         "| Closing after a later start vs reused | 12 ms (12–12) | 10 ms (10–10) | "
                         "1.200× (1.200–1.200) | ≤ 1.00× | **missed** |")
        # A second launch that failed counts in neither the time nor the ratio.
        self.assertIn("| 20.0 ms (20.0–20.0) | 5.0 ms (5.0–5.0) (gdbus) | 4.000× (4.000–4.000) |",
                      self.row(lines, "Second launch: start to exit 0 (hands over), vs a bare `gdbus call` Ping"))
        self.assertTrue(self.row(lines, "Local scheme answer for /index.html (Brotli decode included)")
                        .endswith("| < 50 µs | **missed** |"))
        self.assertIn("2 interleaved rounds", next(line for line in lines if line.startswith("Date:")))


class LiveReport(unittest.TestCase):
    """bench/live's ratios of visible CPU, within each round."""

    def phase(self, cpu):
        return {"cpu": {"total": cpu, "ui": cpu / 4, "web": cpu / 2, "x-server": 1.0}, "sent": 100, "drawn": 99,
                "late": 1, "received": 100, "hidden": False}

    def test_ratio_rows(self):
        rows = [Row("quinar", "quinar"), Row("floor", "floor"), Row("chromium", "chromium")]
        rounds = []
        for q, f, c in ((20.0, 50.0, 8.0), (30.0, 50.0, 10.0)):
            rounds.append({name: {"row": name, "visible": self.phase(cpu), "minimised": self.phase(1.0),
                                  "workspace": self.phase(1.0), "webgl": {"ok": True, "shown": True, "renderer": ""},
                                  "procs": [("ui", 1), ("web", 1)], "diff": {"differing": 0.0}}
                           for name, cpu in (("quinar", q), ("floor", f), ("chromium", c))})
        opts = types.SimpleNamespace(rounds=2, warm_up=True, seconds=20.0)
        with tempfile.TemporaryDirectory() as d:
            lines, headline = live.write_x11(rows, rounds, {}, opts, [1.0, 1.0], 60.0, os.path.join(d, "live.md"),
                                          "2027-01-01 00:00 UTC")
        self.assertIn("| quinar / floor | 0.500× (0.400–0.600) | ≤ 0.5× | met |", lines)
        self.assertIn("| quinar / chromium | 2.750× (2.500–3.000) | ≤ 2× | **missed** |", lines)
        self.assertIn("| floor / chromium | 5.625× (5.000–6.250) |  |  |", lines)
        self.assertEqual(live.reference_of(rows).name, "floor")
        self.assertEqual(live.reference_of([Row("floor", "floor", {"A": "1"}), Row("floor-defaults", "floor")]).name,
                         "floor-defaults")

    def test_shell_rows(self):
        """A desktop of its own (--gnome): its targets, and the sections of
        the other desktops kept when the X11 rows are written again."""
        rows = [Row("quinar", "quinar"), Row("floor-defaults", "floor"), Row("chromium", "chromium")]
        rounds = []
        for q, f, c, hidden in ((15.0, 60.0, 10.0, 1.0), (18.0, 60.0, 12.0, 3.0)):
            rounds.append({name: {"row": name, "visible": self.phase(cpu), "minimised": self.phase(hidden),
                                  "workspace": self.phase(0.5), "webgl": {"ok": True, "renderer": ""},
                                  "back_minimised": {"ms": 40.0, "by": "shown"}, "back": {"ms": None, "why": "x"},
                                  "told": ["hidden", "visible"], "size": [1280, 800], "procs": [("ui", 1)]}
                           for name, cpu in (("quinar", q), ("floor-defaults", f), ("chromium", c))})
        opts = types.SimpleNamespace(rounds=2, warm_up=False, seconds=20.0)
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "live.md")
            lines, short = live.write_shell("gnome", rows, rounds, {}, opts, [1.0, 1.0], 60.0, path,
                                            "2027-01-01 00:00 UTC")
            x11_rounds = [{"quinar": dict(rd["quinar"], diff={"differing": 0.0}),
                           "floor": dict(rd["floor-defaults"], diff={"differing": 0.0})} for rd in rounds]
            live.write_x11([rows[0], Row("floor", "floor")], x11_rounds, {}, opts, [1.0, 1.0], 60.0, path,
                           "2027-01-01 00:00 UTC")
            with open(path) as f:
                text = f.read()
        self.assertEqual(lines[0], "## On GNOME Shell, Wayland")
        self.assertIn("| Quinar minimised, % of a core | 2.00 % (1.00 %–3.00 %) | ≤ 2 % | met |", lines)
        self.assertIn("| Quinar other workspace, % of a core | 0.50 % (0.50 %–0.50 %) | ≤ 2 % | met |", lines)
        self.assertIn("| Quinar visible / floor-defaults visible | 0.275× (0.250×–0.300×) | ≤ 0.3× | met |", lines)
        row = next(l for l in lines if l.startswith("| **quinar**"))
        self.assertIn("| 40 / 40; — (2 of 2: never stopped drawing) |", row)
        self.assertTrue(any(l.startswith("| Row") for l in short))
        self.assertIn("\n" + "\n".join(lines[:3]), text)  # kept after the X11 rows
        self.assertEqual(live.anchor("### On GNOME Shell on Xorg"), "on-gnome-shell-on-xorg")

    def test_programs_known(self):
        for program, known in (("quinar", True), ("chromium", True), ("floor-never", True),
                               ("floor:on-demand,no-canvas-acceleration", True), ("firefox", False),
                               ("floor:", False), ("floor:On-Demand", False)):
            with self.subTest(program=program):
                self.assertEqual(programs.known(program), known)

    def test_floor_flags(self):
        cases = [("floor", []), ("floor-never", ["--never-accelerate"]),
                 ("floor:on-demand,no-canvas-acceleration", ["--on-demand", "--no-canvas-acceleration"])]
        for program, flags in cases:
            with self.subTest(program=program):
                self.assertEqual(Row("r", program).floor_flags(), flags)


class DayReport(unittest.TestCase):
    """bench/day: the minutes a fault reaches are left out of the ticks drawn."""

    def results(self):
        def minute(n, drawn):
            programs = {w: {"ticks": {"drawn": drawn, "sent": 600, "received": 600}, "cpu": 10.0} for w in
                        ("quinar", "floor")}
            return {"minute": n, "t": 60.0 * n, "programs": programs}

        # The web process killed in minute 2, drawing again 5 s after the kill.
        fault = {"kind": "web", "at": 70.0, "cause_end": 70.0, "whom": ["quinar"],
                 "back": {"quinar": {"seconds": 5.0}}}
        return {"minutes": 3, "minute_rows": [minute(1, 600), minute(2, 300), minute(3, 594)], "faults": [fault]}

    def test_marks_and_ticks(self):
        results = self.results()
        self.assertEqual(day.marks(results, "quinar"), {1: "", 2: "fault", 3: ""})
        self.assertEqual(day.marks(results, "floor"), {1: "", 2: "", 3: ""})
        self.assertEqual(day.ticks_ratio(results, "quinar"), ((600 + 594) / 1200, 2))
        self.assertEqual(day.ticks_ratio(results, "floor"), ((600 + 300 + 594) / 1800, 3))


class MemoryReport(unittest.TestCase):
    """bench/memory: each row's growth from minute 10, its worst minute of
    ticks drawn and its CPU over the floor's, from fixed readings."""

    @staticmethod
    def program(web_anon, ui, cpu, drawn, sent=600):
        procs = [{"pid": 1, "role": "ui", "pss": ui, "anon": ui // 2},
                 {"pid": 2, "role": "web", "pss": web_anon + 20480, "anon": web_anon},
                 {"pid": 3, "role": "network", "pss": 10240, "anon": 4096}]
        return {"pss": sum(p["pss"] for p in procs), "anon": sum(p["anon"] for p in procs), "procs": procs,
                "cpu": cpu, "ticks": None if drawn is None else {"drawn": drawn, "sent": sent, "received": sent}}

    def results(self, session="x11"):
        # Minute 2 is the reference of a 12-minute run; minute 5 a closing
        # reading moments after minute 4, left out.
        web = {"quinar": [60, 70, 80, 95, 95], "floor": [150, 150, 170, 160, 160]}
        cpu = {"quinar": [30.0, 12.0, 14.0, 16.0, 16.0], "floor": [50.0, 50.0, 60.0, 70.0, 70.0]}
        drawn = {"quinar": [600, 599, None, 580, 580], "floor": [600, 600, 600, 600, 600]}
        rows = [{"minute": m + 1, "t": 60.0 * (m + 1) if m < 4 else 245.0, "load": 1.0, "programs": {
            who: self.program(web[who][m] * 1024, 40960, cpu[who][m], drawn[who][m]) for who in ("quinar", "floor")}}
            for m in range(5)]
        return {"session": session, "minutes": 12, "minute_rows": rows, "date": "2027-01-02 19:00 UTC",
                "load": [1.0, 2.0], "linger": 0, "machine": "test", "rows": {"quinar": "build-bench", "floor": "floor"}}

    def test_rows(self):
        results = self.results()
        self.assertEqual(memory.reference_minute(results), 2)
        self.assertEqual([r["minute"] for r in memory.full_minutes(results)], [1, 2, 3, 4])
        self.assertEqual(memory.names(results), ["quinar", "floor"])
        q, f = memory.rows_of(results)
        # Tree: ui 40 + web (anon + 20) + network 10 MiB.
        self.assertEqual((q["at_ref"], q["end"], q["peak"]), (140.0, 165.0, 165.0))
        self.assertAlmostEqual(q["ratio"], 165 / 140)
        self.assertEqual((q["web_ref"], q["web_end"]), (70.0, 95.0))
        self.assertEqual((f["at_ref"], f["end"], f["peak"]), (220.0, 230.0, 240.0))
        # The minute without the page's counts is missing, not the worst.
        self.assertEqual((q["worst"], q["worst_minute"], q["missing"]), (580 / 600, 4, 1))
        self.assertEqual((f["worst"], f["missing"]), (1.0, 0))
        self.assertAlmostEqual(q["ticks"], (600 + 599 + 580) / 1800)
        # CPU from minute 2: the start's minute 1 left out.
        self.assertEqual((q["cpu"], f["cpu"]), (14.0, 60.0))
        self.assertAlmostEqual(q["cpu_ratio"], 14 / 60)
        self.assertIsNone(f["cpu_ratio"])

    def test_targets(self):
        lines = memory.targets([self.results()])
        self.assertEqual(len(lines), 3)  # the floor has no targets
        quinar = lines[2].split(" | ")
        self.assertIn("1.18 met", quinar[2])
        self.assertIn("0.967, 1 minutes without counts **missed**", quinar[3])
        self.assertIn("0.233", quinar[4])
        self.assertIn("met", quinar[4])
        grown = self.results("wayland")
        grown["minute_rows"][3]["programs"]["quinar"]["pss"] += 30 * 1024
        self.assertIn("**missed**", memory.targets([grown])[2].split(" | ")[2])

    def test_write_keeps_the_hand_written_sections(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "memory.md")
            memory.write(path, [self.results("wayland"), self.results("x11")])
            with open(path) as f:
                text = f.read()
            self.assertLess(text.index("| x11 | quinar |"), text.index("| wayland | quinar |"))
            with open(path, "w") as f:
                f.write(text.replace("## Minute by minute", "## Where the memory goes\n\nFound by hand.\n\n"
                                                           "## Minute by minute"))
            memory.write(path, [self.results("x11")])
            with open(path) as f:
                text = f.read()
            self.assertIn("## Where the memory goes\n\nFound by hand.\n", text)
            self.assertNotIn("| wayland | quinar |", text)
            self.assertEqual(text.count("## The rows"), 1)
            self.assertTrue(os.path.exists(os.path.join(tmp, "memory.svg")))


if __name__ == "__main__":
    unittest.main()
