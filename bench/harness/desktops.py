"""The desktops a measure runs on: the end-to-end tests' own worlds (one
place knows how to start each: tests/e2e), and here how a program's window
is found, placed, hidden, shown, typed into and closed on each.

  x11     Xvfb + openbox (world.World): xdotool, wmctrl, xprop
  weston  weston nested in Xvfb (wayland.WaylandWorld): started, not yet driven
  sway    sway headless, software (sway.SwayWorld): swaymsg, wtype
  gnome      GNOME Shell on Wayland, headless (gnome.GnomeWorld): the shell's Eval
  gnome-x11  GNOME Shell as the window manager of Xvfb (gnome.GnomeX11World)
  kwin       KWin on Wayland, virtual (kwin.KWinWorld): KWin's scripts

A desktop of its own is a class here with the world it starts and the
operations its measures use, and a line in DESKTOPS.
"""

import subprocess
import time

import gnome as e2e_gnome
import kwin as e2e_kwin
import sway as e2e_sway
import wayland as e2e_weston
import world as e2e

from harness import procfs


class X11:
    name = "x11"
    wayland = False
    world_class = e2e.World
    screen = (1920, 1080)  # the world's Xvfb screen

    def __init__(self, world):
        self.world = world

    def env(self):
        return dict(self.world.env)

    def apart(self):
        """The processes read apart from every program's: the X server (Xvfb,
        the world's first process)."""
        return {"x-server": self.world.procs[0].pid}

    def x(self, *args):
        return self.world.x(*args)

    def window_of(self, pids):
        """The managed window of one of `pids`, or None."""
        return next((w for w, pid, _ in self.world.managed_windows() if pid in pids), None)

    def pointer_away(self):
        self.x("xdotool", "mousemove", str(self.screen[0] - 1), str(self.screen[1] - 1))

    def place(self, window, width, height, x=0, y=0):
        self.x("xdotool", "windowsize", window, str(width), str(height))
        self.x("xdotool", "windowmove", window, str(x), str(y))

    def size(self, window):
        """The window's content size."""
        out = self.x("xdotool", "getwindowgeometry", "--shell", window).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def wm_state(self, window):
        return self.x("xprop", "-id", window, "_NET_WM_STATE", "_NET_WM_DESKTOP").stdout

    def activate(self, window):
        self.x("wmctrl", "-i", "-a", window)

    def focus(self, window):
        self.x("xdotool", "windowactivate", "--sync", window)

    def minimise(self, window, what, wait=True):
        self.x("xdotool", "windowminimize", "--sync", window)
        if wait:
            e2e.wait_for(lambda: "HIDDEN" in self.wm_state(window), f"{what}'s window to be minimised", timeout=10)

    def restore(self, window, what):
        self.activate(window)
        e2e.wait_for(lambda: "HIDDEN" not in self.wm_state(window), f"{what}'s window to be restored", timeout=10)

    def show_workspace(self, n, wait=True):
        self.x("wmctrl", "-s", str(n))
        if wait:
            e2e.wait_for(lambda: str(n) in self.x("xprop", "-root", "_NET_CURRENT_DESKTOP").stdout.split("=")[-1],
                         f"the window manager to show workspace {n}", timeout=10)

    def workspaces(self):
        return len(self.x("wmctrl", "-d").stdout.splitlines())

    def screenshot(self, window):
        """The window's content as (width, height, RGB bytes)."""
        w, h = self.size(window)
        raw = subprocess.run(["import", "-window", window, "-depth", "8", "rgb:-"], env=self.world.env,
                             capture_output=True, timeout=e2e.WAIT).stdout
        if len(raw) < w * h * 3:
            raise e2e.Failure(f"a screenshot of {len(raw)} bytes for a {w}x{h} window")
        return w, h, raw[:w * h * 3]

    def title(self, window):
        r = self.x("xdotool", "getwindowname", window)
        return r.stdout.rstrip("\n") if r.returncode == 0 else None

    def keys(self, window, *combos):
        """Presses each combination ("ctrl+plus", "Escape") in the window."""
        self.focus(window)
        for combo in combos:
            self.x("xdotool", "key", "--clearmodifiers", combo)
            time.sleep(0.3)

    def type(self, window, text):
        self.focus(window)
        self.x("xdotool", "type", "--delay", "50", text)

    def close(self, window):
        """Closes the window as the window manager would."""
        self.x("wmctrl", "-i", "-c", window)

    def close_all(self, pids):
        """Closes every managed window of `pids`."""
        for w, pid, _ in self.world.managed_windows():
            if pid in pids:
                self.close(w)


class Weston:
    name = "weston"
    wayland = True
    world_class = e2e_weston.WaylandWorld

    def __init__(self, world):
        self.world = world

    def env(self):
        e = {k: v for k, v in self.world.env.items() if k != "DISPLAY"}
        e.update({"WAYLAND_DISPLAY": e2e_weston.SOCKET, "GDK_BACKEND": "wayland"})
        return e

    def apart(self):
        weston = next(p for p in self.world.procs if "weston" in p.args[0])
        return {"compositor": weston.pid}


def _find(node, match):
    if match(node):
        return node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        found = _find(child, match)
        if found:
            return found
    return None


class Sway:
    name = "sway"
    wayland = True
    world_class = e2e_sway.SwayWorld

    def __init__(self, world):
        self.world = world

    def env(self):
        return self.world.wayland_env()

    def apart(self):
        """sway, read apart as the X server is on X11."""
        sway = next((p for p in self.world.procs if "sway" in p.args), None)
        if sway is None or procfs.comm(sway.pid) != "sway":
            raise e2e.Failure("sway is not among the world's processes")
        return {"compositor": sway.pid}

    def node_of(self, pids):
        """The window of one of `pids` in sway's tree, or None."""
        return _find(self.world.tree(), lambda n: n.get("pid") in pids and n.get("type") in ("con", "floating_con"))

    def window_of(self, pids):
        node = self.node_of(pids)
        return node and node["id"]

    def node(self, con):
        return _find(self.world.tree(), lambda n: n.get("id") == con)

    def show_workspace(self, n):
        self.world.sway("workspace", str(n))

    def visible_workspace(self):
        return self.world.visible_workspace()

    def borderless(self, con):
        self.world.sway(f"[con_id={con}]", "border", "none")

    def focus(self, con):
        self.world.sway(f"[con_id={con}]", "focus")

    def park(self, con, workspace):
        """Moves the window to a workspace, shown or not."""
        self.world.sway(f"[con_id={con}]", "move", "container", "to", "workspace", str(workspace))

    def size(self, con):
        node = self.node(con)
        return node and [node["window_rect"]["width"], node["window_rect"]["height"]]

    def title(self, con):
        node = self.node(con)
        return node.get("name") if node else None

    def keys(self, con, *combos):
        self.focus(con)
        for combo in combos:
            *mods, key = combo.split("+")
            # Each wtype is a new keyboard: its first keys wait for the window to bind it.
            args = ["-s", "300"] + [a for m in mods for a in ("-M", m)] + ["-k", key] + [
                a for m in mods for a in ("-m", m)]
            subprocess.run(["wtype", *args], env=self.world.wayland_env(), capture_output=True, timeout=30)
            time.sleep(0.3)

    def type(self, con, text):
        self.focus(con)
        subprocess.run(["wtype", text], env=self.world.wayland_env(), capture_output=True, timeout=30)

    def close(self, con):
        self.world.sway(f"[con_id={con}]", "kill")


class Shell:
    """A desktop driven through its compositor's own scripts (GNOME Shell's
    Eval, KWin's scripts): a window is named by its program's pid, as those
    scripts find it."""

    compositor = None  # the compositor's process name, read apart

    def __init__(self, world):
        self.world = world

    def env(self):
        return self.world.program_env()

    def compositor_pid(self):
        raise NotImplementedError

    def apart(self):
        pid = self.compositor_pid()
        if pid is None or procfs.comm(pid) != self.compositor:
            raise e2e.Failure(f"{self.compositor} is not among the world's processes")
        return {"compositor": pid}

    def window_of(self, pids):
        """The pid whose normal window the compositor shows, or None."""
        return next((w["pid"] for w in self.world.windows() if w["pid"] in pids and w.get("type", 0) == 0), None)

    def record(self, pid):
        return self.world.window_of(pid)

    def title(self, pid):
        record = self.record(pid)
        return record["title"] if record else None

    def size(self, pid):
        """The window's frame size as the compositor has it."""
        record = self.record(pid)
        return record and record["frame"][2:]

    def minimise(self, pid, what):
        self.world.minimize(pid)

    def restore(self, pid, what):
        self.world.activate(pid)
        e2e.wait_for(lambda: not (self.record(pid) or {}).get("minimized", True), f"{what}'s window to be restored",
                     timeout=10)

    def focus(self, pid):
        self.world.activate(pid)

    def close_all(self, pids):
        for w in self.world.windows():
            if w["pid"] in pids:
                self.close(w["pid"])


class Gnome(Shell):
    name = "gnome"
    wayland = True
    world_class = e2e_gnome.GnomeWorld
    compositor = "gnome-shell"

    def compositor_pid(self):
        return self.world.shell and self.world.shell.pid

    def place(self, pid, width, height):
        """The window's frame at the top left, `width`x`height`."""
        self.world.on_window(pid, f"w.unmaximize(3); w.move_resize_frame(true, 0, 0, {width}, {height})")

    def park(self, pid, workspace):
        self.world.to_workspace(pid, workspace)

    def show_workspace(self, n):
        self.world.show_workspace(n)
        e2e.wait_for(lambda: self.world.current_workspace() == n, f"the shell to show workspace {n}", timeout=10)

    def visible_workspace(self):
        return self.world.current_workspace()

    def show_parked(self, pid):
        """Shows the workspace the window is on. The shell then drops the
        empty workspace it left (its workspaces are dynamic), so the window's
        is known by the window, not by its number."""
        self.world.on_window(pid, f"w.get_workspace().activate({self.world.time()})")
        e2e.wait_for(lambda: (self.record(pid) or {}).get("workspace") == self.world.current_workspace(),
                     "the shell to show the window's workspace", timeout=10)

    def close(self, pid):
        self.world.on_window(pid, f"w.delete({self.world.time()})")


class GnomeX11(Gnome):
    name = "gnome-x11"
    wayland = False
    world_class = e2e_gnome.GnomeX11World

    def apart(self):
        """The shell, and the X server (Xvfb, the world's first process)."""
        return {**super().apart(), "x-server": self.world.procs[0].pid}


class KWin(Shell):
    name = "kwin"
    wayland = True
    world_class = e2e_kwin.KWinWorld
    compositor = "kwin_wayland"

    def compositor_pid(self):
        return self.world.kwin and self.world.kwin.pid

    def place(self, pid, width, height):
        self.world.on_window(pid, f"c.setMaximize(false, false); c.frameGeometry = {{x: 0, y: 0, width: {width}, "
                                  f"height: {height}}};")

    def park(self, pid, workspace):
        # KWin counts its desktops from 1; workspace 1 is its second.
        self.world.to_desktop(pid, workspace + 1)

    def show_workspace(self, n):
        self.world.show_desktop(n + 1)
        e2e.wait_for(lambda: self.world.current_desktop() == n + 1, f"KWin to show desktop {n + 1}", timeout=10)

    def visible_workspace(self):
        return self.world.current_desktop() - 1

    def show_parked(self, pid):
        """Shows the desktop the window is on."""
        self.world.on_window(pid, "Q.showDesktop(Q.desktopOf(c));")
        e2e.wait_for(lambda: (self.record(pid) or {}).get("desktop") == self.world.current_desktop(),
                     "KWin to show the window's desktop", timeout=10)

    def restore(self, pid, what):
        self.world.on_window(pid, "c.minimized = false; Q.activate(c);")
        e2e.wait_for(lambda: not (self.record(pid) or {}).get("minimized", True), f"{what}'s window to be restored",
                     timeout=10)

    def close(self, pid):
        self.world.on_window(pid, "c.closeWindow();")


DESKTOPS = {d.name: d for d in (X11, Weston, Sway, Gnome, GnomeX11, KWin)}


def start(name, binary, sitio):
    """The desktop's world (a context manager), not yet entered."""
    return DESKTOPS[name].world_class(binary, sitio)
