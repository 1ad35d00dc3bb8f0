"""Rounds: the rows of a measure run interleaved (A B C, then C B A) so that
a machine's slow minutes fall on all of them alike, and a part that fails on
a shared machine is run again, twice at most, saying why."""

import world as e2e

TRIES = 3


def order(rows, i):
    """The rows in round i's order: as given, then reversed, in turn."""
    return list(rows) if i % 2 == 0 else list(reversed(rows))


def again(what, run, tries=TRIES):
    """run()'s result; after a Failure it says so and runs it again."""
    for _ in range(tries):
        try:
            return run()
        except e2e.Failure as e:
            print(f"{what} failed, running it again: {e}", flush=True)
    raise e2e.Failure(f"{what} failed {tries} times")
