#!/usr/bin/env python3
"""The site stays in the window; every other address goes to the desktop's
default application, at most once a second, and no new window ever opens."""

import time

from world import WAIT, Failure, expect, main, wait_for

# Each control is a coloured block, so the test clicks it like a user.
CONTROLS = {
    "outside": ((0xFF, 0x00, 0x00), '<a class="box" href="https://otro.example/pagina?x=1#y">fuera</a>'),
    "blank": ((0x00, 0xFF, 0x00), '<a class="box" target="_blank" href="/app/nueva">nueva</a>'),
    "open": ((0x00, 0x00, 0xFF), '<button class="box" onclick="window.open(location.origin + \'/app/nueva\')">'
                                 'open</button>'),
    "mailto": ((0xFF, 0xFF, 0x00), '<a class="box" href="mailto:ana@example.com">correo</a>'),
    "mailto_subject": ((0x00, 0xFF, 0xFF), '<a class="box" href="mailto:ana@example.com?subject=hola">asunto</a>'),
    "download": ((0xFF, 0x80, 0x00), '<a class="box" href="/app/descargas/informe.pdf">descarga</a>'),
    "frame": ((0x80, 0x00, 0xFF), '<button class="box" onclick="const f = document.createElement(\'iframe\');'
                                  ' f.src = \'https://otro.example/marco\'; document.body.append(f)">marco</button>'),
    "root": ((0xFF, 0x00, 0x80), '<a class="box" href="/">raiz</a>'),
    "redirect": ((0x80, 0xFF, 0x00), '<a class="box" href="/app/ir">redirige</a>'),
    "blank_page": ((0x00, 0x80, 0x80), '<button class="box" onclick="location.href = \'about:blank\'">blanco</button>'),
}


def nav_page():
    rows = []
    for name, (rgb, html) in CONTROLS.items():
        colour = "#%02x%02x%02x" % rgb
        rows.append(html.replace('class="box"', f'class="box" id="{name}" style="background: {colour}"', 1))
    return """<!doctype html>
<html><head><meta charset="utf-8"><title>Quinar Sitio</title>
<style>body { margin: 0; background: #202020; display: flex; flex-wrap: wrap; }
.box { display: block; width: 150px; height: 60px; border: 0; margin: 4px; color: transparent; }</style></head>
<body>%s
<script>
addEventListener("pageshow", () => fetch("/app/report", { method: "POST", body: JSON.stringify({
  href: location.href, historyLength: history.length }) }).then(() => { document.title = "Quinar Sitio · listo"; }));
</script></body></html>""" % "\n".join(rows)


def start(world):
    world.site.page = nav_page()
    world.site.start()
    app = world.launch()
    app.find_window()
    app.wait_title("Quinar Sitio · listo")
    return app


def click(app, name):
    app.click_colour(CONTROLS[name][0], name)


def pause_for_gap():
    # The external opening takes at most one address a second.
    time.sleep(1.1)


def settle(world, app, what):
    """Lets an action that should change nothing reach the program: a
    reload afterwards must land, so anything queued before it has been
    decided. Once, on a loaded machine, a reload asked for right after a
    refused click never came (most likely dropped with the click's own
    navigation, still being decided), so F5 is pressed again every few
    seconds until one lands."""
    before = world.site.report_count()
    deadline = time.monotonic() + WAIT
    while True:
        app.key("F5")
        try:
            wait_for(lambda: world.site.report_count() > before, "a reload", timeout=5)
            return
        except Failure:
            if time.monotonic() > deadline:
                raise Failure(f"timed out after {WAIT:.0f}s waiting for the page to reload after {what}") from None


def window_count(world, app):
    return len([w for w, pid, _ in world.managed_windows() if pid == app.proc.pid])


def outside_links(world):
    app = start(world)
    click(app, "outside")
    wait_for(lambda: world.opened() == ["https://otro.example/pagina?x=1#y"], "the outside link to be handed out")
    settle(world, app, "the outside click")
    expect(world.site.reports[-1]["href"] == world.sitio, "the window stays on its page")

    # Two quick outside clicks open once; a third after a second opens again.
    # The control is looked for once, so that the second click follows the
    # first at once however loaded the machine is (a look takes a screenshot).
    pause_for_gap()
    outside = wait_for(lambda: app.find_colour(CONTROLS["outside"][0]), "the control 'outside'")
    app.click(*outside)
    app.click(*outside)
    wait_for(lambda: len(world.opened()) == 2, "the first of two quick clicks to be handed out")
    settle(world, app, "two quick clicks")
    expect(len(world.opened()) == 2, f"two quick clicks open once: {world.opened()}")
    pause_for_gap()
    click(app, "outside")
    wait_for(lambda: len(world.opened()) == 3, "a click a second later to be handed out")

    # The site's root and download paths leave the application too.
    for name, address in (("root", "https://%s/" % world.host),
                          ("download", world.sitio + "descargas/informe.pdf")):
        pause_for_gap()
        click(app, name)
        wait_for(lambda: world.opened()[-1:] == [address], f"{address} to be handed out")
    settle(world, app, "the download link")
    expect(world.site.reports[-1]["href"] == world.sitio, "the window is still on the site's page")
    expect("/app/descargas/informe.pdf" not in [p for (_, p, _, _) in world.site.requests], "the download never loads")
    expect(app.close() == 0, "closing exits 0")


def new_windows(world):
    app = start(world)
    # A "_blank" link to the site loads in the same window.
    click(app, "blank")
    wait_for(lambda: world.site.reports[-1]["href"] == world.sitio + "nueva", "the _blank link to load in the window")
    expect(world.opened() == [], f"a _blank link to the site is not handed out: {world.opened()}")
    expect(window_count(world, app) == 1, "no new window appears")

    # window.open of the same address goes to the desktop instead.
    click(app, "open")
    wait_for(lambda: world.opened() == [world.sitio + "nueva"], "window.open's address to be handed out")
    settle(world, app, "window.open")
    expect(window_count(world, app) == 1, "window.open opens no new window")
    expect(app.close() == 0, "closing exits 0")


def mail_and_frames(world):
    app = start(world)
    click(app, "mailto")
    wait_for(lambda: world.opened() == ["mailto:ana@example.com"], "a plain mailto to be handed out")
    pause_for_gap()
    click(app, "mailto_subject")
    settle(world, app, "a mailto with a subject")
    expect(world.opened() == ["mailto:ana@example.com"], f"a mailto with a subject opens nothing: {world.opened()}")

    pause_for_gap()
    click(app, "frame")
    wait_for(lambda: world.opened()[-1:] == ["https://otro.example/marco"], "the frame's address to be handed out")
    expect(world.site.reports[-1]["href"] == world.sitio, "the window stays on its page")
    expect(app.close() == 0, "closing exits 0")
    expect(not app.criticals(), "critical warnings:\n" + "\n".join(app.criticals()))


BUTTON = (0x14, 0x1A, 0x23)  # the error view's button background
# Addresses a site address may redirect to that the window never shows.
REFUSED_TARGETS = ["https://otro.example/fuera", "javascript:document.title='js'", "quinar://localhost/index.html"]


def error_view(app):
    wait_for(lambda: app.find_colour(BUTTON), "the error view's button")
    app.wait_title("Quinar")


def redirects_from_a_site_page(world):
    """A site address that redirects to an address the window never shows:
    the page on show stays, or the error view takes its place; F5 asks the
    site again either way. A page that goes to about:blank comes back with
    F5."""
    app = start(world)
    for target in REFUSED_TARGETS:
        world.site.redirects["/app/ir"] = target
        before = world.site.report_count()
        click(app, "redirect")
        wait_for(lambda: "/app/ir" in world.site.navigations()[-1:], f"the redirect to {target} to be asked for")
        settle(world, app, f"a redirect to {target}")
        expect(world.site.reports[-1]["href"] == world.sitio, f"the page stays after a redirect to {target}")
        expect(world.site.report_count() > before, "F5 reloads the page")
        pause_for_gap()
    expect(world.opened() == ["https://otro.example/fuera"], f"only the other host is handed out: {world.opened()}")

    # The engine replaces the page with an empty one of its own for data:
    # and about: targets: the error view, and F5 asks the site again.
    for target in ["data:text/html,<title>datos</title>hola", "about:blank"]:
        world.site.redirects["/app/ir"] = target
        click(app, "redirect")
        error_view(app)
        del world.site.redirects["/app/ir"]
        before = world.site.report_count()
        app.key("F5")
        wait_for(lambda: world.site.report_count() > before, f"F5 to ask the site again after a redirect to {target}")
        expect(world.site.reports[-1]["href"].startswith(world.sitio), f"a site page loads: {world.site.reports[-1]}")
        app.wait_title("Quinar Sitio · listo")

    click(app, "blank_page")
    app.wait_title("Quinar")
    before = world.site.report_count()
    app.key("F5")
    wait_for(lambda: world.site.report_count() > before, "F5 on a blank page to bring the site back")
    expect(world.site.reports[-1]["href"] == world.sitio, f"the site is back: {world.site.reports[-1]}")
    expect(not app.web_process_ended(), f"the web process never ends:\n{app.stderr()}")
    expect(app.close() == 0, "closing exits 0")


def redirects_of_the_first_load(world):
    """A later start whose site address redirects away: the error view in
    place of the site, which F5 asks again."""
    app = start(world)
    expect(app.close() == 0, "closing exits 0")
    for target in ["data:text/html,<title>datos</title>hola", "https://otro.example/fuera",
                   "quinar://localhost/index.html"]:
        world.site.redirects["/app/"] = target
        app = world.launch()
        app.find_window()
        error_view(app)
        del world.site.redirects["/app/"]
        before = world.site.report_count()
        app.key("F5")
        wait_for(lambda: world.site.report_count() > before, f"F5 to load the site after a redirect to {target}")
        app.wait_title("Quinar Sitio · listo")
        expect(not app.web_process_ended(), f"the web process never ends:\n{app.stderr()}")
        expect(app.close() == 0, "closing exits 0")
        pause_for_gap()


if __name__ == "__main__":
    main([
        ("outside_links", outside_links),
        ("new_windows", new_windows),
        ("mail_and_frames", mail_and_frames),
        ("redirects_from_a_site_page", redirects_from_a_site_page),
        ("redirects_of_the_first_load", redirects_of_the_first_load),
    ])
