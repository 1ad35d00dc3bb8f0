"""The desktops a measure runs on: the end-to-end tests' own worlds (one
place knows how to start each: tests/e2e), and here how a program's window
is found, placed, hidden, shown, typed into and closed on each.

  x11     Xvfb + openbox (world.World): xdotool, wmctrl, xprop
  weston  weston nested in Xvfb (wayland.WaylandWorld): started, not yet driven
  sway    sway headless, software (sway.SwayWorld): swaymsg, wtype

A desktop of its own is a class here with the world it starts and the
operations its measures use, and a line in DESKTOPS.
"""

import subprocess
import time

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


DESKTOPS = {d.name: d for d in (X11, Weston, Sway)}


def start(name, binary, sitio):
    """The desktop's world (a context manager), not yet entered."""
    return DESKTOPS[name].world_class(binary, sitio)
