#!/usr/bin/env python3
"""One instance per session: a second launch hands over to the running one
over D-Bus and exits 0; the running one brings its window forward."""

import os
import signal
import subprocess
import sys
import threading

from world import WAIT, App, Failure, expect, main, wait_for

NAME = "com.tesbra.quinar.SingleInstance"
PATH = "/com/tesbra/quinar/SingleInstance"
STATE_FILE = "config/com.tesbra.quinar/.window-state.json"


def gdbus(world, *args, env=None):
    e = dict(world.env)
    e.update(env or {})
    return subprocess.run(["gdbus", *args], env=e, capture_output=True, text=True, timeout=60)


def name_has_owner(world):
    r = gdbus(world, "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
              "--method", "org.freedesktop.DBus.NameHasOwner", NAME)
    return r.stdout.strip() == "(true,)"


def wm_state(world, window):
    return world.x("xprop", "-id", window, "_NET_WM_STATE").stdout


def minimise(world, app):
    # Asked again, as a user would click again, when the window is not
    # minimised within a few seconds: once in some forty loaded runs the
    # request right after a second launch came to nothing.
    for attempt in range(3):
        world.x("xdotool", "windowminimize", "--sync", app.window)
        try:
            wait_for(lambda: "_NET_WM_STATE_HIDDEN" in wm_state(world, app.window), "the window to be minimised",
                     timeout=WAIT / 3)
            return
        except Failure:
            if attempt == 2:
                raise


def expect_forward(world, app, what):
    wait_for(lambda: "_NET_WM_STATE_HIDDEN" not in wm_state(world, app.window), f"{what} to un-minimise the window")
    wait_for(lambda: world.x("xdotool", "getactivewindow").stdout.strip() == app.window,
             f"{what} to give the window the focus")


def quinar_windows(world):
    """By class, not by title: the title is briefly empty while the site
    replaces the start page."""
    return [w for w, _, cls in world.managed_windows() if cls == "com.tesbra.quinar.com.tesbra.quinar"]


def state_file_snapshot(world):
    path = os.path.join(world.root, STATE_FILE)
    try:
        st = os.stat(path)
        with open(path, "rb") as f:
            return (st.st_mtime_ns, f.read())
    except FileNotFoundError:
        return None


def spawn(world, argv, env):
    """The program started by another command line or environment."""
    return App(world, world._spawn(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True))


def expect_handed_over(second, what):
    code = second.wait_exit()
    expect(code == 0, f"{what} should exit 0, got {code}:\n{second.stderr()}")
    expect(second.stderr() == "", f"{what} printed:\n{second.stderr()}")


def second_launch(world):
    # A state file from an earlier run, which a second launch must not touch.
    first = world.launch()
    first.find_window()
    expect(first.close() == 0, "the first run exits 0")
    before = state_file_snapshot(world)
    expect(before is not None, "a normal exit writes the state file")

    app = world.launch()
    app.find_window()
    wait_for(lambda: name_has_owner(world), "the first instance to own the bus name")
    cases = [
        ("a launch without arguments", [], None),
        ("a launch with arguments", ["--abrir", "https://otro.example/", "\udcff"], None),
        ("a launch from a deleted folder", ["x"], "deleted"),
    ]
    for what, args, cwd in cases:
        minimise(world, app)
        if cwd == "deleted":
            gone = os.path.join(world.root, "gone")
            os.makedirs(gone)
            second = spawn(world, ["sh", "-c", 'cd "$1" && rmdir "$1" && exec "$0" x', world.binary, gone],
                           world.env)
        else:
            second = world.launch([os.fsencode(a).decode("utf-8", "surrogateescape") for a in args])
        expect_handed_over(second, what)
        expect_forward(world, app, what)
        expect(len(quinar_windows(world)) == 1, f"{what} opened a window of its own")
    expect(state_file_snapshot(world) == before, "a second launch must not touch the window-state file")
    expect(app.proc.poll() is None, "the first instance keeps running")
    expect(app.close() == 0, "the first instance exits 0")

    # After a normal exit the next launch owns the name and opens its window.
    wait_for(lambda: not name_has_owner(world), "the name to be given back")
    nxt = world.launch()
    nxt.find_window()
    wait_for(lambda: name_has_owner(world), "the next launch to own the name")
    expect(nxt.close() == 0, "the next launch exits 0")


class StartupMessages:
    """The startup-notification messages that reach the root window, read by
    tests/e2e/startup_messages.py."""

    def __init__(self, world):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "startup_messages.py")
        self.proc = world._spawn([sys.executable, script], env=world.env, stdout=subprocess.PIPE, text=True)
        self.lines = []
        ready = threading.Event()

        def read():
            for line in self.proc.stdout:
                if line.strip() == "ready":
                    ready.set()
                else:
                    self.lines.append(line.rstrip("\n"))

        threading.Thread(target=read, daemon=True).start()
        wait_for(ready.is_set, "the startup-message watcher to select the root window's messages")


def second_launch_ends_launch_feedback(world):
    app = world.launch()
    app.find_window()
    wait_for(lambda: name_has_owner(world), "the first instance to own the bus name")
    messages = StartupMessages(world)
    # As a launcher writes it: <launcher>-<pid>-<host>-<program>-<n>_TIME<t>;
    # the timestamp 0 stands for "now".
    startup_id = "lanzador-4242-maquina-quinar-1_TIME0"
    minimise(world, app)
    second = world.launch(env={"DESKTOP_STARTUP_ID": startup_id})
    expect_handed_over(second, "a launch with a startup id")
    # The value may be quoted: remove: ID="...".
    wait_for(lambda: any(line.startswith("remove: ID=") and startup_id in line for line in messages.lines),
             f"the launch's feedback to end with a remove message for {startup_id} (seen: {messages.lines})")
    expect_forward(world, app, "a launch with a startup id")
    startup_prop = world.x("xprop", "-id", app.window, "_NET_STARTUP_ID").stdout
    expect(startup_id in startup_prop,
           f"the running instance presents its window with the launch's id: {startup_prop.strip()}")
    expect(len(quinar_windows(world)) == 1, "the launch opened a window of its own")

    # A launch without an id has no feedback to end, and hands over as ever.
    before = list(messages.lines)
    minimise(world, app)
    plain = world.launch()
    expect_handed_over(plain, "a launch without a startup id")
    expect_forward(world, app, "a launch without a startup id")
    expect(messages.lines == before, f"a launch without an id sends no startup message: {messages.lines}")
    expect(app.close() == 0, "the first instance exits 0")


def launch_during_start_up(world):
    app = world.launch()
    # As soon as the name is owned, and most likely before the window exists.
    wait_for(lambda: name_has_owner(world), "the first instance to own the bus name", interval=0.005)
    second = world.launch()
    expect_handed_over(second, "a launch during start-up")
    app.find_window()
    expect(len(quinar_windows(world)) == 1, "one window")
    expect(app.close() == 0, "the first instance exits 0")


def bus_interface(world):
    app = world.launch()
    app.find_window()
    wait_for(lambda: name_has_owner(world), "the bus name")
    xml = gdbus(world, "introspect", "--session", "--xml", "--dest", NAME, "--object-path", PATH).stdout
    for line in ('<interface name="org.SingleInstance.DBus">', '<method name="ExecuteCallback">',
                 '<arg type="as" name="argv" direction="in"/>', '<arg type="s" name="cwd" direction="in"/>'):
        expect(line in xml, f"the introspection data should hold {line}:\n{xml}")

    minimise(world, app)
    r = gdbus(world, "call", "--session", "--dest", NAME, "--object-path", PATH,
              "--method", "org.SingleInstance.DBus.ExecuteCallback", "['otro', 'programa']", "/tmp")
    expect(r.returncode == 0 and r.stdout.strip() == "()", f"a right call gets an empty reply: {r.stdout}{r.stderr}")
    expect_forward(world, app, "a gdbus call")

    minimise(world, app)
    r = gdbus(world, "call", "--session", "--dest", NAME, "--object-path", PATH,
              "--method", "org.SingleInstance.DBus.ExecuteCallback", "/tmp")
    expect(r.returncode != 0 and "Error" in r.stderr, f"a wrong signature gets an error reply: {r.stdout}{r.stderr}")
    expect("_NET_WM_STATE_HIDDEN" in wm_state(world, app.window), "a wrong call must not reach the window")
    r = gdbus(world, "call", "--session", "--dest", NAME, "--object-path", PATH,
              "--method", "org.freedesktop.DBus.Peer.Ping")
    expect(r.returncode == 0, f"Peer.Ping answers: {r.stderr}")
    expect(app.close() == 0, "exits 0")
    expect(not app.criticals(), "critical warnings:\n" + "\n".join(app.criticals()))


def without_a_bus(world):
    # No bus anywhere: no address, no runtime folder, nothing at /run/user.
    subprocess.run(["mount", "-t", "tmpfs", "none", "/run/user"], check=False)
    try:
        launches = []
        for _ in range(2):
            e = {k: v for k, v in world.env.items() if k not in ("DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")}
            app = spawn(world, [world.binary], e)
            app.find_window()
            launches.append(app)
        expect(len(quinar_windows(world)) == 2, "without a bus every launch opens its own window")
        for app in launches:
            expect(app.close() == 0, "each exits 0")
    finally:
        subprocess.run(["umount", "/run/user"], check=False)


def stopped_instance(world):
    app = world.launch()
    app.find_window()
    wait_for(lambda: name_has_owner(world), "the bus name")
    os.kill(app.proc.pid, signal.SIGSTOP)
    try:
        second = world.launch()
        code = second.wait_exit(timeout=60)  # the bus gives up on the reply after 25 s
        expect(code == -6, f"the second launch aborts when no reply comes, got {code}")
        expect("no se pudo abrir Quinar: failed to forward arguments to the running instance: " in second.stderr(),
               f"the fatal report names the failure:\n{second.stderr()}")
    finally:
        os.kill(app.proc.pid, signal.SIGCONT)
    expect(app.close() == 0, "the first instance still exits 0")


def key_after_second_launch(world):
    """The window comes back with the keyboard on the page: a key typed
    right after a second launch reaches it, as before the window went away,
    whether it was minimised or behind another window, from a terminal or
    from a launcher that gave a startup id."""
    from test_wayland_sight import LIVE_PAGE, counts

    world.site.page = LIVE_PAGE
    world.site.start()
    app = world.launch()
    app.find_window()
    app.wait_title("Quinar listo")

    def typed(what):
        before = len(counts(world, "tecla"))
        world.x("xdotool", "key", "q")
        wait_for(lambda: [r for r in counts(world, "tecla")[before:] if r["key"] == "q"],
                 f"a key typed {what} to reach the page")

    app.click(600, 400)
    typed("into the window")
    other = world._spawn(["xmessage", "-geometry", "1900x1000+0+0", "Otra ventana"], env=world.env)

    def others():
        return [w for w, pid, _ in world.managed_windows() if pid != app.proc.pid]

    # The other window takes the focus when it maps, which under load may be
    # well after its start: once it has, the program's window gets it back,
    # so that no late map takes it during the first launch below.
    front = wait_for(others, "the other window to be managed")[0]
    world.x("xdotool", "windowactivate", "--sync", app.window)
    wait_for(lambda: world.x("xdotool", "getactivewindow").stdout.strip() == app.window,
             "the program's window to have the focus again")
    launches = [("from a terminal", {}), ("from a launcher", {"DESKTOP_STARTUP_ID": "lanzador-1_TIME0"})]
    for what, env in launches:
        for away in ("minimised", "behind another window"):
            if away == "minimised":
                minimise(world, app)
            else:
                world.x("xdotool", "windowactivate", "--sync", front)
                # wmctrl writes ids in hexadecimal, xdotool in decimal.
                wait_for(lambda: world.x("xdotool", "getactivewindow").stdout.strip() == str(int(front, 16)),
                         "the other window to take the focus")
            e = dict(world.env)
            e.update(env)
            second = spawn(world, [world.binary], e)
            expect_handed_over(second, f"a second launch {what}")
            expect_forward(world, app, f"a second launch {what} while {away}")
            typed(f"after a second launch {what} while {away}")
    other.kill()
    expect(app.close() == 0, "the first instance exits 0")


if __name__ == "__main__":
    main([
        ("second_launch", second_launch),
        ("second_launch_ends_launch_feedback", second_launch_ends_launch_feedback),
        ("launch_during_start_up", launch_during_start_up),
        ("bus_interface", bus_interface),
        ("without_a_bus", without_a_bus),
        ("stopped_instance", stopped_instance),
        ("key_after_second_launch", key_after_second_launch),
    ])
