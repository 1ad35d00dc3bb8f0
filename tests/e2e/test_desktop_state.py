#!/usr/bin/env python3
"""What GNOME Shell and KWin say of the window, taken in as users expect:
on GNOME on Xorg, which keeps the windows of a workspace not shown mapped,
a live chart parked there is hidden and draws nothing, and is back with the
keyboard when shown; on GNOME and KWin on Wayland, a window restored
maximised (which they first show maximised, never at its normal size)
un-maximises to the size it had, and the position an X11 session recorded
survives Wayland runs, which cannot read one."""

import json
import os

from gnome import GnomeWorld, GnomeX11World
from kwin import KWinWorld
from test_gnome import start
from test_wayland_sight import counts, drawing, expect_keyboard, visibility
from world import expect, expect_clean_exit, main, wait_for

STATE_FILE = "com.tesbra.quinar/.window-state.json"
SCREEN = [0, 0, 1920, 1080]
RESTORED = {"width": 1000, "height": 700, "x": 300, "y": 200, "prev_x": 240, "prev_y": 150, "maximized": True,
            "visible": True, "decorated": True, "fullscreen": False}


def told(world, state, what, act):
    before = len(visibility(world))
    act()
    wait_for(lambda: visibility(world)[before:] == [state],
             f"the page to be told it is {state} {what} (it said {visibility(world)})")


def nothing_drawn(world, what):
    """Three counts after the one that said hidden, with ticks in between:
    none of them drew."""
    hidden_at = counts(world, "visibilidad")[-1]
    at = wait_for(lambda: next((i for i, r in enumerate(counts(world)) if r["ticks"] > hidden_at["ticks"]), None),
                  f"the page's counts {what}")
    last = wait_for(lambda: len(counts(world)) > at + 3 and counts(world)[at + 3], f"three more counts {what}")
    first = counts(world)[at]
    expect(first["visibility"] == last["visibility"] == "hidden", f"hidden {what}: {first}, {last}")
    expect(last["ticks"] > first["ticks"] and last["drawn"] == first["drawn"], f"nothing drawn {what}: {first} -> {last}")


def out_of_sight_on_xorg(world):
    app = start(world)
    pid = app.proc.pid
    drawing(world, "on screen")
    told(world, "hidden", "on another workspace", lambda: world.to_workspace(pid, 1))
    expect("IsViewable" in world.x("xwininfo", "-id", app.window).stdout, "mutter keeps the window mapped")
    nothing_drawn(world, "on another workspace")
    told(world, "visible", "with its workspace shown", lambda: world.show_workspace(1))
    wait_for(app.forward, f"the window forward on its workspace ({app.record()})")
    drawing(world, "once its workspace is shown")
    expect_keyboard(world, "once its workspace is shown")

    told(world, "hidden", "minimised", lambda: world.minimize(pid))
    told(world, "visible", "restored", lambda: world.activate(pid))
    wait_for(app.forward, f"the window forward once restored ({app.record()})")
    before = len(counts(world, "tecla"))
    world.type("w")
    wait_for(lambda: [r for r in counts(world, "tecla")[before:] if r["key"] == "w"],
             "typing to reach the page once restored")
    expect_clean_exit(app)


out_of_sight_on_xorg.world = GnomeX11World


def read_state(world):
    with open(os.path.join(world.env["XDG_CONFIG_HOME"], STATE_FILE)) as f:
        return json.load(f)["main"]


def maximised_comes_back(world, maximised, maximise, unmaximise):
    """Maximised by the user, then closed; restored maximised and closed;
    restored maximised and un-maximised. Each close keeps the size from
    before maximising; on Wayland, which tells no position, the record's
    position too."""
    def kept(record):
        if getattr(world, "wayland", True):  # KWin here is Wayland only
            return record
        return {k: record[k] for k in ("width", "height", "maximized", "visible", "decorated", "fullscreen")}

    path = os.path.join(world.env["XDG_CONFIG_HOME"], STATE_FILE)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump({"main": {**RESTORED, "maximized": False}}, f)

    def opened(state):
        app = world.launch()
        app.find_window()
        wait_for(lambda: (r := app.record()) and maximised(r) == state and (state or r["frame"][2] == 1000) and r,
                 f"the window {'maximised' if state else '1000 wide'} ({app.record()})")
        return app

    def closed(what):
        expect_clean_exit(app)
        written = read_state(world)
        expect(kept(written) == kept(RESTORED), f"closed maximised ({what}), the record keeps the size from before and the "
               f"position: {written}")

    app = opened(False)
    # The frame as it is at the normal size: the title bar (mutter's own on
    # Xorg, GTK's on Wayland) adds to the 700.
    normal = app.record()["frame"][2:]
    maximise(app.proc.pid)
    wait_for(lambda: maximised(app.record()), f"the window maximised ({app.record()})")
    closed("maximised by the user")
    app = opened(True)
    closed("restored maximised")

    app = opened(True)
    unmaximise(app.proc.pid)
    # The whole round trip, the program's own resize to the recorded size
    # included: the window manager's first frame may be the size it has in
    # mind, before the program has drawn at it.
    wait_for(lambda: (r := app.record()) and not maximised(r) and r["frame"][2:] == normal,
             f"the window un-maximised at its frame's normal size {normal}, as before it was maximised "
             f"({app.record()})")
    expect_clean_exit(app)
    written = read_state(world)
    expect(kept(written) == kept({**RESTORED, "maximized": False}), f"closed at 1000x700 (the position kept on "
           f"Wayland): {written}")


def maximised_comes_back_gnome(world):
    maximised_comes_back(world, lambda r: r["maximized"] == 3, lambda pid: world.on_window(pid, "w.maximize(3)"),
                         lambda pid: world.on_window(pid, "w.unmaximize(3)"))


maximised_comes_back_gnome.world = GnomeWorld
maximised_comes_back_xorg = lambda world: maximised_comes_back_gnome(world)
maximised_comes_back_xorg.world = GnomeX11World


def maximised_comes_back_kwin(world):
    maximised_comes_back(world, lambda r: r["frame"] == SCREEN,
                         lambda pid: world.on_window(pid, "c.setMaximize(true, true);"),
                         lambda pid: world.on_window(pid, "c.setMaximize(false, false);"))


maximised_comes_back_kwin.world = KWinWorld

if __name__ == "__main__":
    main([
        ("out_of_sight_on_xorg", out_of_sight_on_xorg),
        ("maximised_comes_back_gnome", maximised_comes_back_gnome),
        ("maximised_comes_back_xorg", maximised_comes_back_xorg),
        ("maximised_comes_back_kwin", maximised_comes_back_kwin),
    ], world=GnomeWorld)
