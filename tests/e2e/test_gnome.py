#!/usr/bin/env python3
"""The program on GNOME Shell, on Wayland (headless) and on Xorg."""

from gnome import GnomeWorld, GnomeX11World
from test_wayland_sight import LIVE_PAGE, counts, visibility
from world import Failure, expect, expect_clean_exit, main, wait_for


def start(world):
    world.site.page = LIVE_PAGE
    world.site.start()
    app = world.launch()
    app.find_window()
    app.wait_title("Quinar listo")
    return app


def expect_key(world, key, what):
    before = len(counts(world, "tecla"))
    world.type(key)
    wait_for(lambda: [r for r in counts(world, "tecla")[before:] if r["key"] == key],
             f"a typed {key!r} to reach the page {what}")


def first_start(world):
    app = start(world)
    wait_for(app.forward, f"the window forward and focused on a first start ({app.record()})")
    expect_key(world, "q", "on a first start")
    expect_clean_exit(app)


first_start_x11 = lambda world: first_start(world)
first_start_x11.world = GnomeX11World

if __name__ == "__main__":
    main([
        ("first_start", first_start),
        ("first_start_x11", first_start_x11),
    ], world=GnomeWorld)
