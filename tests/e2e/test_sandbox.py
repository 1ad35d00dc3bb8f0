#!/usr/bin/env python3
"""The web process runs in WebKit's bubblewrap sandbox: its own mount
namespace, none of the user's files; and where the sandbox cannot start,
the window says so and the program still closes cleanly."""

import os
import subprocess

from world import expect, expect_clean_exit, main, wait_for

READY_TITLE = "Quinar Sitio · listo"
HEADING = (0xC9, 0xD1, 0xDC)  # the failure message's heading colour
SECRET = ".ssh/id_ed25519"


def home_outside_tmp(world):
    """Moves HOME to a fresh tmpfs on /home (in this mount namespace only),
    so the check cannot pass merely because a shared /tmp is bound in."""
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=0755", "quinar-home", "/home"], check=True)
    world.mounts.append("/home")
    home = "/home/usuario"
    os.makedirs(f"{home}/.ssh", mode=0o700)
    with open(f"{home}/{SECRET}", "w") as f:
        f.write("-----BEGIN OPENSSH PRIVATE KEY-----\nnot a key\n")
    world.env["HOME"] = home
    return home


def failing_helper(world, path, complaint):
    """A helper of WebKit's sandbox that says `complaint` and fails, bound
    over the one WebKit runs (it uses fixed paths, not PATH)."""
    fake = f"{world.root}/{os.path.basename(path)}"
    with open(fake, "w") as f:
        f.write(f"#!/bin/sh\necho '{complaint}' >&2\nexit 1\n")
    os.chmod(fake, 0o755)
    world._bind(fake, path)


def failing_bubblewrap(world):
    """A bubblewrap that fails as it does where namespaces are forbidden."""
    failing_helper(world, "/usr/bin/bwrap", "bwrap: No permissions to create new namespace")


def restricted_userns(world):
    """The kernel as Ubuntu 23.10 and later set it: user namespaces only for
    programs an AppArmor profile allows, and bubblewrap's complaint there.
    This kernel has no such switch: a folder holding it stands in for
    /proc/sys/kernel (in this world's mount namespace only). The program
    has no AppArmor label here, as no profile covers it."""
    kernel = f"{world.root}/kernel"
    os.makedirs(kernel)
    with open(f"{kernel}/apparmor_restrict_unprivileged_userns", "w") as f:
        f.write("1\n")
    world._bind(kernel, "/proc/sys/kernel")
    failing_helper(world, "/usr/bin/bwrap", "bwrap: setting up uid map: Permission denied")


def mount_namespace(pid):
    return os.readlink(f"/proc/{pid}/ns/mnt")


def web_process_confined(world):
    home = home_outside_tmp(world)
    world.site.start()
    app = world.launch()
    app.find_window()
    app.wait_title(READY_TITLE)
    pids = app.web_processes()
    expect(pids, "the site is shown, so a web process runs")
    expect(os.path.exists(f"/proc/{app.proc.pid}/root{home}/{SECRET}"), "the program itself sees the key")
    for pid in pids:
        root = f"/proc/{pid}/root"
        expect(mount_namespace(pid) != mount_namespace(app.proc.pid),
               f"web process {pid} shares the program's mount namespace")
        # The view through its root works: it sees the system's libraries.
        expect(os.path.isdir(f"{root}/usr/lib"), f"web process {pid}: {root}/usr/lib should be visible")
        expect(not os.path.exists(f"{root}{home}/{SECRET}"), f"web process {pid} can read {home}/{SECRET}")
        expect(not os.path.exists(f"{root}{home}"), f"web process {pid} sees the home folder {home}")
    expect_clean_exit(app)


def expect_failure_view(world, what_failed):
    """The window says the site cannot open safely, standard error says what
    failed and how to run without the sandbox, and nothing runs the site."""
    world.site.start()
    app = world.launch()
    app.find_window()
    wait_for(lambda: app.alive() and app.find_colour(HEADING), "the sandbox failure message in the window")
    expect(app.title() == "Quinar", f"the window keeps the title Quinar, got {app.title()!r}")
    err = app.stderr()
    expect(f"the web process sandbox cannot start: {what_failed}" in err, f"standard error says what failed:\n{err}")
    expect("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1" in err, f"standard error says how to run without:\n{err}")
    expect(not app.web_processes(), "no web process runs without its sandbox")
    expect(not world.site.requests, f"the site must not be asked: {world.site.requests}")
    expect_clean_exit(app)


def sandbox_impossible_shows_message(world):
    failing_bubblewrap(world)
    expect_failure_view(world, "/usr/bin/bwrap cannot create the sandbox (exit status 1): "
                               "bwrap: No permissions to create new namespace")


def dbus_proxy_failure_shows_message(world):
    """WebKit aborts the whole program when its D-Bus proxy ends before it
    is ready; the check finds that first. Inside the proxy's sandbox there is
    no shell for the script, so bubblewrap is what says why."""
    failing_helper(world, "/usr/bin/xdg-dbus-proxy", "xdg-dbus-proxy: cannot start")
    expect_failure_view(world, "/usr/bin/xdg-dbus-proxy cannot start in the sandbox (exit status 1): ")


def userns_restricted_says_what_to_do(world):
    """Where the kernel restricts user namespaces and no profile covers the
    program, standard error says so in Spanish and names the cure for the
    program's own path, not the switch that turns the sandbox off."""
    restricted_userns(world)
    world.site.start()
    app = world.launch()
    app.find_window()
    wait_for(lambda: app.alive() and app.find_colour(HEADING), "the sandbox failure message in the window")
    err = app.stderr()
    program = os.path.realpath(world.binary)
    for words in ("el entorno aislado de las páginas no puede arrancar",
                  "apparmor_restrict_unprivileged_userns=1",
                  f"ningún perfil de AppArmor cubre {program} (/usr/bin/bwrap cannot create the sandbox "
                  "(exit status 1): bwrap: setting up uid map: Permission denied)",
                  "Instala el paquete .deb de Quinar", "«Ubuntu 24.04 and later»"):
        expect(words in err, f"standard error says {words!r}:\n{err}")
    expect("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS" not in err, f"no switch offered where a profile cures it:\n{err}")
    expect(not app.web_processes(), "no web process runs without its sandbox")
    expect(not world.site.requests, f"the site must not be asked: {world.site.requests}")
    expect_clean_exit(app)


def sandbox_switched_off_by_webkit_variable(world):
    """WebKit's own switch, which the message names, does open the site."""
    failing_bubblewrap(world)
    world.site.start()
    app = world.launch(env={"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1"})
    app.find_window()
    app.wait_title(READY_TITLE)
    pids = app.web_processes()
    expect(pids and all(mount_namespace(p) == mount_namespace(app.proc.pid) for p in pids),
           "with the switch the web process runs unsandboxed")
    expect("sandbox cannot start" not in app.stderr(), f"no failure reported:\n{app.stderr()}")
    expect_clean_exit(app)


if __name__ == "__main__":
    main([
        ("web_process_confined", web_process_confined),
        ("sandbox_impossible_shows_message", sandbox_impossible_shows_message),
        ("dbus_proxy_failure_shows_message", dbus_proxy_failure_shows_message),
        ("userns_restricted_says_what_to_do", userns_restricted_says_what_to_do),
        ("sandbox_switched_off_by_webkit_variable", sandbox_switched_off_by_webkit_variable),
    ])
