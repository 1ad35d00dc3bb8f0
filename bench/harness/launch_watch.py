"""One launch under bench/watch, which stamps from X events, on the
monotonic clock: the exec, the window mapped, one pixel's colour, the
title, the exit after a close. The watcher stamps each event itself, so
the polling here adds nothing to the times."""

import os
import subprocess
import tempfile
import threading
import time

import world as e2e

from harness import procfs
from harness.programs import floor_command, profile_env

WAIT = e2e.WAIT
Failure = e2e.Failure


def helper_starts(pid):
    """When the web engine's first helper process of each kind started, after
    the program, and how many web processes run."""
    out = {"web_procs": 0}
    for p in procfs.tree(pid):
        try:
            with open(f"/proc/{p}/comm") as f:
                comm = f.read().strip()
        except OSError:
            continue
        key = {"WebKitNetworkPr": "network_proc", "WebKitWebProces": "web_proc"}.get(comm)
        if key == "web_proc":
            out["web_procs"] += 1
        after = procfs.started_after(p, pid) if key else None
        if after is not None and (key not in out or after < out[key]):
            out[key] = after
    return out


class Watched:
    """One program run under the launch watcher."""

    def __init__(self, watch, args, env, extra=()):
        self.events = {}
        self.started = time.monotonic()
        self.ended = False
        self.err = tempfile.TemporaryFile(mode="w+")
        self.proc = subprocess.Popen([watch, "--timeout", str(WAIT), *extra, "--", *args], env=env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.err,
                                     text=True, bufsize=1)
        threading.Thread(target=self._read, daemon=True).start()
        pid = self.wait("pid")
        self.pid = int(pid[0])
        self.exec_at = float(pid[1])  # the exec, on CLOCK_MONOTONIC
        self.closing = None  # seconds from the close request to the exit

    def _read(self):
        for line in self.proc.stdout:
            word, *rest = line.split()
            self.events[word] = rest
        self.ended = True

    def wait(self, *words, timeout=WAIT):
        """Waits until one of the words is reported; returns its values."""
        def reported():
            ended = self.ended  # read first: every event comes before the end
            for w in words:
                if w in self.events:
                    return [self.events[w]]
            if ended:
                raise Failure(f"the watcher ended before reporting {' or '.join(words)}: {self.events}")
            return None
        # The watcher stamps each event itself: the polling adds nothing to the times.
        return e2e.wait_for(reported, " or ".join(words), timeout=timeout, interval=0.02)[0]

    def stderr(self):
        return self.stderr_all()[-3000:]

    def stderr_all(self):
        self.err.seek(0)
        return self.err.read()

    def time(self, word):
        return float(self.events[word][0]) if word in self.events else None

    def send(self, command):
        try:
            self.proc.stdin.write(command + "\n")
            self.proc.stdin.flush()
        except (BrokenPipeError, ValueError):
            pass

    def close(self):
        """Closes the window as the window manager would; kills on no exit."""
        if "exit" not in self.events:
            asked = time.monotonic()
            self.send("close")
            try:
                self.wait("exit", timeout=15)
                self.closing = self.time("exit") - (asked - self.exec_at)
            except Failure:
                self.send("kill")
                self.wait("exit", timeout=WAIT)
        self.proc.wait(timeout=WAIT)
        return int(self.events["exit"][1])


def timed_exit(watch, args, env, timeout=10.0):
    """Seconds from exec to exit and the status; None when it did not exit."""
    w = Watched(watch, args, env, ("--no-x",))
    try:
        w.wait("exit", timeout=timeout)
    except Failure:
        w.send("kill")
        w.wait("exit")
        return None, None
    w.proc.wait(timeout=WAIT)
    return float(w.events["exit"][0]), int(w.events["exit"][1])



SITE_TITLE = "Quinar Sitio"
# The site's magenta box at the top left (200x80), on both pages.
SITE_PIXEL = "--pixel", "100,40,ff00ff"


class Launches:
    """Launches of Quinar and the floor under the watcher in one world,
    each with fresh HOME and XDG folders unless it reuses another's."""

    def __init__(self, world, build_dir):
        self.world = world
        self.quinar = os.path.join(build_dir, "quinar")
        self.floor = os.path.join(build_dir, "bench", "floor")
        self.watch = os.path.join(build_dir, "bench", "watch")
        self.gtk_only = os.path.join(build_dir, "bench", "gtk_only")
        self.profiles = tempfile.mkdtemp(prefix="profiles-", dir=world.root)
        self.count = 0

    def profile(self):
        """Fresh HOME and XDG folders: a first start."""
        self.count += 1
        return profile_env(f"{self.profiles}/{self.count}", self.world.env, exist_ok=False)

    def command(self, program, env):
        """quinar, floor-sandbox (as Quinar runs) or floor (no sandbox)."""
        if program == "quinar":
            return [self.quinar]
        return floor_command(self.floor, self.world.sitio, env["XDG_DATA_HOME"] + "/floor",
                             sandbox=program == "floor-sandbox")

    def watched(self, args, env):
        """`args` under the watcher, which looks for the site's box and title."""
        return Watched(self.watch, args, env, (*SITE_PIXEL, "--title-prefix", SITE_TITLE))
