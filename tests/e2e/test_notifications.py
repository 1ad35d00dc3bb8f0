#!/usr/bin/env python3
"""The site's notifications: asked once in a bar above the page, the answer
remembered in the program's settings file, notifications delivered to the
desktop's notification service; every other permission refused without a
bar."""

import html
import json
import os
import subprocess

from world import WAIT, Failure, expect, expect_clean_exit, main, wait_for

SERVICE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_notifications.py")
SETTINGS = "data/com.tesbra.quinar/ajustes.json"

# Each control is a coloured block, so the test clicks it like a user (the
# request needs a user gesture).
CONTROLS = {
    "pedir": (0xFF, 0x00, 0x00),
    "avisar": (0x00, 0xFF, 0x00),
    "geo": (0x00, 0x00, 0xFF),
    "marco": (0xFF, 0xFF, 0x00),  # inside a frame of another origin
    "quitar": (0xFF, 0x00, 0xFF),
}

REPORT = """const report = (data) => fetch("/app/report", { method: "POST", body: JSON.stringify(data) });"""


def site_page(site_origin):
    return """<!doctype html>
<html><head><meta charset="utf-8"><title>Quinar Sitio</title>
<style>body { margin: 0; background: #202020; } .box { display: block; width: 150px; height: 60px; margin: 4px; }
iframe { border: 0; width: 200px; height: 100px; }</style></head>
<body>
<div class="box" id="pedir" style="background: #ff0000"></div>
<div class="box" id="avisar" style="background: #00ff00"></div>
<div class="box" id="geo" style="background: #0000ff"></div>
<div class="box" id="quitar" style="background: #ff00ff"></div>
<iframe sandbox="allow-scripts" srcdoc="%s"></iframe>
<script>
%s
pedir.onclick = () => Notification.requestPermission().then((r) => report({ kind: "respuesta", value: r }));
let shown = 0, last = null;
avisar.onclick = () => {
  // One alert per market: a newer one takes the older one's place.
  const n = new Notification("BTC/USD", { body: "El precio cruzó 100 000", tag: "btc" });
  const number = ++shown;
  n.onshow = () => report({ kind: "mostrado", number });
  n.onerror = () => report({ kind: "error" });
  n.onclick = () => report({ kind: "clic", number });
  n.onclose = () => report({ kind: "cerrado", number });
  last = n;
};
quitar.onclick = () => last && last.close();
geo.onclick = () => navigator.geolocation.getCurrentPosition(
  () => report({ kind: "geo", value: 0 }), (e) => report({ kind: "geo", value: e.code }));
addEventListener("resize", () => report({ kind: "alto", value: innerHeight }));
addEventListener("pageshow", () => report({ kind: "carga", permission: Notification.permission,
                                            height: innerHeight })
  .then(() => { document.title = "Quinar Sitio · listo"; }));
</script></body></html>""" % (html.escape(frame_page(site_origin)), REPORT)


def frame_page(site_origin):
    """A sandboxed frame: its origin is opaque, never the site's. (A frame
    from another address never loads: the navigation policy hands it out.)"""
    return """<!doctype html>
<html><head><meta charset="utf-8"></head>
<body style="margin: 0"><div id="marco" style="width: 200px; height: 100px; background: #ffff00"></div>
<script>
const report = (data) => fetch("%s/app/report", { method: "POST", mode: "no-cors", body: JSON.stringify(data) });
report({ kind: "marco-carga", permission: Notification.permission });
marco.onclick = () => Notification.requestPermission().then((r) => report({ kind: "marco", value: r }));
</script></body></html>""" % site_origin


class Service:
    """The fake notification service and what it received. delay: seconds it
    takes to answer each call."""

    def __init__(self, world, delay=None):
        self.log = os.path.join(world.root, "notify.jsonl")
        self.world = world
        world._spawn(["/usr/bin/python3", SERVICE, self.log] + ([str(delay)] if delay else []), env=world.env)
        wait_for(lambda: self.rows("ready"), "the fake notification service to own its name")

    def rows(self, key):
        try:
            with open(self.log) as f:
                rows = [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []
        return [r for r in rows if key in r]

    def entries(self):
        """The notifications it was asked to show."""
        return self.rows("id")

    def closed(self):
        """The numbers of those it was asked to close."""
        return [r["closed"] for r in self.rows("closed")]

    def first_arrival(self, app, what):
        """Waits for the first notification; a timeout says what the page
        heard (shown, an error, nothing) and what the program wrote."""
        try:
            return wait_for(lambda: self.entries(), what)[0]
        except Failure as failure:
            with self.world.site.lock:
                heard = [r.get("kind") for r in self.world.site.reports]
            raise Failure(f"{failure}; the page reported {heard}; the program's standard error ends:\n"
                          f"{app.stderr()[-3000:]}") from None

    def click(self, nid, token=None):
        method, args = ("ClickWithToken", [str(nid), token]) if token else ("Click", [str(nid)])
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
                        "--object-path", "/org/freedesktop/Notifications", "--method",
                        f"org.quinar.PruebaAvisos.{method}", *args],
                       env=self.world.env, check=True, capture_output=True, timeout=30)


def wait_report(world, kind, count=1):
    return wait_for(lambda: world.site.reports_of(kind)[count - 1] if len(world.site.reports_of(kind)) >= count else None,
                    f"the page to report {kind!r}")


def start(world):
    if not world.site.server:
        world.site.page = site_page(f"https://{world.host}")
        world.site.start()
    app = world.launch()
    app.find_window()
    app.wait_title("Quinar Sitio · listo")
    return app


def launch_again(world):
    with world.site.lock:
        world.site.reports.clear()
    return start(world)


def click(app, name):
    app.click_colour(CONTROLS[name], name)


def load_height(world):
    return wait_report(world, "carga")["height"]


def expect_bar(world, app, height):
    """The bar shows above the page: the page's height shrinks."""
    row = wait_for(lambda: next((r for r in world.site.reports_of("alto") if r["value"] < height), None),
                   "the permission bar to appear above the page")
    return row["value"]


def allow_in_settings(world):
    """As if the user had allowed the site's notifications in an earlier run."""
    path = os.path.join(world.root, SETTINGS)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump({"notificaciones": {"origen": f"https://{world.host}", "decision": "permitir"}}, f)


def settings(world):
    try:
        with open(os.path.join(world.root, SETTINGS)) as f:
            return json.load(f)
    except FileNotFoundError:
        return None


def ask_and_answer(world, app, keys):
    height = load_height(world)
    where = wait_for(lambda: app.find_colour(CONTROLS["pedir"]), "the control 'pedir'")
    click(app, "pedir")
    expect_bar(world, app, height)
    expect(world.site.reports_of("respuesta") == [], "the page has no answer before the user chooses")
    app.key(keys)
    answer = wait_report(world, "respuesta")["value"]
    wait_for(lambda: world.site.reports_of("alto") and world.site.reports_of("alto")[-1]["value"] == height,
             "the bar to go once answered")
    # The page has its height back before the window is drawn again without
    # the bar: a click aimed at what is still on the screen would land on the
    # control below the one meant.
    wait_for(lambda: app.find_colour(CONTROLS["pedir"]) == where,
             f"the page to be drawn where it was before the bar ({where})")
    return answer


def allowed_and_remembered(world):
    service = Service(world)
    app = start(world)
    expect(wait_report(world, "carga")["permission"] == "default", "no decision on a first run")
    expect(ask_and_answer(world, app, "alt+p") == "granted", "Permitir grants the request")
    expect(settings(world)["notificaciones"] == {"origen": f"https://{world.host}", "decision": "permitir"},
           f"the answer is remembered: {settings(world)}")

    click(app, "avisar")
    sent = service.first_arrival(app, "the notification to reach the desktop's service")
    expect(sent["summary"] == "BTC/USD" and sent["body"] == "El precio cruzó 100 000", f"what arrived: {sent}")
    # The desktop entry named in the hint gives the service the icon.
    expect(sent["app_name"] == "Quinar" and sent["desktop_entry"] == "com.tesbra.quinar",
           f"the notification carries Quinar's name and desktop entry: {sent}")
    wait_report(world, "mostrado")

    # A click on it brings the minimised window forward, and the page hears it.
    world.x("xdotool", "windowminimize", "--sync", app.window)
    wait_for(lambda: "HIDDEN" in app.wm_state(), "the window to be minimised")
    service.click(sent["id"])
    wait_report(world, "clic")
    wait_for(lambda: "HIDDEN" not in app.wm_state(), "a click on the notification to un-minimise the window")
    wait_for(lambda: world.x("xdotool", "getactivewindow").stdout.strip() == app.window,
             "a click on the notification to give the window the focus")
    # The service closes a clicked notification: the page hears that too.
    wait_report(world, "cerrado")
    expect(service.closed() == [], f"nothing to close once the desktop has: {service.closed()}")
    expect_clean_exit(app)

    app = launch_again(world)
    expect(wait_report(world, "carga")["permission"] == "granted", "the next start already has the answer")
    click(app, "pedir")
    expect(wait_report(world, "respuesta")["value"] == "granted", "asking again is answered at once")
    expect(world.site.reports_of("alto") == [], "no bar at the next start")
    expect_clean_exit(app)


def blocked_and_remembered(world):
    service = Service(world)
    app = start(world)
    expect(ask_and_answer(world, app, "alt+b") == "denied", "Bloquear refuses the request")
    expect(settings(world)["notificaciones"]["decision"] == "bloquear", f"the answer is remembered: {settings(world)}")
    click(app, "avisar")
    wait_report(world, "error")
    expect(service.entries() == [], f"nothing reaches the service: {service.entries()}")
    expect_clean_exit(app)

    app = launch_again(world)
    # WebKit shows a refusal only to a page that asked in this run (so that
    # it cannot tell users apart): "default" until then, never a bar.
    expect(wait_report(world, "carga")["permission"] in ("default", "denied"), "no grant at the next start")
    click(app, "pedir")
    expect(wait_report(world, "respuesta")["value"] == "denied", "asking again is refused at once")
    expect(world.site.reports_of("alto") == [], "no bar at the next start")
    expect(service.entries() == [], f"nothing reaches the service: {service.entries()}")
    expect_clean_exit(app)


def replaced_and_withdrawn(world):
    """A newer alert of the same tag takes the older one's place on the
    desktop; one the page closes goes from the desktop."""
    allow_in_settings(world)
    service = Service(world)
    app = start(world)
    click(app, "avisar")
    first = service.first_arrival(app, "the first notification to reach the desktop")
    expect(first["replaces"] == 0, f"the first replaces nothing: {first}")
    wait_report(world, "mostrado")
    click(app, "avisar")
    second = wait_for(lambda: service.entries()[1:], "the second notification to reach the desktop")[0]
    expect(second["replaces"] == first["id"], f"the second takes the first's place: {second}, {first}")
    wait_report(world, "mostrado", 2)
    expect(service.closed() == [], f"the first is replaced, not closed and shown again: {service.closed()}")

    click(app, "quitar")
    wait_for(lambda: service.closed(), "the page's close to reach the desktop")
    expect(service.closed() == [second["id"]], f"the one shown is closed: {service.closed()}, {second}")
    expect_clean_exit(app)


def slow_service(world):
    """A notification service that takes seconds to answer (started on
    demand, or busy) still gets every notification, and its click still
    reaches the page."""
    allow_in_settings(world)
    service = Service(world, delay=2)
    app = start(world)
    click(app, "avisar")
    sent = service.first_arrival(app, "the notification to reach the slow service")
    expect(sent["summary"] == "BTC/USD" and sent["desktop_entry"] == "com.tesbra.quinar", f"what arrived: {sent}")
    wait_report(world, "mostrado")
    click(app, "avisar")
    wait_for(lambda: service.entries()[1:], "the second notification to reach the slow service")
    service.click(sent["id"])
    wait_report(world, "clic")
    expect(app.stderr().count("notification") == 0, f"nothing said about notifications:\n{app.stderr()}")
    expect_clean_exit(app)


def hide_the_machines_services(world):
    """The world's bus with none of the machine's own service files: a KDE
    install leaves one that names the notification service (Plasma's, which
    only waits for Plasma to take the name), so that the bus would start
    something for it. Hidden in the world's mount namespace only; the bus then
    reads its folders again."""
    empty = f"{world.root}/no-services"
    os.makedirs(empty)
    world._bind(empty, "/usr/share/dbus-1/services")
    env = {**os.environ, **world.env}
    bus = ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus"]
    subprocess.run(bus + ["org.freedesktop.DBus.ReloadConfig"], env=env, check=True, capture_output=True,
                   timeout=WAIT)
    names = subprocess.run(bus + ["org.freedesktop.DBus.ListActivatableNames"], env=env, check=True,
                           capture_output=True, text=True, timeout=WAIT).stdout
    expect("org.freedesktop.Notifications" not in names, f"the bus can still start a notification service:\n{names}")


def no_service_on_the_desktop(world):
    """Allowed, but nothing on the session bus owns the notification service
    or can start it: the page hears "error", never "show", as in a browser
    that cannot show a notification."""
    hide_the_machines_services(world)
    allow_in_settings(world)
    app = start(world)
    click(app, "avisar")
    wait_report(world, "error")
    expect(world.site.reports_of("mostrado") == [], f"nothing was shown: {world.site.reports_of('mostrado')}")
    # Again, on the same page: each one fails alike.
    click(app, "avisar")
    wait_report(world, "error", 2)
    expect(world.site.reports_of("mostrado") == [], f"nothing was shown: {world.site.reports_of('mostrado')}")
    expect_clean_exit(app)


def others_refused_without_asking(world):
    app = start(world)
    wait_report(world, "marco-carga")
    click(app, "marco")
    expect(wait_report(world, "marco")["value"] == "denied", "a frame of another origin is refused")
    click(app, "geo")
    expect(wait_report(world, "geo")["value"] == 1, "geolocation is refused (PERMISSION_DENIED)")
    expect(world.site.reports_of("alto") == [], f"no bar for either: {world.site.reports_of('alto')}")
    expect(settings(world) is None or "notificaciones" not in settings(world), "nothing is remembered")

    # The site's own request still asks.
    height = load_height(world)
    click(app, "pedir")
    expect_bar(world, app, height)
    expect_clean_exit(app)


def corrupt_settings_file(world):
    path = os.path.join(world.root, SETTINGS)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b'{"notificaciones": {"origen": \xff')
    Service(world)
    app = start(world)
    expect(wait_report(world, "carga")["permission"] == "default", "a corrupt file is no decision")
    expect(ask_and_answer(world, app, "alt+p") == "granted", "Permitir grants the request")
    expect(settings(world)["notificaciones"]["decision"] == "permitir",
           "the next answer replaces the corrupt file")
    expect_clean_exit(app)


if __name__ == "__main__":
    main([
        ("allowed_and_remembered", allowed_and_remembered),
        ("blocked_and_remembered", blocked_and_remembered),
        ("replaced_and_withdrawn", replaced_and_withdrawn),
        ("slow_service", slow_service),
        ("no_service_on_the_desktop", no_service_on_the_desktop),
        ("others_refused_without_asking", others_refused_without_asking),
        ("corrupt_settings_file", corrupt_settings_file),
    ])
