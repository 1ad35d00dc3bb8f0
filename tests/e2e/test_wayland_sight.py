#!/usr/bin/env python3
"""A live chart parked out of sight on Wayland (sway, which hides the
windows of a workspace not shown): the page is told it is hidden and stops
drawing, whichever way the program draws; shown again, it draws every tick
and has the keyboard; and a notification sent while it is parked reaches
the desktop, whose click brings the window back."""

from sway import SwayWorld
from test_notifications import Service, allow_in_settings
from world import Failure, expect, expect_clean_exit, main, wait_for

# A tick every 100 ms, each drawn in the next animation frame, as a live
# chart does; the page reports its counts twice a second (a hidden page's
# timers may slow to one a second).
LIVE_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Quinar</title>
<style>body { margin: 0; background: #202020; }</style></head>
<body><canvas id="grafico" width="300" height="200"></canvas>
<script>
const report = (data) => fetch("/app/report", { method: "POST", body: JSON.stringify(data) });
const ctx = document.getElementById("grafico").getContext("2d");
let ticks = 0, drawn = 0;
setInterval(() => {
  ticks++;
  requestAnimationFrame(() => {
    drawn++;
    ctx.fillStyle = drawn % 2 ? "#00ff00" : "#00c000";
    ctx.fillRect(0, 0, 300, 200);
  });
}, 100);
const count = (kind) => report({ kind, ticks, drawn, visibility: document.visibilityState });
addEventListener("keydown", (e) => report({ kind: "tecla", key: e.key }));
document.addEventListener("visibilitychange", () => {
  count("visibilidad");
  if (document.visibilityState === "hidden" && Notification.permission === "granted") {
    const n = new Notification("BTC/USD", { body: "El precio cruzó 100 000" });
    n.onclick = () => count("clic");
  }
});
setInterval(() => count("cuenta"), 500);
addEventListener("load", () => { document.title = "Quinar listo"; });
</script></body></html>"""

def counts(world, kind="cuenta"):
    return world.site.reports_of(kind)


def visibility(world):
    return [r["visibility"] for r in counts(world, "visibilidad")]


def start(world, env=None):
    world.site.page = LIVE_PAGE
    world.site.start()
    app = world.launch(env=env)
    app.find_window()
    app.wait_title("Quinar listo")
    return app


def drawing(world, what):
    """Waits for two seconds of ticks after now, then for the frame of each
    of them to have run. A count may be sent while some ticks' frames are
    still on their way (more of them on a loaded machine); a page that does
    not draw, or drops a frame, never catches up."""
    first = wait_for(lambda: counts(world) and counts(world)[-1], f"the page's counts ({what})")
    last = wait_for(lambda: next((r for r in counts(world) if r["ticks"] >= first["ticks"] + 20), None),
                    f"two seconds of ticks ({what})")
    try:
        return wait_for(lambda: next((r for r in counts(world) if r["drawn"] >= last["ticks"]), None),
                        f"every tick drawn {what}")
    except Failure as failure:
        raise Failure(f"{failure}: {first} -> {last} -> {counts(world)[-1]}") from None


def expect_keyboard(world, what):
    world.type("q")
    wait_for(lambda: [r for r in counts(world, "tecla") if r["key"] == "q"], f"typing to reach the page {what}")


def park(world, app):
    before = len(visibility(world))
    world.sway(f"[pid={app.proc.pid}]", "move", "container", "to", "workspace", "2")
    expect(world.visible_workspace() == "1", f"workspace 1 stays shown: {world.visible_workspace()}")
    wait_for(lambda: visibility(world)[before:] == ["hidden"],
             f"the page to be told it is hidden once parked (it said {visibility(world)})")


def parked_and_shown(world, env=None):
    app = start(world, env)
    drawing(world, "on screen")
    expect(visibility(world) == [], f"the page was visible from the start: {visibility(world)}")

    park(world, app)
    hidden_at = counts(world, "visibilidad")[-1]
    # A count sent while parked, then three more (a hidden page's timers may
    # slow to one a second), with ticks in between.
    at = wait_for(lambda: next((i for i, r in enumerate(counts(world)) if r["ticks"] > hidden_at["ticks"]), None),
                  "the page's counts while parked")

    def three_more():
        rows = counts(world)
        return len(rows) > at + 3 and rows[at + 3]["ticks"] > rows[at]["ticks"] + 1 and rows[at + 3]

    last = wait_for(three_more, "three more counts while parked")
    first = counts(world)[at]
    expect(first["visibility"] == last["visibility"] == "hidden", f"hidden while parked: {first}, {last}")
    expect(last["drawn"] == first["drawn"], f"nothing drawn while parked: {first} -> {last}")

    before = len(visibility(world))
    world.sway("workspace", "2")
    wait_for(lambda: visibility(world)[before:] == ["visible"],
             f"the page to be told it is visible once shown (it said {visibility(world)})")
    drawing(world, "once shown again")
    expect_keyboard(world, "once shown again")
    expect_clean_exit(app)


def parked_and_shown_composited(world):
    """WebKit's own drawing path (composited frames handed to the window),
    as on a machine with a GPU: the same."""
    parked_and_shown(world, env={"WEBKIT_DISABLE_DMABUF_RENDERER": "0"})


def notification_while_parked(world):
    allow_in_settings(world)
    service = Service(world)
    app = start(world)
    drawing(world, "on screen")
    park(world, app)
    sent = service.first_arrival(app, "the notification sent while parked to reach the desktop")
    expect(sent["summary"] == "BTC/USD", f"what arrived: {sent}")

    # The service asks the compositor for a token for the user's click.
    before = len(visibility(world))
    service.click(sent["id"], world.activation_token())
    wait_for(lambda: counts(world, "clic"), "the page to hear the click")
    wait_for(lambda: visibility(world)[before:] == ["visible"],
             f"a click on the notification to bring the window back on screen (it said {visibility(world)}; "
             f"workspace shown: {world.visible_workspace()})")
    drawing(world, "once brought back")
    expect_keyboard(world, "once brought back")
    code = app.close()
    expect(code == 0, f"closing the window should exit 0, got {code}\n{app.stderr()}")


if __name__ == "__main__":
    main([
        ("parked_and_shown", parked_and_shown),
        ("parked_and_shown_composited", parked_and_shown_composited),
        ("notification_while_parked", notification_while_parked),
    ], world=SwayWorld)
