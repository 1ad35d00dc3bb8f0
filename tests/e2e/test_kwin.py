#!/usr/bin/env python3
"""The program on KDE Plasma's compositor, KWin on Wayland: the window
comes forward, focused, with the keyboard on the page, whichever way it
went out of sight and whichever way the user brings it back."""

from kwin import KWinWorld
from test_gnome import expect_forward, full_screen_key, out_of_sight_and_back, start
from world import expect, expect_clean_exit, main, wait_for


def second_launch(world, app, what, env=None):
    second = world.launch(env=env)
    code = second.wait_exit()
    expect(code == 0, f"a second launch {what} should exit 0, got {code}: {second.stderr()}")
    expect_forward(app, f"after a second launch {what}")


def on_the_desktop(world):
    """A first start; minimised and brought back, parked on another
    desktop and shown again; a second launch with an activation token while
    minimised, and one from a terminal; F11. (Behind another window KWin
    keeps the focus where it is for a token that plasmashell did not ask
    for, as for a launch without one.)"""
    app = start(world)
    expect_forward(app, "on a first start")
    pid = app.proc.pid

    def unminimise():
        world.on_window(pid, "c.minimized = false; Q.activate(c);")

    out_of_sight_and_back(world, app, lambda: world.minimize(pid), unminimise, "minimised")
    out_of_sight_and_back(world, app, lambda: world.to_desktop(pid, 2), lambda: world.show_desktop(2),
                          "another desktop")
    world.show_desktop(1)
    wait_for(lambda: world.current_desktop() == 1, "the first desktop shown")
    world.on_window(pid, "Q.moveTo(c, 1); Q.activate(c);")
    expect_forward(app, "moved back to the first desktop")

    world.minimize(pid)
    second_launch(world, app, "from the launcher while minimised", {"XDG_ACTIVATION_TOKEN": world.activation_token()})
    world.minimize(pid)
    second_launch(world, app, "from a terminal while minimised")
    full_screen_key(world, app)
    expect_clean_exit(app)


if __name__ == "__main__":
    main([
        ("on_the_desktop", on_the_desktop),
    ], world=KWinWorld)
