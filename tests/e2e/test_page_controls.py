#!/usr/bin/env python3
"""Zoom with Ctrl and the keys or the wheel, remembered across runs, and the
print dialog with Ctrl+P."""

import json
import os

from world import expect, expect_clean_exit, main, wait_for

SETTINGS = "data/com.tesbra.quinar/ajustes.json"

PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Quinar Sitio</title>
<style>body { margin: 0; background: #202020; }</style></head>
<body>
<script>
const report = (data) => fetch("/app/report", { method: "POST", body: JSON.stringify(data) });
for (const type of ["mousedown", "mouseup"]) {
  addEventListener(type, (e) => report({ kind: type, button: e.button, x: e.clientX, y: e.clientY }));
}
addEventListener("resize", () => report({ kind: "ancho", value: innerWidth }));
addEventListener("pageshow", () => report({ kind: "carga", value: innerWidth })
  .then(() => { document.title = "Quinar Sitio · listo"; }));
</script></body></html>"""


def start(world):
    with world.site.lock:
        world.site.reports.clear()
    if not world.site.server:
        world.site.page = PAGE
        world.site.start()
    app = world.launch()
    app.find_window()
    app.wait_title("Quinar Sitio · listo")
    return app


def width(world):
    """The page's latest innerWidth in CSS pixels."""
    rows = world.site.reports_of("carga") + world.site.reports_of("ancho")
    return rows[-1]["value"] if rows else None


def wait_width(world, expected, what):
    wait_for(lambda: width(world) is not None and abs(width(world) - expected) <= 1,
             f"{what}: innerWidth {expected:.0f} (it is {width(world)})")


def saved_zoom(world):
    try:
        with open(os.path.join(world.root, SETTINGS)) as f:
            return json.load(f).get("zoom")
    except FileNotFoundError:
        return None


def zoom_remembered(world):
    app = start(world)
    wait_for(lambda: width(world), "the page's width")
    full = width(world)
    app.key("ctrl+plus")
    wait_width(world, full / 1.1, "Ctrl+plus zooms to 110 %")
    app.key("ctrl+plus")
    wait_width(world, full / 1.2, "a second Ctrl+plus zooms to 120 %")
    wait_for(lambda: saved_zoom(world) == 1.2, "the level to be saved")

    # Back and forward buttons hand the page CSS pixels at any zoom.
    app.activate()
    world.x("xdotool", "mousemove", "--window", app.window, "600", "300", "click", "8")
    down = wait_for(lambda: world.site.reports_of("mousedown"), "button 8 to reach the page")[0]
    expect(down["button"] == 3, f"button 8 is the page's button 3: {down}")
    expect(abs(down["x"] - 600 / 1.2) <= 1 and abs(down["y"] - 300 / 1.2) <= 1,
           f"the pointer in CSS pixels at 120 %: {down}")
    expect_clean_exit(app)

    app = start(world)
    expect(abs(world.site.reports_of("carga")[0]["value"] - full / 1.2) <= 1,
           f"the first page shows at the remembered 120 %: {world.site.reports_of('carga')}")
    app.key("ctrl+0")
    wait_width(world, full, "Ctrl+0 goes back to 100 %")
    app.key("ctrl+minus")
    wait_width(world, full / 0.9, "Ctrl+minus zooms to 90 %")

    # Ctrl with the wheel: up zooms in, down zooms out.
    app.activate()
    world.x("xdotool", "mousemove", "--window", app.window, "400", "300", "keydown", "ctrl", "click", "4",
            "keyup", "ctrl")
    wait_width(world, full, "Ctrl with the wheel up zooms in a step")
    world.x("xdotool", "keydown", "ctrl", "click", "5", "keyup", "ctrl")
    wait_width(world, full / 0.9, "Ctrl with the wheel down zooms out a step")
    expect_clean_exit(app)
    expect(saved_zoom(world) == 0.9, f"the last level is kept: {saved_zoom(world)}")


def own_windows(world, app):
    return [w for w, pid, _ in world.managed_windows() if pid == app.proc.pid]


def print_dialog(world):
    app = start(world)
    before = len(world.site.requests)
    app.key("ctrl+p")
    dialog = wait_for(lambda: [w for w in own_windows(world, app) if int(w, 16) != int(app.window)],
                      "the print dialog to open in a window of its own")[0]
    world.x("wmctrl", "-i", "-c", dialog)
    wait_for(lambda: len(own_windows(world, app)) == 1, "the print dialog to close")
    # The page is as it was: the same document, still answering keys.
    expect([r for r in world.site.requests[before:] if r[0] == "GET"] == [], "closing the dialog loads nothing")
    app.key("ctrl+plus")
    wait_for(lambda: world.site.reports_of("ancho"), "the page to answer after the dialog")
    expect_clean_exit(app)


if __name__ == "__main__":
    main([
        ("zoom_remembered", zoom_remembered),
        ("print_dialog", print_dialog),
    ])
