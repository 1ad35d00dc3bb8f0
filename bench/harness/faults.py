"""The faults the long measures (bench/day, bench/soak) put the programs
through, as a day at a desk brings them: the network or the site's servers
away, the machine asleep, a process killed, a second launch."""

import os
import signal
import time

import world as e2e

from harness import procfs

INTERFACE = "v0"  # the world's one interface besides the loopback (tests/e2e/world.py)


def network(up):
    """The world's network interface up or down: with it down, no name resolves."""
    e2e.run("ip", "link", "set", INTERFACE, "up" if up else "down")


def servers(world, feed, up):
    """The site's server, and the live feed's when there is one, started or
    stopped (their connections cut)."""
    for server in (world.site, feed):
        if server is not None:
            (server.start if up else server.stop)()


def signal_all(pids, sig):
    """`sig` to each of pids still alive."""
    for p in pids:
        try:
            os.kill(p, sig)
        except ProcessLookupError:
            pass


def asleep(pids, seconds):
    """The processes stopped for `seconds`, then continued in the other
    order, as a suspend and resume does."""
    signal_all(pids, signal.SIGSTOP)
    time.sleep(seconds)
    signal_all(list(reversed(pids)), signal.SIGCONT)


def largest(pids):
    """The process of the most RSS among pids (a program's page's web
    process among its web processes)."""
    return max(pids, key=lambda p: procfs.rss_of([p]))


def kill(pids):
    signal_all(pids, signal.SIGKILL)


def second_launch(world):
    """A second launch of the program, which hands over and exits: its exit
    status (None when it did not exit within the bound) and its seconds."""
    started = time.monotonic()
    second = world.launch()
    try:
        code = second.wait_exit(timeout=e2e.WAIT)
    except e2e.Failure:
        second.kill()
        code = None
    return code, time.monotonic() - started
