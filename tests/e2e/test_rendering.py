#!/usr/bin/env python3
"""What pages rely on, drawn the way the program draws on this machine (a
machine without a GPU draws the page in shared memory): a WebGL context and
its canvas on the screen, a 2D canvas, CSS transitions and animations, a
video's frames; and the page told it is hidden while the window is
minimised or on another workspace, and visible, with the keyboard, when it
is back."""

import os

from test_start import web_process_environment
from world import expect, expect_clean_exit, main, wait_for

BLUE = (0x00, 0x00, 0xFF)  # the WebGL canvas, cleared
GREEN = (0x00, 0xFF, 0x00)  # the 2D canvas, filled
YELLOW = (0xFF, 0xFF, 0x00)  # the box once its transition and animation have run
MAGENTA = (0xFD, 0x00, 0xFC)  # the video's frames, as VP8 decodes them

# Three seconds of 160x120 magenta in WebM (VP8), made with GStreamer:
#   gst-launch-1.0 videotestsrc pattern=solid-color foreground-color=0xffff00ff num-buffers=30
#     ! video/x-raw,width=160,height=120,framerate=10/1 ! vp8enc deadline=1 ! webmmux ! filesink ...
VIDEO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "magenta.webm")

VIDEO_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Quinar</title>
<style>body { margin: 0; background: #202020; } video { width: 320px; height: 240px; }</style></head>
<body><video src="/app/magenta.webm" muted loop></video>
<script>
const report = (data) => fetch("/app/report", { method: "POST", body: JSON.stringify(data) });
const video = document.querySelector("video");
let reported = false;
video.addEventListener("timeupdate", () => {
  if (!reported && video.currentTime > 0.5) { reported = true; report({ kind: "video", time: video.currentTime }); }
});
video.addEventListener("error", () => report({ kind: "video-error", code: video.error && video.error.code }));
addEventListener("load", () => {
  video.play().catch((e) => report({ kind: "video-error", code: String(e) }));
  document.title = "Quinar listo";
});
</script></body></html>"""

PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Quinar</title>
<style>
body { margin: 0; background: #202020; }
canvas, #caja { display: inline-block; width: 120px; height: 120px; margin: 8px; }
#caja { background: #800000; transition: background-color 0.3s; }
#caja.fin { background: #ffff00; animation: latido 0.2s 2; }
@keyframes latido { from { transform: scale(0.9); } to { transform: scale(1); } }
</style></head>
<body><canvas id="gl" width="120" height="120"></canvas><canvas id="dos" width="120" height="120"></canvas>
<div id="caja"></div>
<script>
const report = (data) => fetch("/app/report", { method: "POST", body: JSON.stringify(data) });
const gl = document.getElementById("gl").getContext("webgl", { preserveDrawingBuffer: true });
if (gl) { gl.clearColor(0, 0, 1, 1); gl.clear(gl.COLOR_BUFFER_BIT); }
const two = document.getElementById("dos").getContext("2d");
two.fillStyle = "#00ff00";
two.fillRect(0, 0, 120, 120);
const caja = document.getElementById("caja");
caja.addEventListener("transitionend", () => report({ kind: "transicion" }));
caja.addEventListener("animationend", () => report({ kind: "animacion" }));
addEventListener("keydown", (e) => report({ kind: "tecla", key: e.key }));
document.addEventListener("visibilitychange", () => report({ kind: "visibilidad", value: document.visibilityState }));
addEventListener("load", () => {
  report({ kind: "webgl", value: !!gl });
  requestAnimationFrame(() => requestAnimationFrame(() => caja.classList.add("fin")));
  document.title = "Quinar listo";
});
</script></body></html>"""


def start(world, page=PAGE):
    world.site.page = page
    world.site.start()
    app = world.launch()
    app.find_window()
    app.wait_title("Quinar listo")
    return app


def page_features(world):
    app = start(world)
    env = web_process_environment(app)
    expect(env.get("WEBKIT_DISABLE_DMABUF_RENDERER") == "1",
           f"without a GPU the page is drawn in shared memory: {env.get('WEBKIT_DISABLE_DMABUF_RENDERER')!r}")
    webgl = wait_for(lambda: world.site.reports_of("webgl"), "the page to say whether it has WebGL")[0]
    expect(webgl["value"] is True, f"the page gets a WebGL context: {webgl}")
    for rgb, what in ((BLUE, "the WebGL canvas"), (GREEN, "the 2D canvas"), (YELLOW, "the box after its transition")):
        wait_for(lambda: app.find_colour(rgb, minimum=2000), f"{what} on the screen")
    wait_for(lambda: world.site.reports_of("transicion"), "the CSS transition to end")
    wait_for(lambda: world.site.reports_of("animacion"), "the CSS animation to end")
    expect_clean_exit(app)


def video_plays(world):
    with open(VIDEO, "rb") as f:
        world.site.files["/app/magenta.webm"] = ("video/webm", f.read())
    app = start(world, VIDEO_PAGE)
    wait_for(lambda: world.site.reports_of("video") or world.site.reports_of("video-error"),
             "the video to play past half a second")
    expect(not world.site.reports_of("video-error"), f"the video plays: {world.site.reports_of('video-error')}")
    wait_for(lambda: app.find_colour(MAGENTA, minimum=20000, tolerance=12), "the video's frames on the screen")
    expect_clean_exit(app)


def visibility(world):
    return [r["value"] for r in world.site.reports_of("visibilidad")]


def hidden_while_unmapped(world):
    app = start(world)
    steps = [
        (lambda: world.x("xdotool", "windowminimize", "--sync", app.window), "hidden", "minimised"),
        (app.activate, "visible", "restored"),
        (lambda: world.x("wmctrl", "-s", "1"), "hidden", "on another workspace"),
        (lambda: world.x("wmctrl", "-s", "0"), "visible", "back on its workspace"),
    ]
    for act, state, what in steps:
        before = len(visibility(world))
        act()
        wait_for(lambda: visibility(world)[before:] == [state],
                 f"the page to be {state} with the window {what} (it said {visibility(world)})")
    # Back on screen, the page has the keyboard and draws again.
    app.activate()
    world.x("xdotool", "type", "q")
    wait_for(lambda: [r for r in world.site.reports_of("tecla") if r["key"] == "q"],
             "typing to reach the page once the window is back")
    wait_for(lambda: app.find_colour(BLUE, minimum=2000), "the page drawn again")
    expect_clean_exit(app)


def hidden_by_what_the_window_manager_says(world):
    """A compositing window manager (GNOME's, on Xorg) keeps the windows of
    a workspace not shown mapped: what it says of the workspaces and of the
    window's state counts.
    Openbox unmaps them, so here its words are set on the root window and on
    the program's window directly, and the window stays mapped throughout."""
    app = start(world)
    wait_for(lambda: "0" in world.x("xprop", "-root", "_NET_CURRENT_DESKTOP").stdout, "openbox's workspace 0")

    def set_current(n):
        world.x("xprop", "-root", "-f", "_NET_CURRENT_DESKTOP", "32c", "-set", "_NET_CURRENT_DESKTOP", str(n))

    def set_window(n):
        world.x("xprop", "-id", app.window, "-f", "_NET_WM_DESKTOP", "32c", "-set", "_NET_WM_DESKTOP", str(n))

    steps = [
        (lambda: set_current(1), "hidden", "the workspace shown is another"),
        (lambda: set_current(0), "visible", "its workspace shown again"),
        (lambda: set_window(1), "hidden", "moved to another workspace"),
        (lambda: set_window(0xFFFFFFFF), "visible", "on every workspace"),
        # Minimised, but kept mapped (KWin's "keep thumbnails").
        (lambda: world.x("xprop", "-id", app.window, "-f", "_NET_WM_STATE", "32a", "-set", "_NET_WM_STATE",
                         "_NET_WM_STATE_HIDDEN"), "hidden", "called hidden"),
        (lambda: world.x("xprop", "-id", app.window, "-remove", "_NET_WM_STATE"), "visible", "hidden no more"),
    ]
    for act, state, what in steps:
        before = len(visibility(world))
        act()
        wait_for(lambda: visibility(world)[before:] == [state],
                 f"the page to be {state} with {what} (it said {visibility(world)})")
        expect("IsViewable" in world.x("xwininfo", "-id", app.window).stdout, f"the window stays mapped ({what})")
    # Shown again, the page has the keyboard and draws.
    world.x("xdotool", "type", "q")
    wait_for(lambda: [r for r in world.site.reports_of("tecla") if r["key"] == "q"],
             "typing to reach the page once the window is back")
    wait_for(lambda: app.find_colour(BLUE, minimum=2000), "the page drawn again")
    expect_clean_exit(app)


if __name__ == "__main__":
    main([
        ("page_features", page_features),
        ("video_plays", video_plays),
        ("hidden_while_unmapped", hidden_while_unmapped),
        ("hidden_by_what_the_window_manager_says", hidden_by_what_the_window_manager_says),
    ])
