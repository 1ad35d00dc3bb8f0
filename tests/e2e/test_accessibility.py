#!/usr/bin/env python3
"""Every bar and view reaches a screen reader: through AT-SPI, on the world's
own accessibility bus, each has its role and Spanish name, its buttons can be
pressed the way a screen reader presses them, and the site's page (drawn by
the sandboxed web process) is there with its heading and buttons."""

import json
import os
import signal
import subprocess

from test_downloads import bar_lines, folder_of, set_download_folder
from test_sandbox import failing_bubblewrap, restricted_userns
from world import WAIT, Failure, World, expect, expect_clean_exit, main, wait_for

TREE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_tree.py")
READY_TITLE = "Quinar Sitio · listo"
HEADING = "Velas de BTC/USD"
WORD = "doji"  # three times in the page's text, nowhere else
MISSING = "ballena"

CONTROLS = {
    "pedir": (0xFF, 0x00, 0x00),
    "guardar": (0x00, 0xFF, 0x00),
}

PAGE = """<!doctype html>
<html lang="es"><head><meta charset="utf-8"><title>Quinar Sitio</title>
<style>body { margin: 0; background: #202020; color: #eee; } .box { width: 150px; height: 60px; margin: 4px; }</style>
</head>
<body>
<h1>%s</h1>
<button id="exportar" type="button">Exportar gráfico</button>
<div class="box" id="pedir" style="background: #ff0000"></div>
<div class="box" id="guardar" style="background: #00ff00"></div>
<p>Un %s abre y cierra casi al mismo precio.</p>
<p>Tras un %s largo el precio suele girar.</p>
<p>Martillo, %s, envolvente.</p>
<script>
const report = (data) => fetch("/app/report", { method: "POST", body: JSON.stringify(data) });
addEventListener("keydown", (e) => report({ kind: "tecla", key: e.key }));
exportar.onclick = () => report({ kind: "exportar" });
pedir.onclick = () => Notification.requestPermission().then((r) => report({ kind: "respuesta", value: r }));
guardar.onclick = () => {
  const a = document.createElement("a");
  a.href = URL.createObjectURL(new Blob(["fecha;cierre\\n2024-05-02;62 010,0\\n"], { type: "text/csv" }));
  a.download = "velas.csv";
  document.body.append(a);
  a.click();
  a.remove();
};
addEventListener("pageshow", () => report({ kind: "carga" }).then(() => { document.title = "Quinar Sitio · listo"; }));
</script></body></html>""" % (HEADING, WORD, WORD, WORD)


class AccessibleWorld(World):
    """A world whose program talks to an accessibility bus of its own: the
    bridge on (the world switches it off for every other scenario) and
    at-spi2-core's bus launcher on the world's session bus. The launcher and
    what it starts (the accessibility bus and its registry) share a process
    group that ends with the world."""

    def __enter__(self):
        super().__enter__()
        try:
            self._accessibility_bus()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _accessibility_bus(self):
        del self.env["NO_AT_BRIDGE"]
        log = open(os.path.join(self.root, "at-spi.log"), "ab")
        self.launcher = self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=self.env,
                                    stdout=log, stderr=log, start_new_session=True)
        log.close()

        def owned():
            # Asking the bus itself, so that nothing is activated.
            r = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                                "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner",
                                "org.a11y.Bus"], env=self.env, capture_output=True, text=True, timeout=WAIT)
            return "true" in r.stdout

        wait_for(lambda: self.launcher.poll() is not None or owned(),
                 "the accessibility bus launcher to own org.a11y.Bus")
        expect(self.launcher.poll() is None, f"the accessibility bus launcher ended: {self.launcher.returncode}")

    def __exit__(self, *exc):
        if getattr(self, "launcher", None) is not None:
            self._end_group(self.launcher.pid)
        return super().__exit__(*exc)

    def _end_group(self, group):
        """Ends the launcher's process group: politely, then not."""

        def gone():
            self.launcher.poll()
            try:
                os.killpg(group, 0)
            except ProcessLookupError:
                return True
            return False

        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(group, sig)
                wait_for(gone, "the accessibility bus and its registry to end")
                return
            except ProcessLookupError:
                return
            except Failure:
                continue


# ---------------------------------------------------------------- AT-SPI


def atspi(world, app, *args):
    """What atspi_tree.py prints for the program (its tree, or what a press
    did); None when it could not be read."""
    try:
        r = subprocess.run(["/usr/bin/python3", TREE, str(app.proc.pid), *args], env=world.env, capture_output=True,
                           text=True, timeout=WAIT)
    except subprocess.TimeoutExpired:
        return None
    if r.returncode != 0:
        world.atspi_error = r.stderr
        return None
    return json.loads(r.stdout)


def nodes(tree):
    """Every object of the tree, depth first."""
    todo = [tree] if tree else []
    while todo:
        node = todo.pop()
        yield node
        todo.extend(reversed(node["children"]))


def showing(node):
    return "showing" in node["states"]


def find(tree, role, name=None):
    """The showing objects of that role (and name)."""
    return [n for n in nodes(tree) if n["role"] == role and (name is None or n["name"] == name) and showing(n)]


def outline(tree, limit=200):
    """The tree as lines of role, name and text, for a failure's message."""
    lines = []

    def walk(node, depth):
        if len(lines) >= limit:
            return
        text = node.get("text")
        extra = f" text={text[:80]!r}" if text and text != node["name"] else ""
        mark = "" if showing(node) else " (hidden)"
        mark += f" selected={node['selected']}" if node.get("selected") else ""
        lines.append(f"{'  ' * depth}{node['role']} {node['name']!r}{extra}{mark}")
        for child in node["children"]:
            walk(child, depth + 1)

    if tree:
        walk(tree, 0)
    return "\n".join(lines) or "(no tree)"


def wait_tree(world, app, pick, what, timeout=WAIT):
    """Reads the tree until pick(tree) is truthy, and returns that; the
    failure shows the last tree read."""
    last = [None]

    def probe():
        app.alive()
        last[0] = atspi(world, app)
        return pick(last[0]) if last[0] else None

    try:
        return wait_for(probe, what, timeout=timeout, interval=0.5)
    except Failure as e:
        error = getattr(world, "atspi_error", "")
        raise Failure(f"{e}; the accessible tree:\n{outline(last[0])}\n{error}") from None


def wait_node(world, app, role, name, what):
    return wait_tree(world, app, lambda t: (find(t, role, name) or [None])[0],
                     f"{what}: a showing {role!r} named {name!r} in the accessible tree")


def press(world, app, role, name):
    """Presses a control as a screen reader does: its first AT-SPI action."""
    expect(atspi(world, app, "--press", role, name) is True, f"the {role} {name!r} could not be pressed through AT-SPI")


def buttons_of(node):
    return sorted(n["name"] for n in nodes(node) if n["role"] == "push button" and showing(n))


def expect_buttons(node, names, what):
    found = buttons_of(node)
    expect(all(name in found for name in names), f"{what} has the buttons {names}; AT-SPI shows {found}")


# ---------------------------------------------------------------- the site


def start(world, page=PAGE):
    if not world.site.server:
        world.site.page = page
        world.site.start()
    with world.site.lock:
        world.site.reports.clear()
    app = world.launch()
    app.find_window()
    app.wait_title(READY_TITLE)
    return app


def wait_report(world, kind, what):
    return wait_for(lambda: (world.site.reports_of(kind) or [None])[-1], what)


def keys_reported(world):
    return [r["key"] for r in world.site.reports_of("tecla")]


# ---------------------------------------------------------------- scenarios


def site_page(world):
    """The page of the sandboxed web process is in the window's tree: its
    heading, its button, which a screen reader's press clicks."""
    app = start(world)
    document = wait_node(world, app, "document web", "Quinar Sitio · listo", "the site's page")
    headings = [n for n in nodes(document) if n["role"] == "heading" and showing(n)]
    expect([h.get("text") or h["name"] for h in headings] == [HEADING],
           f"the page's one heading reads {HEADING!r}: {[(h['name'], h.get('text')) for h in headings]}")
    expect_buttons(document, ["Exportar gráfico"], "the page")
    press(world, app, "push button", "Exportar gráfico")
    wait_report(world, "exportar", "the page's button pressed through AT-SPI to reach the page")
    expect_clean_exit(app)


def notification_bar(world):
    """The site's notification question is an alert with its two buttons
    and its close button;
    Bloquear, pressed through AT-SPI, answers the page."""
    app = start(world)
    app.click_colour(CONTROLS["pedir"], "pedir")
    question = "Quinar quiere mostrarte avisos de precios y notificaciones."
    bar = wait_node(world, app, "alert", question, "the notification question")
    expect_buttons(bar, ["Permitir", "Bloquear", "Cerrar"], "the notification question")
    press(world, app, "push button", "Bloquear")
    answer = wait_report(world, "respuesta", "the page to have its answer")
    expect(answer["value"] == "denied", f"Bloquear refuses: {answer}")
    wait_tree(world, app, lambda t: not find(t, "alert", question), "the question to go once answered")
    expect_clean_exit(app)


def download_bar(world):
    """The bar that says where an export was saved is an alert named by its
    message, with its two buttons."""
    folder = folder_of(world)
    set_download_folder(world, folder)
    app = start(world)
    app.click_colour(CONTROLS["guardar"], "guardar")
    wait_for(lambda: os.path.exists(os.path.join(folder, "velas.csv")), "velas.csv to be saved")
    message = wait_for(lambda: bar_lines(app), "the download bar's message on standard error")[-1]
    expect(message == f"Se ha guardado «velas.csv» en {folder}.", f"the bar's message: {message!r}")
    bar = wait_node(world, app, "alert", message, "the download bar")
    expect_buttons(bar, ["Abrir", "Mostrar en la carpeta", "Cerrar"], "the download bar")
    expect_clean_exit(app)


# The find bar's keys, each with the match it leads to, from the first. The
# page holds one match in each of three paragraphs.
FIND_KEYS = [
    ("Return", 2),
    ("shift+Return", 1),
    ("shift+Return", 3),  # back past the first: the last
    ("F3", 1),  # on past the last: the first
    ("ctrl+g", 2),
    ("shift+F3", 1),
    ("ctrl+shift+g", 3),
    ("alt+s", 1),  # the Siguiente button's mnemonic
    ("alt+n", 3),  # Anterior's
]
BAR = "Buscar en la página"


def find_bar(world):
    """Ctrl+F opens a tool bar with its entry, its buttons and a count label
    that each key of the bar moves along with the match selected in the
    page; Escape closes it and gives the keys back to the page."""
    app = start(world)
    wait_node(world, app, "document web", "Quinar Sitio · listo", "the site's page")
    app.key("ctrl+f")
    bar = wait_node(world, app, "tool bar", BAR, "the find bar")
    entries = [n for n in nodes(bar) if n["role"] == "entry" and showing(n)]
    expect([e["name"] for e in entries] == [BAR], f"the find bar's entry is named {BAR!r}: {entries}")
    expect_buttons(bar, ["Anterior", "Siguiente", "Cerrar"], "the find bar")
    wait_tree(world, app, lambda t: any("focused" in e["states"] for e in find(t, "entry", BAR)),
              "the find bar's entry to have the focus")

    def label_reads(tree, text):
        return text in [n["name"] for b in find(tree, "tool bar", BAR) for n in nodes(b) if n["role"] == "label"]

    def at_match(number):
        def pick(tree):
            # WebKit 2.50 on Debian 13 reads the paragraphs out as empty
            # through AT-SPI: there, the count alone.
            paragraphs = [n for n in nodes(tree) if n["role"] == "paragraph" and WORD in n.get("text", "")]
            selected = [i for i, p in enumerate(paragraphs, start=1) if p.get("selected")]
            return label_reads(tree, f"{number} de 3") and (not paragraphs or selected == [number])

        wait_tree(world, app, pick, f"the find bar to read '{number} de 3' with match {number} selected in the page")

    heard = len(keys_reported(world))  # the page may hear Ctrl+F itself, as in a browser
    world.x("xdotool", "type", "--delay", "50", WORD)
    at_match(1)
    expect(keys_reported(world)[heard:] == [], f"typing in the bar reaches the page: {keys_reported(world)}")
    for keys, number in FIND_KEYS:
        app.key(keys)
        at_match(number)
    press(world, app, "push button", "Siguiente")
    at_match(1)
    press(world, app, "push button", "Anterior")
    at_match(3)
    # Tab leaves the entry for the bar's first button, which Space presses.
    app.key("ctrl+f")
    app.key("Tab")
    wait_tree(world, app, lambda t: any("focused" in b["states"] for b in find(t, "push button", "Anterior")),
              "Tab to take the keyboard from the entry to Anterior")
    app.key("space")
    # The page shows no selection while a button has the keyboard: the count.
    wait_tree(world, app, lambda t: label_reads(t, "2 de 3"), "Space on Anterior to step back to '2 de 3'")

    # Ctrl+F again selects the word: typing replaces it.
    app.key("ctrl+f")
    world.x("xdotool", "type", "--delay", "50", MISSING)
    wait_tree(world, app, lambda t: label_reads(t, "Sin resultados"), "the find bar to read 'Sin resultados'")

    app.key("Escape")
    wait_tree(world, app, lambda t: not find(t, "tool bar", BAR), "Escape to close the find bar")
    world.x("xdotool", "type", "--delay", "50", "xy")
    wait_for(lambda: keys_reported(world)[-2:] == ["x", "y"],
             f"typing after Escape to reach the page (it heard {keys_reported(world)})")
    expect_clean_exit(app)


def error_view(world):
    """The error view shown when the site does not answer: its message as
    its heading and its Reintentar button, which a screen reader's press retries with."""
    start(world)
    expect_clean_exit(world.apps[-1])
    world.site.stop()
    app = world.launch()
    app.find_window()
    message = "El sitio de Quinar no responde en este momento. Vuelve a intentarlo en unos minutos."
    document = wait_node(world, app, "document web", "Quinar", "the error view")
    headings = [n.get("text") or n["name"] for n in nodes(document) if n["role"] == "heading" and showing(n)]
    expect(headings == [message], f"the error view's one heading is its message {message!r}: {headings}")
    expect_buttons(document, ["Reintentar"], "the error view")
    world.site.start()
    press(world, app, "push button", "Reintentar")
    app.wait_title(READY_TITLE)
    expect_clean_exit(app)


def sandbox_failure_view(world):
    """The window's message when the web sandbox cannot start is an alert
    named by its heading."""
    failing_bubblewrap(world)
    world.site.start()
    app = world.launch()
    app.find_window()
    heading = "Quinar no puede abrir el sitio de forma segura"
    alert = wait_node(world, app, "alert", heading, "the sandbox failure view")
    labels = [n["name"] for n in nodes(alert) if n["role"] == "label" and showing(n)]
    expect(labels[:1] == [heading] and len(labels) == 2 and "variable" in labels[1],
           f"the alert holds the heading and the explanation: {labels}")
    expect_clean_exit(app)


def sandbox_failure_view_userns(world):
    """Where the kernel restricts user namespaces and no profile covers the
    program, the alert says so and names the program's path and the cure."""
    restricted_userns(world)
    world.site.start()
    app = world.launch()
    app.find_window()
    heading = "Quinar no puede abrir el sitio de forma segura"
    alert = wait_node(world, app, "alert", heading, "the sandbox failure view")
    labels = [n["name"] for n in nodes(alert) if n["role"] == "label" and showing(n)]
    program = os.path.realpath(world.binary)
    expect(labels[:1] == [heading] and len(labels) == 2, f"the alert holds the heading and the explanation: {labels}")
    for words in ("AppArmor", f"ninguno cubre {program}.", "Instala el paquete .deb de Quinar"):
        expect(words in labels[1], f"the explanation says {words!r}: {labels[1]!r}")
    expect("variable" not in labels[1], f"no switch offered where a profile cures it: {labels[1]!r}")
    expect_clean_exit(app)


SCENARIOS = [
    ("site_page", site_page),
    ("notification_bar", notification_bar),
    ("download_bar", download_bar),
    ("find_bar", find_bar),
    ("error_view", error_view),
    ("sandbox_failure_view", sandbox_failure_view),
    ("sandbox_failure_view_userns", sandbox_failure_view_userns),
]

if __name__ == "__main__":
    main(SCENARIOS, world=AccessibleWorld)
