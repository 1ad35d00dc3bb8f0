#!/usr/bin/env python3
"""Quinar starts from any session a user may launch it from. Each scenario
changes one thing about the session and shows that the program still shows
the site, with its web process in its sandbox, or gives the one reaction
that its rules give (the fatal report for a data folder that cannot be
made)."""

import errno
import os
import select
import socket
import subprocess

from test_single_instance import quinar_windows
from wayland import SOCKET, WaylandWorld
from world import App, Failure, ended_children, expect, expect_clean_exit, main, run, wait_for

READY_TITLE = "Quinar Sitio · listo"
STATE_FILE = "com.tesbra.quinar/.window-state.json"
WEB_DATA = "com.tesbra.quinar"
# The site's page, also reporting what a chart's number formatting meets.
INTL_REPORT = ("language: navigator.language, numbers: (() => { try { return new Intl.NumberFormat("
               "navigator.language).format(1234.5); } catch (e) { return String(e); } })(),")


# ------------------------------------------------------------ shared steps


def launch(world, changes=None, argv=None, kind=App):
    """The program, in the world's session with `changes` (None unsets)."""
    env = dict(world.env)
    for name, value in (changes or {}).items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    app = kind(world, world._spawn(argv or [world.binary], env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True))
    world.apps.append(app)
    return app


def mount_namespace(pid):
    return os.readlink(f"/proc/{pid}/ns/mnt")


def expect_sandboxed(app, program_pid=None):
    pids = app.web_processes()
    expect(pids, "the site is shown, so a web process runs")
    own = mount_namespace(program_pid or app.proc.pid)
    expect(all(mount_namespace(p) != own for p in pids), "the web process must run in its own sandbox")


def shows_the_site(world, changes=None):
    app = launch(world, changes)
    app.find_window()
    app.wait_title(READY_TITLE)
    expect_sandboxed(app)
    return app


def private_mount(world, name, *options):
    """A fresh tmpfs at <root>/<name>, in this world's mount namespace only."""
    path = f"{world.root}/{name}"
    os.makedirs(path)
    run("mount", "-t", "tmpfs", "-o", ",".join(options), f"quinar-{name}", path)
    world.mounts.append(path)
    return path


def fill(folder):
    """Writes into folder until its file system has no room left."""
    with open(f"{folder}/relleno", "wb", buffering=0) as f:
        for _ in range(1 << 20):
            try:
                f.write(b"\0" * 4096)
            except OSError as e:
                expect(e.errno == errno.ENOSPC, f"filling {folder}: {e}")
                return
    raise Failure(f"{folder} still had room after 4 GiB")


# ------------------------------------------------------------ the session bus


def deaf_socket(world):
    """A socket that a bus left behind: it exists, nobody listens on it."""
    os.makedirs(f"{world.root}/deaf")
    s = socket.socket(socket.AF_UNIX)
    s.bind(f"{world.root}/deaf/bus")
    s.close()
    return f"unix:path={world.root}/deaf/bus"


def abstract_bus(world):
    """A second session bus on an abstract socket (as dbus-launch makes
    them), private to the world's network namespace."""
    bus = world._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                        f"--address=unix:abstract=/tmp/quinar-e2e-{os.getpid()}"],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    wait_for(lambda: select.select([bus.stdout], [], [], 0)[0], "the abstract bus to print its address")
    address = bus.stdout.readline().decode().strip()
    expect(address.startswith("unix:abstract="), f"the bus's address: {address!r}")
    return address


def bus_session(address_of, one_instance):
    """Two launches with DBUS_SESSION_BUS_ADDRESS = address_of(world) (None:
    unset). On a bus the program can use, the second hands over to the
    first; without one, each runs as an independent instance with its own
    window, showing the site."""

    def scenario(world):
        world.site.start()
        changes = {"DBUS_SESSION_BUS_ADDRESS": address_of(world)}
        first = shows_the_site(world, changes)
        second = launch(world, changes)
        if one_instance:
            code = second.wait_exit()
            expect(code == 0, f"the second launch hands over and exits 0, got {code}:\n{second.stderr()}")
            expect(len(quinar_windows(world)) == 1, "the second launch opened a window of its own")
            running = [first]
        else:
            second.find_window()
            second.wait_title(READY_TITLE)
            expect_sandboxed(second)
            expect(len(quinar_windows(world)) == 2, "each launch has its own window")
            running = [first, second]
        for app in running:
            expect_clean_exit(app)

    return scenario


BUS_SESSIONS = [
    # The bus is then found in the runtime folder.
    ("no_bus_address", lambda world: None, True),
    # An earlier login's bus: its folder is gone.
    ("stale_bus_folder_gone", lambda world: f"unix:path={world.root}/gone/bus", False),
    ("stale_bus_nobody_listens", deaf_socket, False),
    ("stale_bus_unparseable", lambda world: f"unix:path={world.root}/gone/bus,sobra", False),
    ("abstract_socket_bus", abstract_bus, True),
]


# ------------------------------------------------------------ one launch each


def runtime_folder_cannot_be_made(world):
    """After a logout the runtime folder is gone and the user cannot make it
    again (/run/user belongs to root): here, under a read-only file system."""
    return {"XDG_RUNTIME_DIR": f"{private_mount(world, 'solo-lectura', 'ro')}/run"}


def full_disk_under_data_folder(world):
    disk = private_mount(world, "disco", "size=256k")
    fill(disk)
    return {"XDG_DATA_HOME": f"{disk}/data"}


def read_only_config_folder(world):
    config = world.env["XDG_CONFIG_HOME"]
    run("mount", "--bind", config, config)
    world.mounts.append(config)
    run("mount", "-o", "remount,bind,ro", config)
    return {}


def home_with_spaces_and_accents(world):
    home = f"{world.root}/Año Nuevo/señora Peña"
    os.makedirs(home)
    # Every folder from the home: no XDG variables.
    return {"HOME": home, "XDG_DATA_HOME": None, "XDG_CONFIG_HOME": None, "XDG_CACHE_HOME": None}


def state_saved_in(folder):
    def check(world, app):
        path = f"{folder(world)}/{STATE_FILE}"
        expect(os.path.exists(path), f"the window state should be saved in {path}")

    return check


def state_not_saved(world, app):
    path = f"{world.env['XDG_CONFIG_HOME']}/{STATE_FILE}"
    expect(not os.path.exists(path), f"nothing can be saved in a read-only folder, yet {path} exists")


def numbers_formatted_for(language):
    def check(world, app):
        report = world.site.reports[-1]
        expect(report["language"] == language, f"pages see the language {language!r}: {report}")
        expect(report["numbers"] == "1,234.5", f"a page's Intl number format works: {report}")

    return check


def home_folders(world, app):
    home = f"{world.root}/Año Nuevo/señora Peña"
    state_saved_in(lambda w: f"{home}/.config")(world, app)
    expect(os.path.isdir(f"{home}/.local/share/{WEB_DATA}"), "the web data lives under the home")


# WebKit's network process, outside the sandbox, keeps its settings through
# dconf, which complains on standard error when it cannot use the runtime
# folder; the program itself must not.
DCONF_WITHOUT_RUNTIME_FOLDER = "dconf-CRITICAL **"

# name, the session's changes (a function of the world), a check once the
# window has closed with status 0, critical lines of WebKit's helpers that
# the session brings.
ONE_LAUNCH = [
    ("no_runtime_folder", lambda world: {"XDG_RUNTIME_DIR": None}, None, None),
    ("runtime_folder_missing", lambda world: {"XDG_RUNTIME_DIR": f"{world.root}/ya-no/run"}, None, None),
    ("runtime_folder_cannot_be_made", runtime_folder_cannot_be_made, None, DCONF_WITHOUT_RUNTIME_FOLDER),
    ("full_disk_under_data_folder", full_disk_under_data_folder, state_saved_in(lambda w: w.env["XDG_CONFIG_HOME"]),
     None),
    ("read_only_config_folder", read_only_config_folder, state_not_saved, None),
    ("lang_c", lambda world: {"LANG": "C"}, numbers_formatted_for("en-US"), None),
    ("lang_c_utf8", lambda world: {"LANG": "C.UTF-8"}, numbers_formatted_for("en-US"), None),
    ("home_with_spaces_and_accents", home_with_spaces_and_accents, home_folders, None),
]


def one_launch(changes_of, check, tolerated):
    def scenario(world):
        world.site.page = world.site.page.replace("language: navigator.language,", INTL_REPORT)
        expect(INTL_REPORT in world.site.page, "the site's page reports what Intl does")
        world.site.start()
        app = shows_the_site(world, changes_of(world))
        code = app.close()
        expect(code == 0, f"closing the window should exit 0, got {code}\n{app.stderr()}")
        # Lines the session brings from WebKit's helpers, never the program's.
        criticals = [line for line in app.criticals()
                     if not (tolerated and tolerated in line and "(com.tesbra.quinar:" not in line)]
        expect(not criticals, "critical warnings on stderr:\n" + "\n".join(criticals))
        if check:
            check(world, app)

    return scenario


# ------------------------------------------------------------ the rest


def data_folder_cannot_be_made(world):
    """A disk with no room for one more folder: the data folder cannot be
    made, and start-up ends with the fatal report."""
    disk = private_mount(world, "disco", "size=1m", "nr_inodes=8")
    for n in range(100):
        try:
            os.mkdir(f"{disk}/{n}")
        except OSError as e:
            expect(e.errno == errno.ENOSPC, f"filling {disk}: {e}")
            break
    else:
        raise Failure(f"{disk} still had room after 100 folders")
    world.site.start()
    app = launch(world, {"XDG_DATA_HOME": f"{disk}/data"})
    code = app.wait_exit()
    expect(code == -6, f"the fatal report aborts the process, got {code}:\n{app.stderr()}")
    expect("Failed to setup app: error encountered during setup hook: cannot create the web data directory "
           f"{disk}/data/{WEB_DATA}" in app.stderr(), f"the report names the folder:\n{app.stderr()}")
    expect(not os.path.exists(f"{world.env['XDG_CONFIG_HOME']}/{STATE_FILE}"), "nothing is saved")


def wayland_display_absolute_path(world):
    """WAYLAND_DISPLAY as an absolute path to weston's socket, in a session
    whose runtime folder is another one, so that the name alone finds no
    socket."""
    world.site.start()
    socket_path = f"{world.env['XDG_RUNTIME_DIR']}/{SOCKET}"
    elsewhere = f"{world.root}/otro-run"
    os.makedirs(elsewhere, mode=0o700)
    app = world.launch(env={"WAYLAND_DISPLAY": socket_path, "XDG_RUNTIME_DIR": elsewhere})
    app.find_window()
    wait_for(lambda: app.alive() and world.site.report_count() > 0, "the site to load in the window")
    expect(world.site.reports[-1]["href"] == world.sitio, f"the site is shown: {world.site.reports[-1]}")
    expect_sandboxed(app)
    code = app.close(wait_for(lambda: app.box_of((0x20, 0x20, 0x20)), "the site's page on screen"))
    expect(code == 0, f"the close button ends the program with 0, got {code}\n{app.stderr()}")
    expect(not app.criticals(), "critical warnings:\n" + "\n".join(app.criticals()))


wayland_display_absolute_path.world = WaylandWorld


class ContainerApp(App):
    """The program as the first process of its own process namespace, as a
    container's entry point: the Popen is unshare's, the program its child."""

    def program_pid(self):
        def child():
            self.alive()
            with open(f"/proc/{self.proc.pid}/task/{self.proc.pid}/children") as f:
                pids = f.read().split()
            return int(pids[0]) if pids else None

        return wait_for(child, "the program to start in its namespace")

    def find_window(self):
        # The window's _NET_WM_PID is the program's pid in its namespace, 1.
        def search():
            self.alive()
            out = self.world.x("xdotool", "search", "--onlyvisible", "--class", "com.tesbra.quinar").stdout.split()
            return out[0] if out else None

        self.window = wait_for(search, "the program's window to be mapped")
        return self.window


def first_process_of_a_container(world):
    """Orphans of the program's descendants come to it; what it started
    itself must have been waited for, not left behind ended."""
    world.site.start()
    argv = ["unshare", "--pid", "--fork", "--mount-proc", world.binary]
    # A first start: the start page's web process ends once the site shows,
    # and its sandbox's processes come to the program, which waits for them
    # within two of its looks (5 s apart).
    app = launch(world, argv=argv, kind=ContainerApp)
    program = app.program_pid()
    app.find_window()
    app.wait_title(READY_TITLE)
    expect_sandboxed(app, program)
    wait_for(lambda: not ended_children(program),
             "the ended sandbox processes of the start page's web process to be waited for", timeout=20)
    expect_clean_exit(app)

    # A later start, where no web process ends: the sandbox check ended, and
    # what it left was adopted, before the first page was asked for.
    app = launch(world, argv=argv, kind=ContainerApp)
    program = app.program_pid()
    app.find_window()
    app.wait_title(READY_TITLE)
    expect_sandboxed(app, program)
    left = ended_children(program)
    expect(not left, f"ended processes left behind for the program's whole life: {left}")
    expect_clean_exit(app)


if __name__ == "__main__":
    main([
        *[(name, bus_session(address_of, single)) for name, address_of, single in BUS_SESSIONS],
        *[(name, one_launch(changes_of, check, tolerated)) for name, changes_of, check, tolerated in ONE_LAUNCH],
        ("data_folder_cannot_be_made", data_folder_cannot_be_made),
        ("wayland_display_absolute_path", wayland_display_absolute_path),
        ("first_process_of_a_container", first_process_of_a_container),
    ])
