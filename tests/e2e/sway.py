"""The same private world, with the program in a Wayland session of a
compositor that hides windows: Debian's sway, headless, drawing in software.
sway has no input devices there: it is driven through its IPC (swaymsg),
keys are typed on a virtual keyboard (wtype), and the page tells the fake
site what it sees."""

import glob
import json
import os
import shutil
import socket
import struct
import subprocess
import tempfile

from world import App, Failure, World, wait_for

NOBODY = 65534  # sway refuses to run as root
CONFIG = """output * resolution 1280x800
xwayland disable
# A window asking for the focus (a notification's click) is shown and focused.
focus_on_window_activation focus
"""


class SwayWorld(World):
    def __init__(self, binary, sitio):
        super().__init__(binary, sitio, window_manager=False)
        self.sway_dir = None
        self.ipc = None

    def __enter__(self):
        super().__enter__()
        try:
            self._sway()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        result = super().__exit__(*exc)
        if self.sway_dir:
            shutil.rmtree(self.sway_dir, ignore_errors=True)
        return result

    def _sway(self):
        # A folder of its own that the unprivileged compositor can reach:
        # the world's root is private to root.
        d = self.sway_dir = tempfile.mkdtemp(prefix="quinar-sway-")
        os.makedirs(f"{d}/run", mode=0o700)
        with open(f"{d}/sway.conf", "w") as f:
            f.write(CONFIG)
        for path in (d, f"{d}/run", f"{d}/sway.conf"):
            os.chown(path, NOBODY, NOBODY)
        self.sway_log = open(f"{self.root}/sway.log", "wb")
        env = {"PATH": "/usr/bin:/bin", "HOME": d, "XDG_RUNTIME_DIR": f"{d}/run", "WLR_BACKENDS": "headless",
               "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
        self._spawn(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "sway", "-c",
                     f"{d}/sway.conf"], env=env, stdout=self.sway_log, stderr=self.sway_log)

        def ready():
            sockets = glob.glob(f"{d}/run/sway-ipc.*.sock")
            return os.path.exists(f"{d}/run/wayland-1") and sockets and sockets[0]

        try:
            self.ipc = wait_for(ready, "sway's Wayland and IPC sockets")
        except Failure:
            with open(f"{self.root}/sway.log", errors="replace") as log:
                raise Failure(f"sway did not start; its output:\n{log.read()[-3000:]}") from None
        # The usual layout for the program: the socket in its own runtime
        # folder, the only place WebKit's sandbox reaches it.
        os.link(f"{d}/run/wayland-1", f"{self.env['XDG_RUNTIME_DIR']}/wayland-1")

    def sway(self, *command):
        """Runs a sway command; fails with sway's answer when it fails."""
        r = subprocess.run(["swaymsg", "-s", self.ipc, *command], capture_output=True, text=True, timeout=30)
        if r.returncode != 0:
            raise Failure(f"swaymsg {' '.join(command)}: {r.stdout}{r.stderr}")
        return r.stdout

    def tree(self):
        return json.loads(self.sway("-t", "get_tree", "-r"))

    def visible_workspace(self):
        workspaces = json.loads(self.sway("-t", "get_workspaces", "-r"))
        return next((w["name"] for w in workspaces if w["visible"]), None)

    def wayland_env(self):
        e = {k: v for k, v in self.env.items() if k != "DISPLAY"}
        e.update({"WAYLAND_DISPLAY": "wayland-1", "GDK_BACKEND": "wayland"})
        return e

    def type(self, text):
        """Types into the focused window, as a keyboard plugged in for it.
        The window binds a keyboard only once the seat has one: the keys
        wait half a second for that."""
        r = subprocess.run(["wtype", "-s", "500", text], env=self.wayland_env(), capture_output=True, text=True,
                           timeout=30)
        if r.returncode != 0:
            raise Failure(f"wtype {text!r}: {r.stderr}")

    def activation_token(self):
        """A token of xdg-activation for the user's click on a notification,
        one that the compositor lets bring a window forward. sway 1.10 lets
        only its own tokens do that (those it hands to what it starts), or
        those a client asked for with the serial of the user's input and the
        surface that has the keyboard; any other it takes, but only marks the
        window urgent. A headless sway has no input to click with, so the
        test takes one of sway's own, from a command that `exec` starts. A
        sway that hands none to what it starts (1.7) lets any token bring a
        window forward: one is asked for on the wire, as a notification
        service does."""
        path = f"{self.sway_dir}/activation-token"
        script = f"{self.sway_dir}/write-activation-token"
        with open(script, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s" "${{XDG_ACTIVATION_TOKEN-}}" >"{path}.new" && mv "{path}.new" "{path}"\n')
        os.chmod(script, 0o755)
        self.sway("exec", script)
        wait_for(lambda: os.path.exists(path), "the command sway started to write its activation token")
        with open(path) as f:
            token = f.read().strip()
        os.remove(path)
        return token or self.requested_activation_token()

    def requested_activation_token(self):
        """A token of xdg-activation asked for on the wire, with no serial
        or surface."""
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(30)
            s.connect(f"{self.env['XDG_RUNTIME_DIR']}/wayland-1")
            return WaylandWire(s).activation_token()

    def launch(self, args=(), env=None, cwd=None):
        # A Wayland session as the program sees it: no X display at all.
        e = self.wayland_env()
        e.update(env or {})
        app = SwayApp(self, self._spawn([self.binary, *args], env=e, cwd=cwd, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True))
        self.apps.append(app)
        return app


class SwayApp(App):
    """The program's window, as sway's tree has it."""

    def node(self):
        def find(node):
            if node.get("pid") == self.proc.pid:
                return node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                found = find(child)
                if found:
                    return found
            return None

        return find(self.world.tree())

    def find_window(self):
        self.window = wait_for(lambda: self.alive() and self.node(), "the program's window in sway's tree")
        return self.window

    def title(self):
        node = self.node()
        return node.get("name") if node else None

    def close(self):
        self.world.sway(f"[pid={self.proc.pid}] kill")
        return self.wait_exit()


class WaylandWire:
    """Just enough of the Wayland wire protocol for one activation token:
    the registry, xdg_activation_v1 and its token object."""

    def __init__(self, sock):
        self.sock = sock
        self.buffer = b""

    def send(self, obj, opcode, args=b""):
        self.sock.sendall(struct.pack("<II", obj, (8 + len(args)) << 16 | opcode) + args)

    @staticmethod
    def string(text):
        data = text.encode() + b"\0"
        return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)

    def events(self):
        while True:
            while len(self.buffer) < 8:
                self.buffer += self.sock.recv(4096) or b""
            obj, word = struct.unpack("<II", self.buffer[:8])
            size = word >> 16
            while len(self.buffer) < size:
                self.buffer += self.sock.recv(4096)
            body, self.buffer = self.buffer[8:size], self.buffer[size:]
            yield obj, word & 0xFFFF, body

    @staticmethod
    def read_string(body, at):
        (length,) = struct.unpack_from("<I", body, at)
        return body[at + 4:at + 4 + length - 1].decode(), at + 4 + length + (-length % 4)

    def activation_token(self):
        registry, done, activation, token = 2, 3, 4, 5
        self.send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
        self.send(1, 0, struct.pack("<I", done))  # wl_display.sync
        name = None
        for obj, opcode, body in self.events():
            if obj == registry and opcode == 0:  # wl_registry.global
                (global_name,) = struct.unpack_from("<I", body)
                interface, _ = self.read_string(body, 4)
                if interface == "xdg_activation_v1":
                    name = global_name
            elif obj == done:
                break
        if name is None:
            raise Failure("the compositor offers no xdg_activation_v1")
        bind = struct.pack("<I", name) + self.string("xdg_activation_v1") + struct.pack("<II", 1, activation)
        self.send(registry, 0, bind)  # wl_registry.bind, version 1
        self.send(activation, 1, struct.pack("<I", token))  # get_activation_token
        self.send(token, 3)  # commit
        for obj, opcode, body in self.events():
            if obj == token and opcode == 0:  # done
                return self.read_string(body, 0)[0]
            if obj == 1 and opcode == 0:
                raise Failure(f"the compositor refused the activation token: {body!r}")
