"""The programs measured: Quinar (the Release build), the floor
(bench/floor, the least GTK 3 + WebKitGTK 4.1 program) and Chromium, how
each is started on each desktop, and which part of a program a process is."""

import json
import os
import re
import subprocess
import tempfile

from harness import procfs

# Each program's HOME and XDG folders, under its profile's folder.
FOLDERS = (("HOME", "home"), ("XDG_DATA_HOME", "data"), ("XDG_CONFIG_HOME", "config"), ("XDG_CACHE_HOME", "cache"))


def profile_env(base, env, exist_ok=True):
    """`env` with HOME and the XDG folders made under `base`."""
    env = dict(env)
    for var, d in FOLDERS:
        os.makedirs(f"{base}/{d}", mode=0o700, exist_ok=exist_ok)
        env[var] = f"{base}/{d}"
    return env


def floor_command(floor, sitio, data, sandbox=True, flags=()):
    """bench/floor on the site, its website data in `data`; with WebKit's
    sandbox on (as Quinar runs) unless told otherwise."""
    return [floor, *(["--sandbox"] if sandbox else []), *flags, sitio, data]


def chromium_command(sitio, profile, env, size, wayland, ca):
    """Chromium as an app window on the site, its own profile trusting the
    world's CA (it trusts no bind-mounted CA file)."""
    nssdb = f"{env['HOME']}/.pki/nssdb"
    if not os.path.exists(f"{nssdb}/cert9.db"):
        os.makedirs(nssdb, exist_ok=True)
        subprocess.run(["certutil", "-d", f"sql:{nssdb}", "-N", "--empty-password"], check=True,
                       capture_output=True, env=env)
        subprocess.run(["certutil", "-d", f"sql:{nssdb}", "-A", "-t", "C,,", "-n", "bench", "-i", ca], check=True,
                       capture_output=True, env=env)
        # The window manager's frame, as the other programs have, not
        # Chromium's own title bar inside the window.
        os.makedirs(f"{profile}/Default", exist_ok=True)
        with open(f"{profile}/Default/Preferences", "w") as f:
            json.dump({"browser": {"custom_chrome_frame": False}}, f)
    # As root Chromium runs only without its sandbox; --test-type keeps the
    # warning bar about it off the page.
    return ["chromium", f"--app={sitio}", "--disable-gpu", *(["--ozone-platform=wayland"] if wayland else []),
            f"--user-data-dir={profile}", "--no-first-run", "--no-default-browser-check",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-default-apps", "--password-store=basic",
            "--disable-features=Translate,MediaRouter,OptimizationHints", "--no-sandbox", "--test-type",
            f"--window-size={size[0]},{size[1]}", "--window-position=0,0",
            # The page's language as the web views have it, from the locale.
            "--lang=" + ("es-ES" if env.get("LANG", "").startswith("es") else "en-US")]


def known(program):
    """Whether `program` names one here: quinar, chromium, floor-never, or
    floor with flags of bench/floor after a colon."""
    return program in ("quinar", "chromium", "floor-never") or bool(
        re.fullmatch(r"floor(:[a-z-]+(,[a-z-]+)*)?", program))


class Row:
    """One program with its variables: a row of a measure's table.
    `program` is quinar, chromium, floor, floor-never, or floor with flags of
    bench/floor after a colon (floor:on-demand,no-canvas-acceleration)."""

    def __init__(self, name, program, env=None, note=""):
        self.name, self.program, self.env, self.note = name, program, dict(env or {}), note

    def floor_flags(self):
        """The floor's flags after --sandbox: "floor:on-demand,no-canvas-acceleration"
        gives --on-demand --no-canvas-acceleration; "floor-never" is "floor:never-accelerate"."""
        program = "floor:never-accelerate" if self.program == "floor-never" else self.program
        _, _, flags = program.partition(":")
        return [f"--{f}" for f in flags.split(",") if f]

    def describe(self, wayland=False):
        if self.program.startswith("floor"):
            what = "`" + " ".join(["floor", "--sandbox", *self.floor_flags()]) + "`"
        else:
            what = {"quinar": "Quinar (Release)",
                    "chromium": "Chromium `--app --disable-gpu" + (" --ozone-platform=wayland" if wayland else "")
                    + "`"}[self.program]
        env = " ".join(f"`{k}={v}`" for k, v in sorted(self.env.items()))
        return f"{what} {env}".strip()


class Programs:
    """The programs of one world on one desktop; each row has its own HOME
    and XDG folders, kept from launch to launch."""

    def __init__(self, world, desktop, build_dir, prefix="profiles-"):
        self.world, self.desktop = world, desktop
        self.quinar = os.path.join(build_dir, "quinar")
        self.floor = os.path.join(build_dir, "bench", "floor")
        self.profiles = tempfile.mkdtemp(prefix=prefix, dir=world.root)

    def profile(self, name):
        base = os.path.join(self.profiles, name)
        return base, profile_env(base, self.desktop.env())

    def command(self, row, size):
        """The row's command line and environment; `size` is the window's
        for the programs that take one on their command line."""
        base, env = self.profile(row.name)
        env.update(row.env)
        if row.program == "quinar":
            return [self.quinar], env
        if row.program.startswith("floor"):
            return floor_command(self.floor, self.world.sitio, f"{base}/data/floor", flags=row.floor_flags()), env
        return chromium_command(self.world.sitio, f"{base}/chromium", env, size, self.desktop.wayland,
                                f"{self.world.root}/ca.pem"), env


def kind_of(pid, root):
    """Which part of a program a process is: ui, web, network, gpu or other
    (WebKit's helpers by their names, Chromium's by their --type)."""
    if pid == root:
        return "ui"
    comm = procfs.comm(pid)
    if comm.startswith("WebKitWebProces"):
        return "web"
    if comm.startswith("WebKitNetworkPr"):
        return "network"
    if comm.startswith("WebKitGPUProces"):
        return "gpu"
    args = [a.decode(errors="replace") for a in procfs.cmdline(pid) if a]
    if len(args) == 1:
        args = args[0].split()  # Chromium writes its helpers' arguments back as one string
    kind = next((a.split("=", 1)[1] for a in args if a.startswith("--type=")), None)
    if kind == "renderer":
        return "web"
    if kind == "gpu-process":
        return "gpu"
    if kind == "utility" and any("network" in a.lower() for a in args if a.startswith("--utility-sub-type")):
        return "network"
    return "other"


# The sandbox's own processes, by their names: what kind_of calls "other".
SANDBOX_ROLES = {"xdg-dbus-proxy": "bus proxy", "bwrap": "bwrap"}


def role_of(pid, root):
    """kind_of with the sandbox's processes named: ui, web, network, gpu,
    bus proxy, bwrap or other."""
    kind = kind_of(pid, root)
    return SANDBOX_ROLES.get(procfs.comm(pid), kind) if kind == "other" else kind
