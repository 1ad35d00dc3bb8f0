"""The same private world, with the program on the desktop most people run:
GNOME Shell (mutter) drawing in software, either as a headless Wayland
compositor or as the window manager and compositor of the world's Xvfb
(GNOME on Xorg). The shell is driven as a user would through its own
script interface (--unsafe-mode opens org.gnome.Shell.Eval): windows are
read, minimised, moved to a workspace; keys are typed on a Clutter virtual
keyboard; the program is started from its desktop entry as the app grid and
the dock start it."""

import json
import os
import signal
import subprocess

from world import App, Failure, World, expect, other_gtk_window, wait_for

SOCKET = "wayland-q"
MONITOR = "1920x1080"  # a 1280x800 monitor would make mutter maximise the window

SYSTEM_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<!-- Without the eavesdrop rules the bus never answers busctl. -->
<busconfig>
  <type>system</type>
  <listen>unix:path={path}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/><allow user="*"/>
  </policy>
</busconfig>
"""

# The program as its desktop entry starts it: what the launcher handed it
# and how it ended are written down for the test.
LAUNCHER = """#!/bin/sh
printf '%s %s\\n' "${{DESKTOP_STARTUP_ID:--}}" "${{XDG_ACTIVATION_TOKEN:--}}" >> {root}/launched-ids
env -u DBUS_SYSTEM_BUS_ADDRESS {env} {binary} 2>> {root}/launched-stderr
echo $? >> {root}/launched-exits
"""

# Windows as the shell sees them, each a plain record.
WINDOWS_JS = """global.display.sort_windows_by_stacking(global.display.list_all_windows()).map((w, i) => ({
  id: w.get_id(), pid: w.get_pid(), title: w.get_title(), minimized: w.minimized, focus: w.has_focus(),
  workspace: w.get_workspace() ? w.get_workspace().index() : -1, maximized: w.get_maximized(),
  fullscreen: w.is_fullscreen(), frame: (r => [r.x, r.y, r.width, r.height])(w.get_frame_rect()), stacking: i,
  type: w.get_window_type(),
}))"""


class GnomeWorld(World):
    """GNOME Shell on Wayland, headless, with one virtual 1920x1080 monitor."""

    wayland = True

    def __init__(self, binary, sitio):
        super().__init__(binary, sitio, window_manager=False)
        self.shell = None
        self.system_bus_pid = None
        self.keyboard_made = False

    def __enter__(self):
        super().__enter__()
        try:
            self._system_bus()
            self._shell()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        # The shell's own helpers (its notification forwarder, Xwayland)
        # share its process group.
        if self.shell and self.shell.poll() is None:
            try:
                os.killpg(self.shell.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if self.system_bus_pid:
            try:
                os.kill(self.system_bus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        return super().__exit__(*exc)

    def _system_bus(self):
        # The shell dies at once without a login manager; with a system bus
        # of its own and no systemd seats in sight it uses its stand-in.
        # First, or the bus itself sees systemd and hands every activation
        # to a systemd that never answers.
        os.makedirs("/run/systemd", exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "quinar-nosystemd", "/run/systemd"], check=True)
        self.mounts.append("/run/systemd")
        path = f"{self.root}/system_bus"
        with open(f"{self.root}/system.conf", "w") as f:
            f.write(SYSTEM_BUS_CONFIG.format(path=path))
        with open(f"{self.root}/system-bus.log", "wb") as log:
            out = subprocess.run(["dbus-daemon", f"--config-file={self.root}/system.conf", "--fork", "--print-pid=1"],
                                 check=True, stdout=subprocess.PIPE, stderr=log, text=True).stdout.split()
        self.system_bus_pid = int(out[0])
        self.system_bus = f"unix:path={path}"

    def shell_env(self):
        e = {k: v for k, v in self.env.items() if k != "DISPLAY" or not self.wayland}
        e.update({"DBUS_SYSTEM_BUS_ADDRESS": self.system_bus, "XDG_CURRENT_DESKTOP": "GNOME",
                  "XDG_SESSION_TYPE": "wayland" if self.wayland else "x11"})
        return e

    def shell_command(self):
        return ["gnome-shell", "--headless", "--wayland", "--no-x11", "--virtual-monitor", MONITOR, "--unsafe-mode",
                "--wayland-display", SOCKET]

    def _shell(self):
        def started():
            if self.shell.poll() is not None:
                raise Failure(f"gnome-shell ended with {self.shell.returncode}; its output:\n{self.shell_output()}")
            try:
                return self.eval("Main.layoutManager._startingUp") is False
            except Failure:
                return False

        # Once in a dozen runs on a loaded machine the shell, still running,
        # never ends its start-up: it is started again once, as openbox is.
        earlier = ""
        for attempt in (1, 2):
            self.shell_log = f"{self.root}/gnome-shell-{attempt}.log"
            with open(self.shell_log, "wb") as log:
                self.shell = self._spawn(self.shell_command(), env=self.shell_env(), stdout=log, stderr=log,
                                         start_new_session=True)
            try:
                wait_for(started, "GNOME Shell to start", timeout=60)
                break
            except Failure as failure:
                if self.shell.poll() is not None:
                    raise
                if attempt == 2:
                    raise Failure(f"{failure} (twice); its output the first time:\n{earlier}\n"
                                  f"and the second:\n{self.shell_output()}") from None
                earlier = self.shell_output()
                os.killpg(self.shell.pid, signal.SIGKILL)
                self.shell.wait(timeout=30)
        # It starts in the overview, which would hide every window.
        self.eval("Main.overview.hide()")
        wait_for(lambda: self.eval("Main.overview.visible") is False, "the overview to close")
        # The shell's notifications are served through a small forwarder
        # that owns org.freedesktop.Notifications, which a session starts.
        self._bus_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "StartServiceByName",
                       "su", "org.gnome.Shell.Notifications", "0")
        wait_for(lambda: self._bus_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                        "NameHasOwner", "s", "org.freedesktop.Notifications").stdout.find("true") >= 0,
                 "the shell's notification service")
        # A keyboard from the start: a headless seat has none, and a window
        # binds one only when the seat gains it, missing the first keys.
        self.eval("global._quinarKeyboard = imports.gi.Clutter.get_default_backend().get_default_seat()"
                  ".create_virtual_device(imports.gi.Clutter.InputDeviceType.KEYBOARD_DEVICE), 0")

    def shell_output(self):
        """The shell's last lines, less its JavaScript engine's noise."""
        with open(self.shell_log, errors="replace") as log:
            lines = [l for l in log.read().splitlines() if l.strip() and "Gjs-CRITICAL" not in l
                     and not l.startswith(("==", "#"))]
        return "\n".join(lines[-80:])

    # -- driving the shell
    def _bus_call(self, destination, path, interface, method, *args):
        return subprocess.run(["busctl", f"--address={self.env['DBUS_SESSION_BUS_ADDRESS']}", "--json=short", "call",
                               destination, path, interface, method, *args], capture_output=True, text=True,
                              timeout=30)

    def eval(self, js):
        """Runs JavaScript in the shell and returns its value, read back as
        JSON; fails with the shell's exception."""
        r = self._bus_call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval", "s", js)
        if r.returncode != 0:
            raise Failure(f"Eval failed: {r.stderr.strip()}")
        ok, value = json.loads(r.stdout)["data"]
        if not ok:
            raise Failure(f"the shell's JavaScript failed: {value}\n{js}")
        return json.loads(value) if value else None

    def windows(self):
        """Every window, bottom of the stack first."""
        return self.eval(WINDOWS_JS)

    def window_of(self, pid):
        return next((w for w in self.windows() if w["pid"] == pid and w["type"] == 0), None)

    def on_window(self, pid, js):
        """Runs js with `w` the normal window of pid."""
        return self.eval(f"(() => {{ const w = global.display.list_all_windows().find(w => w.get_pid() == {pid} "
                         f"&& w.get_window_type() == 0); {js} }})()")

    def time(self):
        """The time the shell's own requests carry: on Wayland the monotonic
        clock in milliseconds, on X11 the X server's."""
        if self.wayland:
            return self.eval("Math.floor(imports.gi.GLib.get_monotonic_time() / 1000)")
        return self.eval("global.display.get_current_time_roundtrip()")

    def minimize(self, pid):
        self.on_window(pid, "w.minimize()")
        wait_for(lambda: (self.window_of(pid) or {}).get("minimized"), "the window to be minimised")

    def to_workspace(self, pid, index):
        """Moves the window to another workspace, the shown one staying."""
        self.eval("global.workspace_manager.append_new_workspace(false, global.get_current_time())"
                  if self.eval("global.workspace_manager.n_workspaces") <= index + 1 else "0")
        self.on_window(pid, f"w.change_workspace_by_index({index}, false)")
        wait_for(lambda: (self.window_of(pid) or {}).get("workspace") == index, f"the window on workspace {index}")
        expect(self.current_workspace() != index, "the workspace shown stays")

    def current_workspace(self):
        return self.eval("global.workspace_manager.get_active_workspace_index()")

    def show_workspace(self, index):
        self.eval(f"global.workspace_manager.get_workspace_by_index({index}).activate({self.time()})")

    def activate(self, pid):
        """As a click on the window's preview in the overview does."""
        self.on_window(pid, f"w.activate({self.time()})")

    def type(self, keyval):
        """Types one key (a keyval name, "q" or "F11") on a virtual keyboard,
        into whatever has the focus."""
        self.eval(f"""(() => {{
  const {{Clutter, GLib}} = imports.gi;
  const t = GLib.get_monotonic_time();
  global._quinarKeyboard.notify_keyval(t, Clutter.KEY_{keyval}, Clutter.KeyState.PRESSED);
  global._quinarKeyboard.notify_keyval(t + 1000, Clutter.KEY_{keyval}, Clutter.KeyState.RELEASED);
}})()""")

    # -- the program
    def program_env(self):
        """What the program is given on this desktop."""
        if self.wayland:
            e = {k: v for k, v in self.env.items() if k != "DISPLAY"}
            e.update({"WAYLAND_DISPLAY": SOCKET, "GDK_BACKEND": "wayland"})
        else:
            e = dict(self.env)
            e["GDK_BACKEND"] = "x11"
        e["XDG_CURRENT_DESKTOP"] = "GNOME"
        e["XDG_SESSION_TYPE"] = "wayland" if self.wayland else "x11"
        return e

    def launch(self, args=(), env=None, cwd=None):
        """From a terminal: no startup id, no token."""
        e = self.program_env()
        e.update(env or {})
        app = GnomeApp(self, self._spawn([self.binary, *args], env=e, cwd=cwd, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE, text=True))
        self.apps.append(app)
        return app

    def launch_from_launcher(self):
        """Starts the program's desktop entry as the app grid and the dock
        do (with the shell's launch context: a startup id), and returns the
        launch's number for launcher_exit."""
        entry = f"{self.root}/com.tesbra.quinar.desktop"
        if not os.path.exists(entry):
            script = f"{self.root}/launcher.sh"
            names = ("HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "LANG",
                     "NO_AT_BRIDGE", "DBUS_SESSION_BUS_ADDRESS", "GDK_BACKEND", "WAYLAND_DISPLAY", "DISPLAY")
            env = " ".join(f"{k}='{v}'" for k, v in self.program_env().items() if k in names)
            with open(script, "w") as f:
                f.write(LAUNCHER.format(root=self.root, env=env, binary=self.binary))
            os.chmod(script, 0o755)
            with open(entry, "w") as f:
                f.write(f"[Desktop Entry]\nType=Application\nName=Quinar\nExec={script}\nStartupNotify=true\n"
                        "StartupWMClass=com.tesbra.quinar\n")
        number = len(self.launcher_exits())
        self.eval(f"""(() => {{
  const {{Gio}} = imports.gi;
  Gio.DesktopAppInfo.new_from_filename({json.dumps(entry)})
    .launch([], global.create_app_launch_context({self.time()}, -1));
}})()""")
        return number

    def launcher_exits(self):
        try:
            with open(f"{self.root}/launched-exits") as f:
                return [int(line) for line in f.read().split()]
        except FileNotFoundError:
            return []

    def launcher_ids(self):
        """What each launch from the launcher was handed: (startup id,
        activation token), "-" for none."""
        try:
            with open(f"{self.root}/launched-ids") as f:
                return [tuple(line.split()) for line in f.read().splitlines()]
        except FileNotFoundError:
            return []

    def launcher_exit(self, number):
        """The exit status of that launch from the launcher, once it ended."""
        exits = wait_for(lambda: len(self.launcher_exits()) > number and self.launcher_exits(),
                         "the launch from the launcher to end")
        return exits[number]

    def launcher_stderr(self):
        try:
            with open(f"{self.root}/launched-stderr", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    other_window = other_gtk_window


class GnomeX11World(GnomeWorld):
    """GNOME on Xorg: the same shell as the window manager and compositor
    of the world's Xvfb. The X tools work beside the shell's own."""

    wayland = False

    def shell_command(self):
        return ["gnome-shell", "--x11", "--replace", "--unsafe-mode", "--sm-disable"]


class GnomeApp(App):
    """The program's window, as the shell has it."""

    def record(self):
        return self.world.window_of(self.proc.pid)

    def find_window(self):
        record = wait_for(lambda: self.alive() and self.record(), "the program's window in the shell")
        if not self.world.wayland:
            # The X tools work on Xorg: the window's own X id.
            super().find_window()
        else:
            self.window = record["id"]
        return self.window

    def title(self):
        record = self.record()
        return record["title"] if record else None

    def forward(self):
        """Shown on the current workspace, not minimised, focused, on top."""
        record = self.record()
        if not record:
            return False
        normal = [w for w in self.world.windows() if w["type"] == 0 and not w["minimized"]]
        return (not record["minimized"] and record["focus"] and record["workspace"] == self.world.current_workspace()
                and normal and normal[-1]["pid"] == self.proc.pid)

    def close(self):
        self.world.on_window(self.proc.pid, f"w.delete({self.world.time()})")
        return self.wait_exit()
