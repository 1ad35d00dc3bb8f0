#!/usr/bin/env python3
"""What the site makes is saved: a download link to a blob: or data: address
(the page's own export) saves the file in the desktop's download folder
under a safe name that never replaces a file, a bar above the page says
where (or what failed), and the page stays. Download links to the site's
downloads path or to another address still go to the desktop's browser."""

import base64
import json
import os
import time

from world import WAIT, Failure, expect, expect_clean_exit, main, run, wait_for

FILE_MANAGER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake_file_manager.py")

CSV = "fecha;apertura;cierre\n2024-05-02;61 234,5;62 010,0\n2024-05-03;62 010,0;59 870,25\n"

# The page's exports, each started by a click on a coloured block, as a
# user would: (colour, the click's script).
CONTROLS = {
    "png": ((0xFF, 0x00, 0x00), """
      const c = document.createElement("canvas"); c.width = 64; c.height = 32;
      const g = c.getContext("2d"); g.fillStyle = "#208020"; g.fillRect(8, 4, 16, 24);
      g.fillStyle = "#c02020"; g.fillRect(40, 8, 16, 20);
      c.toBlob(async (blob) => {
        const bytes = new Uint8Array(await blob.arrayBuffer());
        report({ kind: "png", b64: btoa(String.fromCharCode(...bytes)) });
        saveBlob(blob, "grafico.png");
      }, "image/png");"""),
    "csv": ((0x00, 0xFF, 0x00), "save('data:text/csv;charset=utf-8,' + encodeURIComponent(CSV), 'velas.csv');"),
    "hostile": ((0x00, 0x00, 0xFF), """
      const name = HOSTILE[hostileNext++];
      saveBlob(new Blob([name], { type: "text/plain" }), name);"""),
    "loop": ((0xFF, 0xFF, 0x00), """
      for (let i = 0; i < 100; i++) save("data:text/csv," + i + "%0A", "datos.csv");"""),
    "huge": ((0x00, 0xFF, 0xFF), """
      save("data:text/plain," + "A".repeat(HUGE), "grande.txt");"""),
    "cancel": ((0xFF, 0x00, 0xFF), """
      saveBlob(new Blob(["x".repeat(4 << 20)], { type: "text/plain" }), "cancelada.txt");
      location.reload();"""),
    "big": ((0xFF, 0x80, 0x00), """
      saveBlob(new Blob(["y".repeat(200 * 1024)], { type: "text/csv" }), "grande.csv");"""),
    "site": ((0x80, 0x00, 0xFF), "save('/app/descargas/informe.csv', 'informe.csv');"),
    "outside": ((0x00, 0x80, 0xFF), "save('https://otro.example/datos.csv', 'datos.csv');"),
}

# Names a page may suggest, and the name each must land under in the folder
# (None: the engine replaces some characters itself before the program makes
# the name safe, so only the rules are checked).
HOSTILE = {
    "a\x00b.txt": "ab.txt",
    "../../fuera.txt": "fuera.txt",
    "..": "descarga.txt",
    "/": "descarga (1).txt",
    "....//..": "descarga (2).txt",
    ".oculto": "oculto",
    "a/b\\c.txt": None,
    "línea\tnueva\x01\u202egnp.exe": None,
    "x" * 300 + ".csv": "x" * 251 + ".csv",
}
HUGE = 20 * 1000 * 1000


def page():
    blocks, handlers = [], []
    for name, (rgb, script) in CONTROLS.items():
        blocks.append(f'<div class="box" id="{name}" style="background: #%02x%02x%02x"></div>' % rgb)
        handlers.append(f"{name}.onclick = () => {{ {script} }};")
    return """<!doctype html>
<html><head><meta charset="utf-8"><title>Quinar Sitio</title>
<style>body { margin: 0; background: #202020; display: flex; flex-wrap: wrap; }
.box { width: 120px; height: 60px; margin: 4px; }</style></head>
<body>%s
<script>
const report = (data) => fetch("/app/report", { method: "POST", body: JSON.stringify(data) });
const CSV = %s;
const HOSTILE = %s;
const HUGE = %d;
let hostileNext = 0;
// As chart libraries export: a link made for the purpose, clicked by script.
function save(href, name) {
  const a = document.createElement("a");
  a.href = href;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
}
function saveBlob(blob, name) {
  const url = URL.createObjectURL(blob);
  save(url, name);
  URL.revokeObjectURL(url);
}
%s
addEventListener("resize", () => report({ kind: "alto", value: innerHeight }));
addEventListener("pageshow", () => report({ kind: "carga", href: location.href, height: innerHeight })
  .then(() => { document.title = "Quinar Sitio · listo"; }));
</script></body></html>""" % ("\n".join(blocks), json.dumps(CSV), json.dumps(list(HOSTILE)), HUGE,
                              "\n".join(handlers))


def safe(name):
    """A plain, visible name of one folder entry without control or
    direction marks."""
    marks = [c for c in name if ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F or 0x200B <= ord(c) <= 0x202E]
    return (not name.startswith(".") and "/" not in name and "\\" not in name and not marks
            and len(name.encode()) <= 255)


def folder_of(world):
    return os.path.join(world.root, "home", "Descargas")


def set_download_folder(world, folder):
    """The desktop's download folder, as xdg-user-dirs records it."""
    with open(os.path.join(world.root, "config", "user-dirs.dirs"), "w") as f:
        f.write(f'XDG_DOWNLOAD_DIR="{folder}"\n')


def start(world, folder=None):
    set_download_folder(world, folder or folder_of(world))
    if not world.site.server:
        world.site.page = page()
        world.site.files["/app/descargas/informe.csv"] = ("text/csv", CSV.encode())
        world.site.start()
    with world.site.lock:
        world.site.reports.clear()
    app = world.launch()
    app.find_window()
    app.wait_title("Quinar Sitio · listo")
    return app


def click(app, name):
    app.click_colour(CONTROLS[name][0], name)


def files(folder):
    try:
        return sorted(os.listdir(folder))
    except FileNotFoundError:
        return []


def read(path):
    with open(path, "rb") as f:
        return f.read()


def bar_lines(app):
    """The download bar's messages, as the program repeats them on standard
    error, one a line."""
    return [line[len("quinar: "):] for line in app.stderr().splitlines()
            if line.startswith(("quinar: Se ha", "quinar: No se ha podido guardar"))]


def wait_files(app, folder, done, what, timeout=WAIT):
    """Waits until done(the folder's names) holds; the failure says what the
    folder holds and what the bar said."""
    try:
        return wait_for(lambda: done(files(folder)), what, timeout=timeout)
    except Failure as e:
        raise Failure(f"{e}; the folder holds {files(folder)[:20]}; the bar said {bar_lines(app)[-5:]}") from None


def wait_saved(app, name, folder):
    """Waits for the bar to say the file was saved there, alone or as the
    last of several."""
    endings = (f"«{name}» en {folder}.", f"en {folder}; el último, «{name}».")
    return wait_for(lambda: any(line.endswith(endings) for line in bar_lines(app)),
                    f"the download bar to say that {name} was saved in {folder}")


def wait_bar(app, text):
    return wait_for(lambda: any(text in line for line in bar_lines(app)),
                    f"the download bar to say {text!r} (it said {bar_lines(app)[-3:]})")


# Where the first row of blocks has its middle, from the page's top: their
# 4 px margin and half their 60 px.
FIRST_ROW_MIDDLE = 4 + 60 // 2


def wait_bar_shown(world, app, height):
    """Waits for the page to make room for the bar above it, and for the
    window to be drawn so, so that the next click finds its block where it
    now is: the page reports its new height before the window is drawn
    again, and a click aimed at the old drawing lands on the bar."""
    def bar():
        heights = world.site.reports_of("alto")
        return bool(heights) and heights[-1]["value"] < height and height - heights[-1]["value"]

    shown = wait_for(bar, "the bar to show above the page")
    wait_for(lambda: (at := app.find_colour(CONTROLS["csv"][0])) and at[1] > FIRST_ROW_MIDDLE + shown // 2,
             f"the page to be drawn {shown} px lower, below the bar")


def expect_page_stays(world, app):
    expect(all(r["href"] == world.sitio for r in world.site.reports_of("carga")),
           f"the page stays where it was: {world.site.reports_of('carga')}")
    expect(app.title() == "Quinar Sitio · listo", f"the site's page still shows: {app.title()!r}")


def expect_no_partial_file(folder):
    left = [f for f in files(folder) if f.startswith(".") or f.endswith((".part", ".wkdownload"))]
    expect(not left, f"no partial file is left in the folder: {left}")


# ---------------------------------------------------------------- scenarios


def exports_are_saved(world):
    """A canvas PNG (a blob: link) and a CSV (a data: link) land with their
    bytes; a second export of the same name keeps the first."""
    folder = folder_of(world)
    app = start(world)
    height = world.site.reports_of("carga")[0]["height"]
    expect(not os.path.exists(folder), "the download folder does not exist before the first save")

    click(app, "png")
    png = base64.b64decode(wait_for(lambda: world.site.reports_of("png"), "the page to make its PNG")[0]["b64"])
    wait_for(lambda: "grafico.png" in files(folder), "grafico.png to be saved in the download folder")
    expect(read(os.path.join(folder, "grafico.png")) == png, "the PNG has the page's bytes")
    wait_bar(app, f"Se ha guardado «grafico.png» en {folder}.")
    wait_bar_shown(world, app, height)

    click(app, "csv")
    wait_for(lambda: "velas.csv" in files(folder), "velas.csv to be saved")
    expect(read(os.path.join(folder, "velas.csv")) == CSV.encode(), "the CSV has the page's bytes")
    wait_saved(app, "velas.csv", folder)

    # The same export again: a new name, the first file untouched.
    click(app, "csv")
    wait_for(lambda: "velas (1).csv" in files(folder), "the second export to be saved as velas (1).csv")
    expect(read(os.path.join(folder, "velas.csv")) == CSV.encode(), "the first export is untouched")
    expect(read(os.path.join(folder, "velas (1).csv")) == CSV.encode(), "the second export has its bytes")
    expect(files(folder) == ["grafico.png", "velas (1).csv", "velas.csv"], f"only the exports: {files(folder)}")
    for name in files(folder):
        mode = os.stat(os.path.join(folder, name)).st_mode
        expect(mode & 0o111 == 0, f"{name} is not executable ({oct(mode)})")
    expect_page_stays(world, app)
    expect(world.opened() == [], f"nothing goes to the desktop's browser: {world.opened()}")
    expect_clean_exit(app)


def hostile_names_stay_inside(world):
    """Names with separators, dots, control and direction marks, or too long,
    land inside the folder under a safe name, each with its own bytes."""
    folder = folder_of(world)
    home = os.path.join(world.root, "home")
    app = start(world)
    height = world.site.reports_of("carga")[0]["height"]
    for count, (name, expected) in enumerate(HOSTILE.items(), start=1):
        before = set(files(folder))
        click(app, "hostile")
        # Complete: the temporary file has its name.
        wait_files(app, folder, lambda names: len(names) == count and not any(n.startswith(".") for n in names),
                   f"the export named {name!r} to be saved")
        (landed,) = set(files(folder)) - before
        expect(landed == expected if expected else safe(landed), f"{name!r} is saved as {landed!r}")
        expect(read(os.path.join(folder, landed)) == name.encode(), f"{landed!r} has its own bytes")
        wait_bar_shown(world, app, height)
    expect(sorted(os.listdir(home)) == ["Descargas"], f"nothing outside the folder: {os.listdir(home)}")
    expect_page_stays(world, app)
    expect_clean_exit(app)


def bad_input_breaks_nothing(world):
    """A hundred exports in one go make one bar and keep every file there
    was; a huge data: address is saved whole; a download the page cancels
    leaves no partial file; the window goes on saving."""
    folder = folder_of(world)
    app = start(world)
    height = world.site.reports_of("carga")[0]["height"]
    click(app, "csv")
    wait_files(app, folder, lambda names: names == ["velas.csv"], "a first export to be saved")
    wait_bar_shown(world, app, height)

    # The engine lets each link click replace the navigation that the one
    # before it started: the last export of the loop is the one saved. (A
    # loop of 200 or more reaches WebKit 2.50's limit on navigations in a
    # burst on Debian 13, which then drops the last one too.)
    click(app, "loop")
    wait_files(app, folder, lambda names: any(n.startswith("datos") for n in names), "the loop's export to be saved")
    wait_saved(app, "datos.csv", folder)
    datos = [read(os.path.join(folder, n)) for n in files(folder) if n.startswith("datos")]
    expect(b"99\n" in datos, f"the loop's last export is saved: {datos[:5]}")
    expect(len(set(datos)) == len(datos), "no export overwrote another")
    expect(read(os.path.join(folder, "velas.csv")) == CSV.encode(), "the file saved before is untouched")
    # One bar: the page lost one bar's height, not a thousand.
    lowest = min(r["value"] for r in world.site.reports_of("alto"))
    expect(height - 200 < lowest < height, f"one bar above the page: {height} -> {lowest}")

    click(app, "huge")
    wait_files(app, folder, lambda names: "grande.txt" in names, "the huge data: export to be saved", timeout=3 * 60)
    expect(os.path.getsize(os.path.join(folder, "grande.txt")) == HUGE, "the huge export is whole")

    # The page reloads at once after its export, which cancels it: saved
    # whole or not at all.
    click(app, "cancel")
    wait_for(lambda: len(world.site.reports_of("carga")) >= 2, "the page to reload after its export")
    wait_files(app, folder, lambda names: not any(n.startswith(".") for n in names), "the export to be over")
    if "cancelada.txt" in files(folder):
        expect(os.path.getsize(os.path.join(folder, "cancelada.txt")) == 4 << 20, "a saved file is whole")
    expect_no_partial_file(folder)

    app.wait_title("Quinar Sitio · listo")
    click(app, "csv")
    wait_files(app, folder, lambda names: "velas (1).csv" in names, "an export after all that to be saved")
    expect(world.opened() == [], f"nothing goes to the desktop's browser: {world.opened()}")
    expect_clean_exit(app)


def full_disk_fails_cleanly(world):
    """A download folder without room: the bar says so and no partial file
    stays; a file that fits is saved after it."""
    folder = folder_of(world)
    os.makedirs(folder)
    run("mount", "-t", "tmpfs", "-o", "size=64k,mode=0755", "quinar-descargas", folder)
    world.mounts.append(folder)
    app = start(world)
    height = world.site.reports_of("carga")[0]["height"]

    click(app, "big")
    wait_bar(app, f"No se ha podido guardar «grande.csv» en {folder}: no queda espacio en el disco.")
    wait_bar_shown(world, app, height)
    expect_no_partial_file(folder)
    expect(files(folder) == [], f"nothing in the folder: {files(folder)}")

    click(app, "csv")
    wait_for(lambda: "velas.csv" in files(folder), "a file that fits to be saved after the failure")
    expect(read(os.path.join(folder, "velas.csv")) == CSV.encode(), "the CSV has its bytes")
    wait_saved(app, "velas.csv", folder)
    expect(files(folder) == ["velas.csv"], f"only the file that fit: {files(folder)}")
    expect_page_stays(world, app)
    expect_clean_exit(app)


def read_only_folder_fails_cleanly(world):
    """A read-only download folder, then one that is missing and cannot be
    made: the bar says which, and nothing is written."""
    folder = folder_of(world)
    os.makedirs(folder)
    # Read-only even for root: a read-only bind mount of the folder.
    run("mount", "--bind", folder, folder)
    world.mounts.append(folder)
    run("mount", "-o", "remount,bind,ro", folder)
    app = start(world)
    click(app, "csv")
    wait_bar(app, f"No se ha podido guardar «velas.csv» en {folder}: la carpeta es de solo lectura.")
    expect(files(folder) == [], f"nothing in the folder: {files(folder)}")
    expect_page_stays(world, app)
    expect_clean_exit(app)

    missing = os.path.join(folder, "nueva")
    app = start(world, missing)
    click(app, "png")
    wait_bar(app, f"No se ha podido guardar «grafico.png» en {missing}: "
                  "la carpeta no existe y no se ha podido crear.")
    expect(not os.path.exists(missing), "the folder was not made")
    expect_clean_exit(app)


def site_downloads_reach_the_browser(world):
    """Download links to the site's downloads path and to another address
    are not saved: they go to the desktop's browser as before."""
    folder = folder_of(world)
    app = start(world)
    click(app, "site")
    wait_for(lambda: world.opened() == [world.sitio + "descargas/informe.csv"],
             "the site's downloads path to reach the desktop's browser")
    time.sleep(1.1)  # the external opening takes at most one address a second
    click(app, "outside")
    wait_for(lambda: world.opened()[-1:] == ["https://otro.example/datos.csv"],
             "the outside download link to reach the desktop's browser")
    # A save after them shows that nothing of theirs was saved.
    click(app, "csv")
    wait_for(lambda: "velas.csv" in files(folder), "an export to be saved")
    expect(files(folder) == ["velas.csv"], f"only the export is saved: {files(folder)}")
    expect("/app/descargas/informe.csv" not in [p for (_, p, _, _) in world.site.requests],
           "the window never loads the site's download")
    expect_page_stays(world, app)
    expect_clean_exit(app)


def bar_buttons_reach_the_desktop(world):
    """"Abrir" opens the saved file with its default application; "Mostrar
    en la carpeta" asks the file manager to show it, or opens the folder
    when none answers; the bar then closes by itself."""
    folder = folder_of(world)
    opener = os.path.join(world.root, "abiertos.txt")
    apps = os.path.join(world.root, "data", "applications")
    with open(os.path.join(apps, "abridor.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Abridor\n"
                f"Exec=sh -c 'echo \"$1\" >> {opener}' abridor %u\n"
                "MimeType=text/csv;inode/directory;\n")
    with open(os.path.join(world.root, "config", "mimeapps.list"), "a") as f:
        f.write("text/csv=abridor.desktop\ninode/directory=abridor.desktop\n")

    def opened():
        try:
            with open(opener) as f:
                # GIO hands a local file to "%u" as its path.
                return [line.removeprefix("file://") for line in f.read().splitlines()]
        except FileNotFoundError:
            return []

    app = start(world)
    height = world.site.reports_of("carga")[0]["height"]
    click(app, "csv")
    wait_saved(app, "velas.csv", folder)
    saved = os.path.join(folder, "velas.csv")

    # No file manager on the bus: the folder opens with its application.
    app.key("alt+c")
    wait_for(lambda: opened() == [folder], "the folder to be opened with its application")
    app.key("alt+a")
    wait_for(lambda: opened() == [folder, saved], "the file to be opened with its application")

    log = os.path.join(world.root, "gestor.jsonl")
    world._spawn(["/usr/bin/python3", FILE_MANAGER, log], env=world.env)
    wait_for(lambda: os.path.exists(log), "the fake file manager to own its name")
    app.key("alt+c")

    def calls():
        with open(log) as f:
            return [json.loads(line) for line in f if "method" in line]

    wait_for(calls, "the file manager to be asked to show the file")
    expect(calls()[0]["method"] == "ShowItems" and calls()[0]["uris"] == ["file://" + saved], f"ShowItems: {calls()}")
    expect(len(opened()) == 2, f"the folder is not opened as well: {opened()}")

    # The bar closes by itself: the page gets its height back.
    wait_for(lambda: world.site.reports_of("alto") and world.site.reports_of("alto")[-1]["value"] == height,
             "the bar to close by itself", timeout=60)
    expect_page_stays(world, app)
    expect_clean_exit(app)


if __name__ == "__main__":
    main([
        ("exports_are_saved", exports_are_saved),
        ("hostile_names_stay_inside", hostile_names_stay_inside),
        ("bad_input_breaks_nothing", bad_input_breaks_nothing),
        ("full_disk_fails_cleanly", full_disk_fails_cleanly),
        ("read_only_folder_fails_cleanly", read_only_folder_fails_cleanly),
        ("site_downloads_reach_the_browser", site_downloads_reach_the_browser),
        ("bar_buttons_reach_the_desktop", bar_buttons_reach_the_desktop),
    ])
