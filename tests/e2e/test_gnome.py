#!/usr/bin/env python3
"""The program on GNOME Shell, on Wayland (headless) and on Xorg (the shell
as the window manager of Xvfb): the window comes forward, focused, with the
keyboard on the page, whichever way it went out of sight and whichever way
the user brings it back."""

from gnome import GnomeWorld, GnomeX11World
from test_wayland_sight import LIVE_PAGE, counts, visibility
from test_notifications import allow_in_settings
from world import Failure, expect, expect_clean_exit, main, wait_for

# The shell's own notifications, as its daemon has them: GNOME 43 keeps each
# beside its data in a plain object, GNOME 48 keeps them in a Map.
NOTIFICATIONS_JS = """(d => (d instanceof Map ? [...d] : Object.entries(d).map(([id, n]) => [id, n.notification]))
  .map(([id, n]) => ({id: Number(id), title: n.title, body: n.body})))(Main.notificationDaemon._fdoNotificationDaemon._notifications)"""

# The banner on screen, by the notification it shows.
BANNER_JS = "(b => b && b.notification ? {title: b.notification.title} : null)(Main.messageTray._banner)"

# The shell's own notices (GNOME 48's that the session is root's and that the
# screen does not lock), queued first and shown while the user is idle, are
# closed as the user would, the queued ones first: a banner closed leaves the
# next in the queue until the tray's next change.
CLOSE_NOTICES_JS = """(t => [...t._notificationQueue, ...(t._notification ? [t._notification] : [])]
  .map(n => (n.destroy(), n.title)))(Main.messageTray)"""
TRAY_JS = "(t => t._notificationQueue.length + (t._notification ? 1 : 0))(Main.messageTray)"

# The shell's handler of a click on the banner is the button's own
# (vfunc_clicked on GNOME 43 and 48): a click as the pointer makes it.
CLICK_BANNER_JS = "Main.messageTray._banner.emit('clicked', 1), 0"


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


def expect_forward(app, what):
    wait_for(app.forward, f"the window forward and focused {what} (it is {app.record()})")
    expect_key(app.world, "q", what)


def out_of_sight_and_back(world, app, hide, bring_back, what, told_hidden=True):
    """Hidden one way, brought back another: the page is told it is hidden
    (where the desktop hides it), then visible, and has the keyboard."""
    before = len(visibility(world))
    hide()
    if told_hidden:
        wait_for(lambda: visibility(world)[before:] == ["hidden"],
                 f"the page to be told it is hidden {what} (it said {visibility(world)[before:]})")
    bring_back()
    if told_hidden:
        wait_for(lambda: visibility(world)[before:] == ["hidden", "visible"],
                 f"the page to be told it is visible once back from {what} (it said {visibility(world)[before:]})")
    expect_forward(app, f"back from {what}")


def launcher_again(world, app, what):
    n = world.launch_from_launcher()
    code = world.launcher_exit(n)
    expect(code == 0, f"a second launch from the launcher should exit 0, got {code}: {world.launcher_stderr()}")
    expect_forward(app, f"after a second launch from the launcher {what}")


def full_screen_key(world, app):
    world.type("F11")
    wait_for(lambda: app.record()["fullscreen"], "F11 to make the window full-screen")
    world.type("F11")
    wait_for(lambda: not app.record()["fullscreen"], "F11 again to leave full screen")
    expect_forward(app, "after leaving full screen")


def on_the_desktop(world):
    """A day on the desktop: a first start; minimised and brought back from
    the overview, parked on another workspace and shown again; a click on
    the program in the dock while it is minimised, behind another window
    and on another workspace; F11. The window comes forward, focused, with
    the keyboard on the page, each time."""
    app = start(world)
    expect_forward(app, "on a first start")
    pid = app.proc.pid
    out_of_sight_and_back(world, app, lambda: world.minimize(pid), lambda: world.activate(pid), "minimised")
    # mutter keeps an X11 window on another workspace mapped: on Xorg the
    # page is not told.
    out_of_sight_and_back(world, app, lambda: world.to_workspace(pid, 1), lambda: world.show_workspace(1),
                          "another workspace", told_hidden=world.wayland)
    world.show_workspace(0)
    wait_for(lambda: world.current_workspace() == 0, "the first workspace shown")

    world.minimize(pid)
    launcher_again(world, app, "while minimised")
    other = world.other_window()
    expect(not app.forward(), "the other window is in front")
    launcher_again(world, app, "while behind another window")
    world.to_workspace(pid, 1 if world.current_workspace() == 0 else 0)
    launcher_again(world, app, "while on another workspace")
    expect(world.launcher_ids() and all(sid != "-" for sid, _ in world.launcher_ids()),
           f"the launcher gave a startup id: {world.launcher_ids()}")
    full_screen_key(world, app)
    if not world.wayland:
        # From a terminal: no startup id. (On Wayland such a launch has no
        # token to give, and mutter keeps the focus where it is.)
        world.minimize(pid)
        second = world.launch()
        code = second.wait_exit()
        expect(code == 0, f"a second launch from a terminal should exit 0, got {code}: {second.stderr()}")
        expect_forward(app, "after a second launch from a terminal while minimised")
    other.kill()
    expect_clean_exit(app)


def price_alert_banner(world, seen):
    banner = world.eval(BANNER_JS)
    if banner and banner["title"] not in seen:
        seen.append(banner["title"])
    return banner and banner["title"] == "BTC/USD"


def notification_click(world):
    """A price alert sent while the window is minimised: a click on its
    banner brings the window forward, focused, and the page hears it. On
    Xorg only: on Wayland GNOME 43 sends no activation token with the click,
    and the one GNOME 48 sends for an installed program (made at time 0)
    does not bring a minimised window up either."""
    allow_in_settings(world)
    app = start(world)
    expect_forward(app, "on a first start")
    closed = world.eval(CLOSE_NOTICES_JS)
    wait_for(lambda: world.eval(TRAY_JS) == 0, f"the shell's own notices closed ({closed})")
    before = len(visibility(world))
    world.minimize(app.proc.pid)
    wait_for(lambda: visibility(world)[before:] == ["hidden"], f"the page told it is hidden ({visibility(world)})")
    wait_for(lambda: [n for n in world.eval(NOTIFICATIONS_JS) if n["title"] == "BTC/USD"],
             "the price alert in the shell's notifications")
    seen = []
    try:
        wait_for(lambda: price_alert_banner(world, seen), "the price alert's banner on screen")
    except Failure as failure:
        raise Failure(f"{failure} (banners seen: {seen}; the shell's notifications: {world.eval(NOTIFICATIONS_JS)})") \
            from None
    world.eval(CLICK_BANNER_JS)
    wait_for(lambda: counts(world, "clic"), "the page to hear the click")
    expect_forward(app, "after a click on the price alert's banner")
    expect_clean_exit(app)


def on_xorg(test):
    def scenario(world):
        test(world)
    scenario.world = GnomeX11World
    return scenario


if __name__ == "__main__":
    main([
        ("on_the_desktop", on_the_desktop),
        ("on_the_desktop_x11", on_xorg(on_the_desktop)),
        ("notification_click_x11", on_xorg(notification_click)),
    ], world=GnomeWorld)
