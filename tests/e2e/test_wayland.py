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


def maximised_unmaximises_to_its_size(world):
    """A window first shown maximised: the compositor never saw its normal
    size, yet closing it maximised keeps that size, and un-maximising gives
    it back; the position that an X11 session recorded survives Wayland
    runs, which cannot read one."""
    state = {"width": 1000, "height": 700, "x": 300, "y": 200, "prev_x": 240, "prev_y": 150, "maximized": True,
             "visible": True, "decorated": True, "fullscreen": False}
    path = os.path.join(world.root, STATE_FILE)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump({"main": state}, f)

    def size(box):
        return (box[2] - box[0] + 1, box[3] - box[1] + 1) if box else None

    def maximised(app):
        app.find_window()
        return wait_for(lambda: (b := app.content_box()) and size(b)[0] == 1600 and b, "the window maximised")

    app = world.launch()
    expect_clean_close(app, maximised(app))
    written = read_state(world)["main"]
    expect(written == state, f"closed maximised, the record keeps the size from before: {written}")

    app = world.launch()
    box = maximised(app)
    # GTK's own title bar, above the content: a double click un-maximises.
    x, y = (box[0] + box[2]) // 2, box[1] - 19
    world.x("xdotool", "mousemove", "1900", "1070", "sleep", "0.1", "mousemove", str(x), str(y), "sleep", "0.1",
            "click", "--repeat", "2", "--delay", "80", "1")
    box = wait_for(lambda: (b := app.content_box()) and size(b) == (1000, 700) and b,
                   f"the window un-maximised at 1000x700 (it shows {size(app.content_box())})")
    expect_clean_close(app, box)
    written = read_state(world)["main"]
    expect(written == {**state, "maximized": False}, f"the size and the X11 position are kept: {written}")


if __name__ == "__main__":
    main([
        ("site_and_links", site_and_links),
        ("size_comes_back", size_comes_back),
        ("activation_token_is_passed_on", activation_token_is_passed_on),
        ("maximised_unmaximises_to_its_size", maximised_unmaximises_to_its_size),
    ], world=WaylandWorld)
