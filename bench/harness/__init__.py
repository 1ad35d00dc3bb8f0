"""What the measures share, one concern per module, as tests/e2e's world.py
is for the tests (and over its worlds):

  desktops    the worlds a measure runs in (X11, weston, sway) and how a
              program's window is found, placed, hidden and closed in each
  programs    the programs measured (Quinar, the floor, Chromium) and their
              flags per desktop
  procfs      what /proc says about a process and a program's tree
  cpu         CPU of a program's tree over a span, or since its start
  memory      PSS of a tree, its descriptors and threads
  page        the page's own counts, asked over the chart site's feed
  launch_watch  one launch under bench/watch (X events, times from the exec)
  pictures    screenshots: PNG, the page's place, differing pixels, WebGL
  faults      the network or the servers away, the machine asleep, a process
              killed, a second launch
  profiles    perf profiles of a program's processes
  chart_site  the chart pages and their live feed on the world's site
  rounds      rows interleaved round by round, a failed part run again
  stats       medians, spreads and ratios
  raw         the raw JSON each measure keeps in build-bench/bench/
  markdown    sections of the results files, kept or replaced
  plots       the charts beside the results
  release     the Release tree and the machine
  reports/    each measure's tables, written from its raw JSON
"""

import os
import sys

BENCH = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(BENCH)
# The end-to-end tests' worlds, which import each other by their plain names.
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
