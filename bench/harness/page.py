"""The page's own counts: the chart page reports, when asked on its live
feed, the ticks it received and drew, the late ones, whether it is hidden,
its title and size (bench/harness/chart_site.py). Each question has a tag;
its answer arrives at the world's site as a report of that tag."""

import itertools
import threading
import time

import world as e2e


class Page:
    """Questions to the pages of one feed, answered through the world's site."""

    def __init__(self, world, feed, prefix):
        self.world, self.feed, self.prefix = world, feed, prefix
        self._numbers = itertools.count(1)
        self._lock = threading.Lock()

    def tag(self):
        with self._lock:
            return f"{self.prefix}{next(self._numbers)}"

    def ask(self, command, kind, timeout=10.0, proc=None):
        """Sends a command ("report", "freeze", "webgl") on the feed and waits
        for the page's report of it; fails when the program ends first."""
        tag = self.tag()
        self.feed.send(**{command: tag})

        def answered():
            if proc is not None and proc.poll() is not None:
                raise e2e.Failure(f"the program ended (status {proc.returncode}) while waiting for the page's {kind}")
            return next((r for r in self.world.site.reports_of(kind) if r.get("tag") == tag), None)

        return e2e.wait_for(answered, f"the page's {kind} report (tag {tag}); is the feed still followed?",
                            timeout=timeout, interval=0.05)

    def counts(self, who, timeout):
        """The counts of `who`'s page and when they came, or (None, None) when
        they do not come within `timeout`. Their "sent" is the ticks sent to
        that page up to the question's."""
        tag = self.tag()
        self.feed.send(who=who, report=tag)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = next((r for r in self.world.site.reports_of("live") if r.get("tag") == tag), None)
            if found:
                return {**found, "sent": self.feed.sent_at.get(tag)}, time.monotonic()
            time.sleep(0.05)
        return None, None

    def drawing_again(self, who, since, within, ask_wait):
        """Seconds from `since` until `who`'s page draws again: two of its
        reports from one load of the page, the second with more ticks drawn.
        None when it does not within `within` seconds."""
        previous = None
        while time.monotonic() < since + within:
            report, at = self.counts(who, timeout=min(ask_wait, max(since + within - time.monotonic(), 0.1)))
            if report is None:
                time.sleep(0.2)
                continue
            if previous and report["instance"] == previous["instance"] and report["drawn"] > previous["drawn"]:
                return at - since, report
            previous = report
            time.sleep(0.1)
        return None, previous


def counted(before, after, keys=("received", "drawn", "late")):
    """What the page counted between two of its reports."""
    return {k: after[k] - before[k] for k in keys}
