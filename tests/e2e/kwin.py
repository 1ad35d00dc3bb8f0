"""The same private world, with the program on KDE Plasma's compositor:
KWin on Wayland with its virtual backend, drawing in software. There is no
plasmashell (no launcher, panel or notifications): KWin is driven through
its scripts, loaded over D-Bus, and keys are typed through its fake-input
protocol, as a remote-input tool types them."""

import itertools
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import time

from sway import WaylandWire
from world import App, Failure, World, expect, other_gtk_window, wait_for

SOCKET = "wayland-k"

# Linux input key codes (linux/input-event-codes.h) of the keys scenarios type.
KEY_CODES = {"q": 16, "F11": 87}

# Put before every script: the calls that KWin 6 (Debian 13) renamed from
# KWin 5 (Debian 12). Desktops are numbered from 1 as KWin 5 numbers them;
# KWin 6 has VirtualDesktop objects (their x11DesktopNumber is that number).
PRELUDE = """const Q = {
  kwin6: typeof workspace.windowList === 'function',
  windows() { return this.kwin6 ? workspace.windowList() : workspace.clientList(); },
  desktopOf(c) { return this.kwin6 ? (c.desktops.length == 1 ? c.desktops[0].x11DesktopNumber : -1) : c.desktop; },
  currentDesktop() { return this.kwin6 ? workspace.currentDesktop.x11DesktopNumber : workspace.currentDesktop; },
  ensureDesktops(n) {
    if (!this.kwin6) { if (workspace.desktops < n) workspace.desktops = n; return; }
    while (workspace.desktops.length < n) workspace.createDesktop(workspace.desktops.length, `quinar${workspace.desktops.length}`);
  },
  desktop(n) { return this.kwin6 ? workspace.desktops.find(d => d.x11DesktopNumber == n) : n; },
  moveTo(c, n) { if (this.kwin6) c.desktops = [this.desktop(n)]; else c.desktop = n; },
  showDesktop(n) { workspace.currentDesktop = this.desktop(n); },
  activate(c) { if (this.kwin6) workspace.activeWindow = c; else workspace.activeClient = c; },
};
"""


class FakeInput(WaylandWire):
    """org_kde_kwin_fake_input, version 4, on a connection of its own held
    open for the world's life: KWin's seat has a keyboard only while a
    fake-input client is there, and a window binds one only when the seat
    gains it."""

    AUTHENTICATE, KEYBOARD_KEY = 0, 10  # the requests' opcodes in fake-input.xml

    def __init__(self, path):
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        sock.settimeout(30)
        sock.connect(path)
        super().__init__(sock)
        self.next_id = itertools.count(2)
        registry = next(self.next_id)
        self.send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
        name = None
        for obj, opcode, body in self._until_sync():
            if obj == registry and opcode == 0:  # wl_registry.global
                (global_name,) = struct.unpack_from("<I", body)
                interface, _ = self.read_string(body, 4)
                if interface == "org_kde_kwin_fake_input":
                    name = global_name
        if name is None:
            raise Failure("KWin offers no org_kde_kwin_fake_input")
        self.fake = next(self.next_id)
        self.send(registry, 0, struct.pack("<I", name) + self.string("org_kde_kwin_fake_input") +
                  struct.pack("<II", 4, self.fake))  # wl_registry.bind
        self.send(self.fake, self.AUTHENTICATE, self.string("quinar tests") + self.string("typing into the window"))
        list(self._until_sync())

    def _until_sync(self):
        done = next(self.next_id)
        self.send(1, 0, struct.pack("<I", done))  # wl_display.sync
        for obj, opcode, body in self.events():
            if obj == done:
                return
            if obj == 1 and opcode == 0:
                raise Failure(f"KWin refused fake input: {body!r}")
            yield obj, opcode, body

    def key(self, code):
        self.send(self.fake, self.KEYBOARD_KEY, struct.pack("<II", code, 1))
        self.send(self.fake, self.KEYBOARD_KEY, struct.pack("<II", code, 0))
        list(self._until_sync())


class KWinWorld(World):
    """KWin on Wayland, one virtual 1920x1080 output."""

    def __init__(self, binary, sitio):
        super().__init__(binary, sitio, window_manager=False)
        self.kwin = None
        self.keyboard = None
        self.scripts = itertools.count()

    def __enter__(self):
        super().__enter__()
        try:
            self._kwin()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        if self.keyboard:
            self.keyboard.sock.close()
        if self.kwin and self.kwin.poll() is None:
            try:
                os.killpg(self.kwin.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        return super().__exit__(*exc)

    def _kwin(self):
        # The installed binary carries a file capability that this sandbox's
        # bounding set lacks, so it will not execute; a plain copy runs.
        binary = f"{self.root}/kwin_wayland"
        shutil.copy("/usr/bin/kwin_wayland", binary)
        env = {k: v for k, v in self.env.items() if k != "DISPLAY"}
        env.update({"QT_QPA_PLATFORM": "offscreen", "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1",
                    "XDG_CURRENT_DESKTOP": "KDE", "KDE_SESSION_VERSION": "5"})
        self.kwin_log = f"{self.root}/kwin.log"
        with open(self.kwin_log, "wb") as log:
            self.kwin = self._spawn([binary, "--virtual", "--width", "1920", "--height", "1080", "--socket", SOCKET,
                                     "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities"],
                                    env=env, stdout=log, stderr=log, start_new_session=True)

        def started():
            if self.kwin.poll() is not None:
                raise Failure(f"kwin_wayland ended with {self.kwin.returncode}; its output:\n{self.kwin_output()}")
            return os.path.exists(f"{self.env['XDG_RUNTIME_DIR']}/{SOCKET}") and self._bus_call(
                "/Scripting", "org.kde.kwin.Scripting", "isScriptLoaded", "s", "none").returncode == 0

        wait_for(started, "KWin to start", timeout=60)
        self.keyboard = FakeInput(f"{self.env['XDG_RUNTIME_DIR']}/{SOCKET}")

    def kwin_output(self):
        with open(self.kwin_log, errors="replace") as log:
            return log.read()[-3000:]

    def _bus_call(self, path, interface, method, *args):
        return subprocess.run(["busctl", f"--address={self.env['DBUS_SESSION_BUS_ADDRESS']}", "--json=short", "call",
                               "org.kde.KWin", path, interface, method, *args], capture_output=True, text=True,
                              timeout=30)

    def script(self, body):
        """Runs a KWin script whose body returns a value; the value, read
        back from what the script prints as JSON."""
        number = next(self.scripts)
        name, mark = f"quinar{number}", f"QUINAR-{os.getpid()}-{number}"
        path = f"{self.root}/{name}.js"
        with open(path, "w") as f:
            f.write(PRELUDE + f"print({json.dumps(mark)} + ' ' + JSON.stringify((() => {{ {body} }})()));\n")
        r = self._bus_call("/Scripting", "org.kde.kwin.Scripting", "loadScript", "ss", path, name)
        if r.returncode != 0:
            raise Failure(f"KWin would not load a script: {r.stderr}")
        script_id = json.loads(r.stdout)["data"][0]
        try:
            run = self._bus_call(f"/Scripting/Script{script_id}", "org.kde.kwin.Script", "run")
            if run.returncode != 0:
                run = self._bus_call(f"/{script_id}", "org.kde.kwin.Script", "run")
            if run.returncode != 0:
                raise Failure(f"KWin would not run a script: {run.stderr}")

            def printed():
                with open(self.kwin_log, errors="replace") as log:
                    lines = log.read().splitlines()
                for line in lines:
                    if f"{name}.js:" in line and "error" in line:
                        raise Failure(f"KWin's script failed: {line}\n{body}")
                    if mark in line:
                        value = line.split(mark, 1)[1].strip()
                        return ("value", json.loads(value) if value and value != "undefined" else None)
                return None

            try:
                return wait_for(printed, f"KWin's script {name} to print its answer")[1]
            except Failure as failure:
                raise Failure(f"{failure}; KWin's output:\n{self.kwin_output()}") from None
        finally:
            self._bus_call("/Scripting", "org.kde.kwin.Scripting", "unloadScript", "s", name)

    def windows(self):
        """Every client window, bottom of the stack first."""
        return self.script("""return Q.windows().filter(c => c.normalWindow)
  .sort((a, b) => a.stackingOrder - b.stackingOrder).map(c => ({
    id: c.internalId.toString(), pid: c.pid, title: c.caption, minimized: c.minimized, focus: c.active,
    desktop: Q.desktopOf(c), fullscreen: c.fullScreen,
    frame: [c.frameGeometry.x, c.frameGeometry.y, c.frameGeometry.width, c.frameGeometry.height],
  }));""")

    def window_of(self, pid):
        return next((w for w in self.windows() if w["pid"] == pid), None)

    def on_window(self, pid, js):
        """Runs js with `c` the window of pid."""
        return self.script(f"const c = Q.windows().find(c => c.pid == {pid} && c.normalWindow); {js}")

    def current_desktop(self):
        return self.script("return Q.currentDesktop();")

    def minimize(self, pid):
        self.on_window(pid, "c.minimized = true;")
        wait_for(lambda: (self.window_of(pid) or {}).get("minimized"), "the window to be minimised")

    def to_desktop(self, pid, desktop):
        """Moves the window to another virtual desktop, the shown one staying."""
        self.script(f"Q.ensureDesktops({desktop});")
        self.on_window(pid, f"Q.moveTo(c, {desktop});")
        wait_for(lambda: (self.window_of(pid) or {}).get("desktop") == desktop, f"the window on desktop {desktop}")
        expect(self.current_desktop() != desktop, "the desktop shown stays")

    def show_desktop(self, desktop):
        self.script(f"Q.showDesktop({desktop});")

    def activate(self, pid):
        self.on_window(pid, "Q.activate(c);")

    def type(self, key):
        """Types one key ("q", "F11") into whatever has the focus."""
        self.keyboard.key(KEY_CODES[key])

    def activation_token(self):
        """A token of xdg-activation, as Plasma's launcher asks KWin for one."""
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(30)
            s.connect(f"{self.env['XDG_RUNTIME_DIR']}/{SOCKET}")
            return WaylandWire(s).activation_token()

    def program_env(self):
        e = {k: v for k, v in self.env.items() if k != "DISPLAY"}
        e.update({"WAYLAND_DISPLAY": SOCKET, "GDK_BACKEND": "wayland", "XDG_CURRENT_DESKTOP": "KDE",
                  "XDG_SESSION_TYPE": "wayland"})
        return e

    def launch(self, args=(), env=None, cwd=None):
        e = self.program_env()
        e.update(env or {})
        app = KWinApp(self, self._spawn([self.binary, *args], env=e, cwd=cwd, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True))
        self.apps.append(app)
        return app

    other_window = other_gtk_window


class KWinApp(App):
    """The program's window, as KWin has it."""

    def record(self):
        return self.world.window_of(self.proc.pid)

    def find_window(self):
        self.window = wait_for(lambda: self.alive() and self.record(), "the program's window in KWin")["id"]
        return self.window

    def title(self):
        record = self.record()
        return record["title"] if record else None

    def forward(self):
        """Shown on the current desktop, not minimised, focused, on top."""
        windows = self.world.windows()
        mine = next((w for w in windows if w["pid"] == self.proc.pid), None)
        shown = [w for w in windows if not w["minimized"]]
        return bool(mine and not mine["minimized"] and mine["focus"] and shown and shown[-1]["pid"] == self.proc.pid
                    and mine["desktop"] in (self.world.current_desktop(), -1))

    def close(self):
        self.world.on_window(self.proc.pid, "c.closeWindow();")
        return self.wait_exit()
