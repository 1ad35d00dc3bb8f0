#!/usr/bin/env python3
"""Everything a user meets, in a Wayland session: the first start reaches
the site, a later start goes straight to it, outside links go to the
desktop, a second launch hands over, and the window's size comes back."""

import json
import os
import subprocess
import threading

from test_navigation import CONTROLS, nav_page
from wayland import WaylandWorld
from world import expect, main, wait_for

STATE_FILE = "config/com.tesbra.quinar/.window-state.json"
SITE_BACKGROUND = (0x20, 0x20, 0x20)


def land(world, app):
    app.find_window()
    wait_for(lambda: world.site.report_count() > 0 and world.site.reports[-1]["href"] == world.sitio,
             "the site to load in the window")


def expect_clean_close(app, box):
    code = app.close(box)
    expect(code == 0, f"the close button should end the program with 0, got {code}\n{app.stderr()}")
    expect(not app.criticals(), "critical warnings:\n" + "\n".join(app.criticals()))


def site_box(app):
    return wait_for(lambda: app.box_of(SITE_BACKGROUND), "the site's page on screen")


def read_state(world):
    with open(os.path.join(world.root, STATE_FILE)) as f:
        return json.load(f)


def site_and_links(world):
    world.site.page = nav_page()
    world.site.start()
    app = world.launch()
    land(world, app)
    expect(world.site.probes() == ["/app/"], f"the first start probes the site: {world.site.probes()}")
    expect(world.site.navigations() == ["/app/"], f"and then loads it: {world.site.navigations()}")

    outside = wait_for(lambda: app.find_colour(CONTROLS["outside"][0]), "the outside link")
    app.click(*outside)
    wait_for(lambda: world.opened() == ["https://otro.example/pagina?x=1#y"], "the outside link to be handed out")

    # A second launch hands over and the first keeps running.
    second = world.launch(["otra", "vez"])
    code = second.wait_exit()
    expect(code == 0, f"a second launch exits 0, got {code}: {second.stderr()}")
    expect(app.proc.poll() is None, "the first instance keeps running")
    expect_clean_close(app, site_box(app))

    # A later start goes straight to the site.
    app = world.launch()
    land(world, app)
    expect(world.site.probes() == ["/app/"], f"a later start must not probe: {world.site.probes()}")
    expect_clean_close(app, site_box(app))


def activation_token_is_passed_on(world):
    """Weston offers no activation protocol, so what can be seen is the
    hand-over: the second launch's token reaches the running instance in
    Activate's platform data, and the running instance uses it without
    complaint."""
    app = world.launch()
    app.find_window()
    wait_for(app.content_box, "the window")
    monitor = world._spawn(["dbus-monitor", "--session", "interface='org.freedesktop.Application'"],
                           env=world.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    seen = []
    threading.Thread(target=lambda: seen.extend(monitor.stdout), daemon=True).start()
    wait_for(lambda: seen, "dbus-monitor to start (its first lines)")
    second = world.launch(env={"XDG_ACTIVATION_TOKEN": "ficha-de-prueba-7"})
    code = second.wait_exit()
    expect(code == 0, f"a second launch with a token exits 0, got {code}: {second.stderr()}")
    expect(second.stderr() == "", f"the second launch printed:\n{second.stderr()}")
    wait_for(lambda: any('"ficha-de-prueba-7"' in line for line in seen),
             f"the token to travel in Activate's platform data (seen {''.join(seen)[-600:]!r})")
    text = "".join(seen)
    expect("member=Activate" in text and '"activation-token"' in text,
           f"the token travels as Activate's \"activation-token\": {text[-600:]!r}")
    expect(app.proc.poll() is None, "the first instance keeps running")
    expect_clean_close(app, wait_for(app.content_box, "the window"))


def size_comes_back(world):
    app = world.launch()
    app.find_window()
    box = wait_for(app.content_box, "the window")
    expect_clean_close(app, box)
    state = read_state(world)["main"]
    expect((state["width"], state["height"]) == (1280, 800), f"the first run stores 1280x800: {state}")
    expect((state["x"], state["y"]) == (0, 0), f"no position is recorded on Wayland: {state}")

    # The size in the file is what the next start shows.
    state.update(width=1000, height=640)
    with open(os.path.join(world.root, STATE_FILE), "w") as f:
        json.dump({"main": state}, f)
    app = world.launch()
    app.find_window()
    box = wait_for(app.content_box, "the window")
    left, top, right, bottom = box
    expect((right - left + 1, bottom - top + 1) == (1000, 640), f"the window should come back at 1000x640: {box}")
    expect_clean_close(app, box)
    state = read_state(world)["main"]
    expect((state["width"], state["height"]) == (1000, 640), f"the size is kept: {state}")


if __name__ == "__main__":
    main([
        ("site_and_links", site_and_links),
        ("size_comes_back", size_comes_back),
        ("activation_token_is_passed_on", activation_token_is_passed_on),
    ], world=WaylandWorld)
