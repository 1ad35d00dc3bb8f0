#!/usr/bin/env python3
"""Full screen never traps the window: a page's full screen is not
remembered, Escape leaves it, F11 toggles the window's own full screen, and
a full screen the user asked for comes back and can be left with F11."""

import json
import time

from test_window_state import move_and_resize, read_main, settle, state_path
from world import expect, expect_clean_exit, main, wait_for

BUTTON = (0x00, 0xC0, 0x40)  # the page's full-screen button
PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Quinar Pantalla · fuera</title>
<style>body { margin: 0; background: #202020; }
#go { width: 240px; height: 120px; border: 0; background: #00c040; }</style></head>
<body><button id="go" onclick="document.documentElement.requestFullscreen()">pantalla</button>
<script>
// The title says whether the page holds full screen.
addEventListener("fullscreenchange", () => {
  document.title = "Quinar Pantalla · " + (document.fullscreenElement ? "dentro" : "fuera");
});
</script></body></html>
"""
OUT, IN = "Quinar Pantalla · fuera", "Quinar Pantalla · dentro"
SIZE = (1000, 700)


def wait_fullscreen(app, fullscreen):
    wait_for(lambda: ("FULLSCREEN" in app.wm_state()) == fullscreen,
             f"_NET_WM_STATE to {'hold' if fullscreen else 'lose'} FULLSCREEN (it holds {app.wm_state()})")


def open_site(world):
    app = world.launch()
    app.find_window()
    app.wait_title(OUT)
    return app


def page_fullscreen(app):
    """Clicks the page's button and waits until page and window are full screen."""
    centre = wait_for(lambda: app.find_colour(BUTTON), "the page's full-screen button")
    app.click(*centre)
    app.wait_title(IN)
    wait_fullscreen(app, True)


def start_site(world):
    world.site.page = PAGE
    world.site.start()


def geometry_of(rec):
    return rec["width"], rec["height"], rec["x"], rec["y"]


def page_fullscreen_is_not_remembered(world):
    start_site(world)
    app = open_site(world)
    move_and_resize(app, 240, 160, *SIZE)
    page_fullscreen(app)
    expect_clean_exit(app)  # closed through the window manager, still full screen
    rec = read_main(state_path(world))
    expect(not rec["fullscreen"], f"a page's full screen must not be remembered: {json.dumps(rec)}")
    expect((rec["width"], rec["height"]) == SIZE, f"the size from before the request is kept: {json.dumps(rec)}")

    app = open_site(world)
    settle(app, WIDTH=SIZE[0], HEIGHT=SIZE[1])
    expect("FULLSCREEN" not in app.wm_state(), f"the next start is not full screen: {app.wm_state()}")
    expect_clean_exit(app)
    expect(geometry_of(read_main(state_path(world))) == geometry_of(rec),
           "an untouched window writes the same geometry back")


def page_fullscreen_ways_out(world):
    start_site(world)
    app = open_site(world)
    for key in ("Escape", "F11"):
        page_fullscreen(app)
        app.key(key)
        wait_fullscreen(app, False)
        app.wait_title(OUT)  # the page hears that it left
    # F11 on a window that is not full screen makes it full screen, and back.
    app.key("F11")
    wait_fullscreen(app, True)
    expect(app.title() == OUT, "F11 is the window's full screen, not the page's")
    app.key("F11")
    wait_fullscreen(app, False)
    expect_clean_exit(app)


def user_fullscreen_is_remembered_and_left_with_f11(world):
    path = state_path(world)
    app = world.launch()
    app.find_window()
    # As the window-state scenarios do: the window manager has placed the
    # new window before the user moves it.
    settle(app, WIDTH=1280, HEIGHT=800)
    normal = move_and_resize(app, 240, 160, *SIZE)
    # The window manager's last configure events of the move reach the
    # program after the geometry shows it; a user takes longer than this
    # before asking for full screen.
    time.sleep(0.5)
    world.x("wmctrl", "-i", "-r", app.window, "-b", "add,fullscreen")
    wait_fullscreen(app, True)
    settle(app, X=0, Y=0, WIDTH=1920, HEIGHT=1080)
    expect_clean_exit(app)
    rec = read_main(path)
    expect(rec["fullscreen"], f"a full screen the user asked for is remembered: {json.dumps(rec)}")
    expect((rec["width"], rec["height"]) == SIZE,
           f"the size from before full screen is kept to come back to: {json.dumps(rec)}")

    app = world.launch()
    app.find_window()
    wait_fullscreen(app, True)
    app.key("F11")
    wait_fullscreen(app, False)
    settle(app, WIDTH=normal["WIDTH"], HEIGHT=normal["HEIGHT"])
    expect_clean_exit(app)
    left = read_main(path)
    expect(not left["fullscreen"], f"left with F11, the file says {json.dumps(left)}")
    expect((left["width"], left["height"]) == SIZE, f"closed at {SIZE}, the file says {json.dumps(left)}")


if __name__ == "__main__":
    main([
        ("page_fullscreen_is_not_remembered", page_fullscreen_is_not_remembered),
        ("page_fullscreen_ways_out", page_fullscreen_ways_out),
        ("user_fullscreen_is_remembered_and_left_with_f11", user_fullscreen_is_remembered_and_left_with_f11),
    ])
