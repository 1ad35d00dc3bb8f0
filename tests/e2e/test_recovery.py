#!/usr/bin/env python3
"""Nothing leaves the window stuck: a dead web process brings its page back,
two deaths in a row show the program's error view, and a site that cannot be
reached shows the same view, in Spanish, with a way to retry."""

import os
import signal
import subprocess

from world import ADOPTING_ORPHANS, Failure, Site, expect, expect_clean_exit, main, run, wait_for

READY_TITLE = "Quinar Sitio · listo"
BUTTON = (0x14, 0x1A, 0x23)  # the error view's button background


def kill_web_process(app):
    """SIGKILLs the web processes, as a crash or the OOM killer would."""
    pids = wait_for(app.web_processes, "a web process among the program's descendants")
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def site_shown(world, app, reports_before):
    """Waits for the site's page to load again after reports_before reports."""
    wait_for(lambda: world.site.report_count() > reports_before, "the site's page to load again", timeout=10)
    app.wait_title(READY_TITLE)


def error_view(app):
    """Waits for the error view: its button and the title "Quinar"."""
    centre = wait_for(lambda: app.find_colour(BUTTON), "the error view's button")
    app.wait_title("Quinar")
    return centre


def log_lines(app, text):
    return [line for line in app.stderr().splitlines() if text in line]


def open_site(world):
    world.site.start()
    app = world.launch()
    app.find_window()
    app.wait_title(READY_TITLE)
    return app


def crash_reloads_site(world):
    app = open_site(world)
    window = app.window
    navigations = len(world.site.navigations())
    before = world.site.report_count()
    kill_web_process(app)
    titles = set()

    def back():
        titles.add(app.title())
        return world.site.report_count() > before

    wait_for(back, "the site's page to load again", timeout=10, interval=0.02)
    app.wait_title(READY_TITLE)
    expect("" not in titles, f"the window keeps a title throughout: {titles}")
    expect(len(world.site.navigations()) == navigations + 1, f"the site is asked again: {world.site.navigations()}")
    expect(app.find_window() == window, "the site comes back in the same window")
    ended = log_lines(app, "web process ended")
    expect(len(ended) == 1 and "crashed" in ended[0] and world.sitio in ended[0],
           f"one line on stderr with the reason: {ended}")

    # The single-instance service still hands over to the same window.
    second = world.launch()
    expect(second.wait_exit() == 0, f"a second launch hands over and exits 0:\n{second.stderr()}")
    expect([w for w, pid, _ in world.managed_windows() if pid == app.proc.pid] != [], "the window is still there")
    expect_clean_exit(app)


def crash_leaves_nothing_ended(world):
    """A program that adopts orphans (as the first process of a container
    does) waits for the sandbox helpers that a dead web process leaves."""
    world.site.start()
    app = world.launch(wrapper=ADOPTING_ORPHANS)
    app.find_window()
    app.wait_title(READY_TITLE)
    before = world.site.report_count()
    kill_web_process(app)
    site_shown(world, app, before)
    try:
        wait_for(lambda: not app.ended_children(), "the ended children to be waited for")
    except Failure:
        raise Failure(f"ended children left unwaited for: {app.ended_children()}") from None
    expect_clean_exit(app)


def memory_watch_files(pid, owner):
    """The files of the web engine's memory-pressure watch, opened in the
    program (owner), that process pid holds open."""
    held = []
    try:
        names = os.listdir(f"/proc/{pid}/fd")
    except OSError:
        return held
    for name in names:
        try:
            target = os.readlink(f"/proc/{pid}/fd/{name}")
        except OSError:
            continue
        if (target in ("/proc/meminfo", "/proc/zoneinfo", f"/proc/{owner}/cgroup")
                or (target.startswith("/sys/fs/cgroup/") and os.path.basename(target).startswith("memory."))):
            held.append(target)
    return held


def crash_helpers_inherit_no_engine_files(world):
    """The web engine opens its memory watch's files in the program a few
    seconds after its first helper, without close-on-exec: the helpers it
    starts after a crash (the web process, its D-Bus proxy, bubblewrap) do
    not inherit them."""
    app = open_site(world)
    owner = app.proc.pid
    wait_for(lambda: "/proc/meminfo" in memory_watch_files(owner, owner),
             "the engine's memory watch to open its files in the program", timeout=30)
    before = world.site.report_count()
    kill_web_process(app)
    site_shown(world, app, before)
    held = {f"{pid} {os.path.basename(argv0)}": files
            for pid, argv0 in app.descendants() if (files := memory_watch_files(pid, owner))}
    expect(not held, f"helpers started after the crash hold the program's memory watch files: {held}")
    expect_clean_exit(app)


def two_crashes_show_error_view(world):
    app = open_site(world)
    before = world.site.report_count()
    kill_web_process(app)
    site_shown(world, app, before)
    kill_web_process(app)
    centre = error_view(app)
    ended = log_lines(app, "web process ended")
    expect(len(ended) == 2 and "error view" in ended[1], f"the second death shows the view: {ended}")

    before = world.site.report_count()
    app.click(*centre)
    site_shown(world, app, before)
    expect_clean_exit(app)


def later_start_site_down(world):
    """A later start: the site was opened once, then stops answering."""
    app = open_site(world)
    expect_clean_exit(app)
    world.site.stop()
    app = world.launch()
    app.find_window()
    return app


def site_down_shows_error_view(world):
    app = later_start_site_down(world)
    error_view(app)
    expect(log_lines(app, "could not load " + world.sitio), f"the failure is logged:\n{app.stderr()}")

    # F5 asks again for the address that the view stands in for.
    world.site.start()
    before = world.site.report_count()
    app.key("F5")
    site_shown(world, app, before)

    # So does the button.
    world.site.stop()
    app.key("F5")
    centre = error_view(app)
    world.site.start()
    before = world.site.report_count()
    app.click(*centre)
    site_shown(world, app, before)
    expect_clean_exit(app)


def untrusted_certificate(world):
    app = open_site(world)
    expect_clean_exit(app)
    world.site.stop()
    # The same host, signed by nobody the test world's authority knows.
    r = world.root
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", f"/CN={world.host}",
        "-addext", f"subjectAltName=DNS:{world.host}", "-keyout", f"{r}/rogue.key", "-out", f"{r}/rogue.pem")
    world.site = Site(world.host, f"{r}/rogue.pem", f"{r}/rogue.key")
    world.site.start()

    app = world.launch()
    app.find_window()
    centre = error_view(app)
    expect(len(log_lines(app, "certificate")) == 1, f"the certificate is the trouble:\n{app.stderr()}")
    # The only button asks again, and the certificate fails again.
    app.click(*centre)
    wait_for(lambda: len(log_lines(app, "certificate")) == 2, "the retry to check the certificate again")
    error_view(app)
    expect(world.site.requests == [], f"no request ever reaches the untrusted site: {world.site.requests}")
    expect_clean_exit(app)


def default_route(present):
    action = "replace" if present else "del"
    subprocess.run(["ip", "route", action, "default", "dev", "v0"], capture_output=True)


def network_back_retries(world):
    # The desktop's network monitor sees a network while a default route exists.
    default_route(False)
    try:
        app = later_start_site_down(world)
        error_view(app)
        world.site.start()
        before = world.site.report_count()
        default_route(True)
        site_shown(world, app, before)
        expect_clean_exit(app)
    finally:
        default_route(False)


if __name__ == "__main__":
    main([
        ("crash_reloads_site", crash_reloads_site),
        ("crash_leaves_nothing_ended", crash_leaves_nothing_ended),
        ("crash_helpers_inherit_no_engine_files", crash_helpers_inherit_no_engine_files),
        ("two_crashes_show_error_view", two_crashes_show_error_view),
        ("site_down_shows_error_view", site_down_shows_error_view),
        ("untrusted_certificate", untrusted_certificate),
        ("network_back_retries", network_back_retries),
    ])
