#!/usr/bin/env python3
"""The program opens its start page, reaches the site and behaves like a
desktop window: first start online and offline, later starts online and
offline (straight to the site), data from a copy that knew only the start
page's flag, reload keys, the title, the size, closing, and start-up
failures."""

import os
import subprocess
import threading
import time

from world import SITE_PAGE, Failure, expect, expect_clean_exit, main, wait_for

SITE_TITLE = "Quinar Sitio"
READY_TITLE = "Quinar Sitio · listo"
BUTTON = (0x14, 0x1A, 0x23)  # the retry button's background, on the start page and the error view
# The program's own flag that a page of the site has loaded with this data.
OPENED_FLAG = "com.tesbra.quinar/sitio-abierto"


def land_on_site(world, app):
    app.find_window()
    app.wait_title(READY_TITLE)
    return world.site.reports[-1]


def flag_path(world):
    return f"{world.env['XDG_DATA_HOME']}/{OPENED_FLAG}"


def wait_for_flag(world):
    wait_for(lambda: os.path.exists(flag_path(world)), "the flag that the site has opened, in the web data folder")


def web_processes_while(app, wait):
    """Runs wait() and returns what it returns, with the web processes that
    the program's tree had meanwhile (looked at every 20 ms). The start page
    shows in a web process of its own, which ends once the site is on screen;
    the site's process never shows it."""
    seen, done = set(), threading.Event()

    def look():
        while not done.is_set():
            seen.update(pid for pid, argv0 in app.descendants() if os.path.basename(argv0) == "WebKitWebProcess")
            done.wait(0.02)

    looker = threading.Thread(target=look, daemon=True)
    looker.start()
    try:
        result = wait()
    finally:
        done.set()
        looker.join(timeout=5)
    return result, seen


def web_processes(app):
    return [pid for pid, argv0 in app.descendants() if os.path.basename(argv0) == "WebKitWebProcess"]


def checked_then_loaded(world):
    """The site's address as the site was asked for it: the start page's
    check (a fetch) and the page loads, in the order they came."""
    with world.site.lock:
        return ["load" if accept.startswith("text/html") else "check"
                for (method, path, accept, _) in world.site.requests if method == "GET" and path == "/app/"]


def error_view(app, world):
    """The error view in place of the site: its button, the title Quinar and
    the failed load on standard error."""
    wait_for(lambda: app.find_colour(BUTTON), "the error view's button")
    app.wait_title("Quinar")
    wait_for(lambda: "could not load " + world.sitio in app.stderr(), "the failed load on standard error")


def first_start_online(world):
    world.site.start()
    app = world.launch()
    report, seen = web_processes_while(app, lambda: land_on_site(world, app))
    expect(report["marker"] == {"version": "1.0.1", "sitio": world.sitio},
           f"the site should see the marker object, saw {report['marker']}")
    expect(report["webkit"] == "undefined", f"pages must reach no native function: window.webkit is {report['webkit']}")
    expect(report["href"] == world.sitio, f"the window should be on the site, is on {report['href']}")
    expect(report["historyLength"] == 1, "the start page must not stay in the history")
    expect(world.site.probes() == ["/app/"], f"the first start probes the site once: {world.site.probes()}")
    expect(world.site.navigations() == ["/app/"], f"one navigation to the site: {world.site.navigations()}")
    expect(checked_then_loaded(world) == ["check", "load"],
           f"the site is loaded only once the start page has checked it: {checked_then_loaded(world)}")
    expect(len(seen) == 2, f"the start page shows in a web process of its own, beside the site's: {sorted(seen)}")
    wait_for(lambda: len(web_processes(app)) == 1, "the start page's web process to end once the site shows")
    wait_for_flag(world)
    expect_clean_exit(app)

    # A later start goes straight to the site, without the start page or a probe.
    app = world.launch()
    _, seen = web_processes_while(app, lambda: land_on_site(world, app))
    expect(world.site.probes() == ["/app/"], f"a later start must not probe: {world.site.probes()}")
    expect(world.site.navigations() == ["/app/", "/app/"], f"navigations: {world.site.navigations()}")
    expect(len(seen) == 1, f"a later start shows the site alone, without the start page: {sorted(seen)}")
    expect_clean_exit(app)


def first_start_offline_then_retry(world):
    app = world.launch()
    app.find_window()
    centre = wait_for(lambda: app.find_colour(BUTTON), "the retry button of the offline start page")
    expect(app.title() == "Quinar", f"the start page's title is Quinar, got {app.title()!r}")
    expect(not os.path.exists(flag_path(world)), "no flag while the site has never loaded")
    world.site.start()
    app.click(*centre)
    app.wait_title(READY_TITLE)
    expect(world.site.probes() == ["/app/"], f"the retry probes the site: {world.site.probes()}")
    wait_for_flag(world)
    expect_clean_exit(app)


def later_start_offline(world):
    """Once the site has opened, a start without it goes to the site all the
    same and shows the error view in its place; F5 asks again."""
    world.site.start()
    land_on_site(world, world.launch())
    wait_for_flag(world)
    expect_clean_exit(world.apps[-1])
    world.site.stop()
    requests = len(world.site.requests)

    app = world.launch()
    app.find_window()
    error_view(app, world)
    world.site.start()
    app.key("F5")
    app.wait_title(READY_TITLE)
    expect(world.site.probes() == ["/app/"], f"no check of the site on a later start: {world.site.probes()}")
    expect(len(world.site.requests) > requests, "F5 asks the site again")
    expect_clean_exit(app)


def data_from_an_earlier_copy(world):
    """An earlier copy kept only the start page's "abierta": the start page
    goes on to the site at once, without a check, and the window goes straight
    to the site from the start after the site has loaded."""
    world.site.start()
    land_on_site(world, world.launch())
    wait_for_flag(world)
    expect_clean_exit(world.apps[-1])
    os.remove(flag_path(world))

    # Without the site: through the start page to the error view, nothing flagged.
    world.site.stop()
    app = world.launch()
    app.find_window()
    error_view(app, world)
    expect(not os.path.exists(flag_path(world)), "the error view in the site's place is no opening of the site")
    expect_clean_exit(app)

    # With it: through the start page, which checks nothing, to the site.
    world.site.start()
    app = world.launch()
    _, seen = web_processes_while(app, lambda: land_on_site(world, app))
    expect(len(seen) == 2, f"data without the flag starts on the start page: web processes {sorted(seen)}")
    expect(world.site.probes() == ["/app/"], f"the start page goes on without a check: {world.site.probes()}")
    wait_for_flag(world)
    expect_clean_exit(app)

    app = world.launch()
    _, seen = web_processes_while(app, lambda: land_on_site(world, app))
    expect(len(seen) == 1, f"from then on the window goes straight to the site: web processes {sorted(seen)}")
    expect_clean_exit(app)


# A site whose service worker controls its pages, as the real one's does.
WORKER = (b"self.addEventListener('install', () => self.skipWaiting());"
          b"self.addEventListener('activate', (e) => e.waitUntil(clients.claim()));"
          b"self.addEventListener('fetch', () => {});")
WORKER_PAGE = SITE_PAGE.replace("<script>", """<script>
navigator.serviceWorker.register("/app/sw.js", { scope: "/app/" });
navigator.serviceWorker.ready.then(() => fetch("/app/report", { method: "POST", body: JSON.stringify({ kind: "worker" }) }));
""", 1)


def worker_in_the_page_process(world):
    """On a first start, through the start page, the site's service worker
    runs in the site's own web process: a process that once showed the start
    page would make the engine start one of its own for the worker, and the
    page's process then grows all day on a live chart."""
    world.site.page = WORKER_PAGE
    world.site.files["/app/sw.js"] = ("text/javascript", WORKER)
    world.site.start()
    app = world.launch()
    land_on_site(world, app)
    wait_for(lambda: world.site.reports_of("worker"), "the site's service worker to be ready")
    # The worker has run, so a process of its own would be there by now; the
    # start page's may take a moment to end.
    wait_for(lambda: len(web_processes(app)) == 1,
             "a single web process, the site's, running its service worker too (a second is the worker's own)")
    expect_clean_exit(app)



def window_and_keys(world):
    world.site.start()
    app = world.launch()
    land_on_site(world, app)

    geometry = app.geometry()
    expect((geometry["WIDTH"], geometry["HEIGHT"]) == (1280, 800), f"the window should be 1280x800: {geometry}")
    hints = world.x("xprop", "-id", app.window, "WM_NORMAL_HINTS").stdout
    expect("minimum size: 360 by 480" in hints, f"the minimum size hint should be 360x480:\n{hints}")

    def reloads_after(keys):
        before = world.site.report_count()
        app.key(keys)
        try:
            wait_for(lambda: world.site.report_count() > before, f"a reload after {keys}", timeout=10)
            return True
        except Failure:
            return False

    expect(reloads_after("F5"), "F5 should reload the page")
    expect(reloads_after("ctrl+r"), "Ctrl+R should reload the page")
    # A key that must not reload is followed by one that must, so the
    # absence is measured against a reload that does arrive.
    before = world.site.report_count()
    app.key("ctrl+shift+r")
    expect(reloads_after("shift+F5"), "Shift+F5 should reload the page")
    expect(world.site.report_count() == before + 1, "Ctrl+Shift+R must not reload the page")
    expect_clean_exit(app)


def history_buttons(world):
    """Mouse buttons 8 and 9 reach the page as buttons 3 and 4, then go back
    and forward in its history."""
    world.site.start()
    app = world.launch()
    land_on_site(world, app)
    link = wait_for(lambda: app.find_colour((0xFF, 0x00, 0xFF)), "the link to /app/b")
    app.click(*link)
    wait_for(lambda: world.site.reports[-1]["href"].endswith("/app/b"), "the page /app/b")

    def press(button, expected_path, page_button):
        before_reports, before_events = len(world.site.reports), len(world.site.events)
        app.world.x("xdotool", "mousemove", "--window", app.window, "400", "300", "click", str(button))
        wait_for(lambda: len(world.site.reports) > before_reports and
                 world.site.reports[-1]["href"].endswith(expected_path),
                 f"button {button} to bring back {expected_path}")
        events = [(e["type"], e["button"]) for e in sorted(world.site.events[before_events:], key=lambda e: e["n"])]
        expect(events[:2] == [("mousedown", page_button), ("mouseup", page_button)],
               f"button {button} should reach the page as {page_button}: {events}")

    press(8, "/app/", 3)
    press(9, "/app/b", 4)
    expect_clean_exit(app)


def no_display(world):
    app = world.launch(env={"DISPLAY": "", "WAYLAND_DISPLAY": ""})
    code = app.wait_exit()
    expect(code == -6, f"without a display the program aborts (SIGABRT), got {code}")
    expect("Failed to initialize gtk backend!" in app.stderr(), f"the report names the failure:\n{app.stderr()}")


def setup_failure(world):
    """The program without its web module: the setup hook fails."""
    import shutil
    lonely = f"{world.root}/lonely/quinar"
    os.makedirs(os.path.dirname(lonely))
    shutil.copy(world.binary, lonely)
    world.binary = lonely
    app = world.launch()
    code = app.wait_exit()
    expect(code == -6, f"a failed setup hook aborts (SIGABRT), got {code}")
    expect("Failed to setup app: error encountered during setup hook: cannot load the web module" in app.stderr(),
           f"the report names the failure:\n{app.stderr()}")


def web_process_environment(app):
    """The environment of the web process that the program started."""
    pids = wait_for(app.web_processes, "the web process to start")
    pid = pids[0]
    with open(f"/proc/{pid}/environ", "rb") as f:
        pairs = [item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item]
    return {k.decode(): v.decode() for k, v in pairs}


def nvidia_workaround(world):
    world.site.start()
    subprocess.run(["mount", "-t", "tmpfs", "none", "/proc/driver"], check=True)
    os.makedirs("/proc/driver/nvidia", exist_ok=True)
    with open("/proc/driver/nvidia/version", "w") as f:
        f.write("NVRM version: test\n")

    # With a mount over /proc, bubblewrap cannot give the web process a
    # /proc of its own: the program would refuse to start the site, so the
    # web process runs unsandboxed here, by WebKit's own switch.
    unsandboxed = {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1"}
    for preset, expected in ((None, "1"), ("0", "0"), ("", "")):
        env = dict(unsandboxed) if preset is None else {**unsandboxed, "WEBKIT_DISABLE_DMABUF_RENDERER": preset}
        app = world.launch(env=env)
        app.find_window()
        seen = web_process_environment(app).get("WEBKIT_DISABLE_DMABUF_RENDERER")
        expect(seen == expected, f"with the variable {preset!r} the web process should see {expected!r}, saw {seen!r}")
        expect_clean_exit(app)

    subprocess.run(["umount", "/proc/driver"], check=True)
    app = world.launch()
    app.find_window()
    seen = web_process_environment(app).get("WEBKIT_DISABLE_DMABUF_RENDERER")
    # Without the driver the variable stays unset where there is a GPU; a
    # machine without one (no render node, as these test machines) draws the
    # page in shared memory instead of compositing it with software GL.
    gpu = any(n.startswith("renderD") for n in (os.listdir("/dev/dri") if os.path.isdir("/dev/dri") else []))
    expected = None if gpu else "1"
    expect(seen == expected, f"without the driver, {'with' if gpu else 'without'} a GPU, the web process "
                             f"should see {expected!r}, saw {seen!r}")
    expect_clean_exit(app)


if __name__ == "__main__":
    main([
        ("first_start_online", first_start_online),
        ("first_start_offline_then_retry", first_start_offline_then_retry),
        ("later_start_offline", later_start_offline),
        ("data_from_an_earlier_copy", data_from_an_earlier_copy),
        ("worker_in_the_page_process", worker_in_the_page_process),
        ("window_and_keys", window_and_keys),
        ("history_buttons", history_buttons),
        ("no_display", no_display),
        ("setup_failure", setup_failure),
        ("nvidia_workaround", nvidia_workaround),
    ])
