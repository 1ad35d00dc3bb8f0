#!/usr/bin/env python3
"""Hostile input and odd environments, one fault at a time: a FIFO in place
of the window state file, something in the way of its old temporary name, a
burst of hand-over calls on the bus, a data home that is not UTF-8, the
signals of a logout, and a site that tries to read the program's own scheme.
None of them may hang the program or lose its data."""

import os
import signal
import subprocess
import time

from test_window_state import move_and_resize, open_window, read_main, settle, state_path
from world import WAIT, expect, expect_clean_exit, main

# Any program on the session bus may call the hand-over method; this one
# sends a burst of calls that expect no reply, as fast as the bus takes them.
FLOOD = r"""
import sys
from gi.repository import Gio, GLib
bus = Gio.DBusConnection.new_for_address_sync(
    sys.argv[1], Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
for _ in range(int(sys.argv[2])):
    call = Gio.DBusMessage.new_method_call("com.tesbra.quinar.SingleInstance", "/com/tesbra/quinar/SingleInstance",
                                           "org.SingleInstance.DBus", "ExecuteCallback")
    call.set_body(GLib.Variant("(ass)", (["quinar", "--flood"], "/")))
    call.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED)
    bus.send_message(call, Gio.DBusSendMessageFlags.NONE)
bus.flush_sync()
"""


def fifo_in_place_of_the_state_file(world):
    path = state_path(world)
    os.makedirs(os.path.dirname(path))
    os.mkfifo(path)
    app = world.launch()
    app.find_window()
    settle(app, WIDTH=1280, HEIGHT=800)
    expect_clean_exit(app)
    read_main(path)  # the FIFO is replaced by a file in the written form


def directory_at_the_old_temporary_name(world):
    path = state_path(world)
    os.makedirs(path + ".tmp/in-the-way")
    app = open_window(world)
    settle(app, WIDTH=1280, HEIGHT=800)
    move_and_resize(app, 200, 150, 900, 640)
    expect_clean_exit(app)
    rec = read_main(path)
    expect((rec["width"], rec["height"]) == (900, 640), f"the save should go through: {rec}")
    left = sorted(set(os.listdir(os.path.dirname(path))) - {".window-state.json", ".window-state.json.tmp"})
    expect(not left, f"a save leaves no temporary file: {left}")


def close_after_a_burst_of_hand_over_calls(world):
    app = open_window(world)
    settle(app, WIDTH=1280, HEIGHT=800)
    # Debian's python3, which has GObject introspection.
    subprocess.run(["/usr/bin/python3", "-c", FLOOD, world.env["DBUS_SESSION_BUS_ADDRESS"], "20000"],
                   env=world.env, check=True, timeout=2 * WAIT)
    started = time.monotonic()
    world.x("wmctrl", "-i", "-c", app.window)
    code = app.wait_exit(timeout=10)
    expect(code == 0, f"the close should exit 0, got {code}\n{app.stderr()}")
    print(f"  closed {time.monotonic() - started:.1f}s after the burst", flush=True)


# A site page that tries to read the start page on the program's own scheme
# and to frame it, and reports what it could read.
PROBING_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Sitio</title>
<style>body { margin: 0; background: #202020; } iframe { width: 400px; height: 300px; border: 0; }</style>
</head><body>
<script>
const LOCAL = "quinar://localhost/index.html";
const settle = (promise, ms) => Promise.race([promise, new Promise((r) => setTimeout(() => r("no answer"), ms))]);
function syncXhr() {
  try {
    const x = new XMLHttpRequest();
    x.open("GET", LOCAL, false);
    x.send();
    return `read ${x.status} ${x.responseText.length}`;
  } catch (e) { return `refused ${e.name}`; }
}
const asyncXhr = () => new Promise((resolve) => {
  const x = new XMLHttpRequest();
  x.open("GET", LOCAL);
  x.onload = () => resolve(`read ${x.status} ${x.responseText.length}`);
  x.onerror = () => resolve("refused");
  x.send();
});
const fetched = () => fetch(LOCAL).then((r) => r.text().then((t) => `read ${r.status} ${t.length}`),
                                        (e) => `refused ${e.name}`);
(async () => {
  const frame = document.createElement("iframe");
  frame.src = LOCAL;
  document.body.append(frame);
  const result = { sync: syncXhr(), async: await settle(asyncXhr(), 5000), fetch: await settle(fetched(), 5000) };
  await fetch("/app/report", { method: "POST", body: JSON.stringify(result) });
  document.title = "Sitio · probado";
})();
</script></body></html>
"""
CANDLE_GREEN = (0x26, 0xA6, 0x9A)  # the start page's drawing


def site_cannot_read_the_local_scheme(world):
    world.site.page = PROBING_PAGE
    world.site.start()
    app = open_window(world)
    app.wait_title("Sitio · probado")
    probes = world.site.reports[-1]
    for name in ("sync", "async", "fetch"):
        expect(probes[name].startswith("refused"), f"the site's {name} request read the local scheme: {probes}")
    # A framed start page would paint its candles within the frame by now;
    # give it a moment more all the same.
    time.sleep(1)
    expect(app.find_colour(CANDLE_GREEN, minimum=20) is None, "the site framed the start page")
    expect_clean_exit(app)


# A site page that reports the cookie and the local storage that it finds,
# then keeps both for the next start.
REMEMBERING_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Sitio</title></head><body>
<script>
const seen = { cookie: document.cookie, stored: localStorage.getItem("sesion") };
document.cookie = "sesion=ana; max-age=86400; path=/";
localStorage.setItem("sesion", "ana");
fetch("/app/report", { method: "POST", body: JSON.stringify(seen) }).then(() => { document.title = "Sitio · visto"; });
</script></body></html>
"""


def data_home_that_is_not_utf8(world):
    """WebKit cannot take such a folder name: the data goes under the home
    folder's .local/share instead, and never into the launch folder."""
    world.site.page = REMEMBERING_PAGE
    world.site.start()
    launch_folder = os.path.join(world.root, "launch")
    os.makedirs(launch_folder)
    env = {"XDG_DATA_HOME": os.fsdecode(os.fsencode(world.root) + b"/datos\xff")}
    for start, expected in enumerate([{"cookie": "", "stored": None}, {"cookie": "sesion=ana", "stored": "ana"}]):
        app = world.launch(env=env, cwd=launch_folder)
        app.find_window()
        app.wait_title("Sitio · visto")
        expect(world.site.reports[-1] == expected,
               f"start {start + 1}: the site should find {expected}, it found {world.site.reports[-1]}")
        expect_clean_exit(app)
        left = os.listdir(launch_folder)
        expect(not left, f"start {start + 1}: the launch folder should stay empty: {left}")
    data_dir = os.path.join(world.env["HOME"], ".local/share/com.tesbra.quinar")
    expect(os.path.isfile(os.path.join(data_dir, "cookies")), f"the cookie file should be in {data_dir}")


def signals_end_like_a_close(world):
    """SIGTERM, SIGINT and SIGHUP: exit 0 with the window's last size and
    position in the file."""
    path = state_path(world)
    for number, (sig, size) in enumerate([(signal.SIGTERM, (1000, 700)), (signal.SIGINT, (900, 600)),
                                          (signal.SIGHUP, (800, 640))]):
        app = open_window(world)
        steady = settle(app, WIDTH=1280, HEIGHT=800) if number == 0 else app.geometry()
        move_and_resize(app, 100 + 60 * number, 80 + 40 * number, *size)
        origin = app.frame_origin()
        app.proc.send_signal(sig)
        code = app.wait_exit()
        expect(code == 0, f"{sig.name} should end the program with status 0, got {code}\n{app.stderr()}")
        expect(not app.criticals(), f"{sig.name}: critical warnings on stderr:\n" + "\n".join(app.criticals()))
        rec = read_main(path)
        expect((rec["width"], rec["height"], rec["x"], rec["y"]) == (*size, *origin),
               f"{sig.name}: the file should hold {size} at {origin} (started at {steady}): {rec}")
    # The bus name was given back: the next launch opens its own window.
    app = open_window(world)
    settle(app, WIDTH=800, HEIGHT=640)
    expect_clean_exit(app)


# A title with a bell, an escape sequence and a right-to-left override that
# would make "informe\u202efdp.exe" read "informeexe.pdf".
HOSTILE_TITLE_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Sitio</title></head><body>
<script>document.title = "Alerta\\u0007\\u001b[31m informe\\u202efdp.exe \\u2067x\\u2069 \\u0085fin";</script>
</body></html>
"""


def title_is_plain_text(world):
    world.site.page = HOSTILE_TITLE_PAGE
    world.site.start()
    app = open_window(world)
    app.wait_title("Alerta[31m informefdp.exe x fin")
    expect_clean_exit(app)


# A price in the title after a NUL, which the engine would end the title at.
NUL_TITLE_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Sitio</title></head><body>
<script>document.title = "Precio\\u0000 BTC";</script>
</body></html>
"""


def title_with_a_nul_is_whole(world):
    world.site.page = NUL_TITLE_PAGE
    world.site.start()
    app = open_window(world)
    app.wait_title("Precio BTC")
    expect_clean_exit(app)


if __name__ == "__main__":
    main([
        ("fifo_in_place_of_the_state_file", fifo_in_place_of_the_state_file),
        ("directory_at_the_old_temporary_name", directory_at_the_old_temporary_name),
        ("signals_end_like_a_close", signals_end_like_a_close),
        ("close_after_a_burst_of_hand_over_calls", close_after_a_burst_of_hand_over_calls),
        ("site_cannot_read_the_local_scheme", site_cannot_read_the_local_scheme),
        ("data_home_that_is_not_utf8", data_home_that_is_not_utf8),
        ("title_is_plain_text", title_is_plain_text),
        ("title_with_a_nul_is_whole", title_with_a_nul_is_whole),
    ])
