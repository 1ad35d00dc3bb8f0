#!/usr/bin/env python3
"""The program on KDE Plasma's compositor, KWin on Wayland."""

from kwin import KWinWorld
from test_gnome import expect_key, start
from world import Failure, expect, expect_clean_exit, main, wait_for


def first_start(world):
    app = start(world)
    wait_for(app.forward, f"the window forward and focused on a first start ({app.record()})")
    expect_key(world, "q", "on a first start")
    expect_clean_exit(app)


if __name__ == "__main__":
    main([
        ("first_start", first_start),
    ], world=KWinWorld)
