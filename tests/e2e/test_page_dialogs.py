#!/usr/bin/env python3
"""What a page shows in windows of its own never traps the app's window:
the close asks a page with unsaved work first (its beforeunload), and a
second close, or SIGTERM, closes anyway; the print dialog closes with the
window and comes once at a time; a run of alert() offers to stop them, and
F5 and the close keys work while one shows. Each close ends with 0 and the
window's state saved."""

import json
import os
import signal
import subprocess
import time

from world import WAIT, Failure, expect, main, wait_for

# Every page of the site. ?pide=1: a beforeunload handler that asks (once
# the user has typed something, as an engine requires); ?cuelga=1: a click
# hangs the page's script; ?imprime=N: window.print() every N ms;
# ?avisa=1: alert() after alert(), each reported.
PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Quinar</title>
<style>body { margin: 0; background: #202020; } input { width: 100%; height: 300px; font-size: 40px; }</style></head>
<body><input id="texto">
<script>
const q = new URLSearchParams(location.search);
const report = (data) => fetch("/app/report", { method: "POST", body: JSON.stringify(data) });
if (q.get("pide")) addEventListener("beforeunload", (e) => { e.preventDefault(); e.returnValue = ""; });
if (q.get("cuelga")) addEventListener("click", () => { for (;;) {} });
if (q.get("imprime")) setInterval(() => { report({ kind: "imprime" }); print(); }, Number(q.get("imprime")));
if (q.get("enlace")) document.body.insertAdjacentHTML("afterbegin",
  '<a id="enlace" href="https://noticias.example/velas?par=BTC" style="display:block;height:200px;font-size:60px">Noticias</a>');
if (q.get("avisa")) {
  let n = 0;
  const again = () => { n += 1; alert("Aviso " + n); report({ kind: "aviso", n }); setTimeout(again, 50); };
  addEventListener("load", () => setTimeout(again, 300));
}
addEventListener("input", () => report({ kind: "tecla" }));
addEventListener("pageshow", () => report({ kind: "carga" }).then(() => { document.title = "Quinar listo"; }));
</script></body></html>"""


def launch(world, query):
    """The program on a page of the site with this query: the first page
    leads on to it, so every launch is a new browsing session."""
    lead = f"<body><script>if (!location.search) location.replace('/app/?{query}');</script>" if query else "<body>"
    world.site.page = PAGE.replace("<body>", lead)
    if not world.site.server:
        world.site.start()
    with world.site.lock:
        world.site.reports.clear()
    app = world.launch()
    app.find_window()
    app.wait_title("Quinar listo")
    return app


def own_windows(world, app):
    return [w for w, pid, _ in world.managed_windows() if pid == app.proc.pid]


def dialogs(world, app):
    return [w for w in own_windows(world, app) if int(w, 16) != int(app.window)]


def wait_dialog(world, app, what):
    return wait_for(lambda: dialogs(world, app), what)[0]


def press(world, window, keys):
    world.x("xdotool", "windowactivate", "--sync", window)
    world.x("xdotool", "key", "--clearmodifiers", keys)


def type_into_page(world, app):
    """Unsaved work: text typed into the page, which is also the user's
    interaction an engine asks for before it lets beforeunload ask."""
    before = len(world.site.reports_of("tecla"))
    app.click(400, 100)
    world.x("xdotool", "type", "orden")
    wait_for(lambda: len(world.site.reports_of("tecla")) > before, "the typing to reach the page")


def saved_origin(world):
    with open(os.path.join(world.env["XDG_CONFIG_HOME"], "com.tesbra.quinar", ".window-state.json")) as f:
        main_record = json.load(f)["main"]
    return main_record["x"], main_record["y"]


def move_to(app, x, y):
    app.move(x, y)
    wait_for(lambda: abs(app.frame_origin()[0] - x) <= 2, f"the window to move to {x}")
    return app.frame_origin()


def expect_saved_at(world, origin, what):
    expect(saved_origin(world) == tuple(origin), f"{what}: the state saved at {origin}: {saved_origin(world)}")


def leave_question(world):
    # A page whose handler lets go closes at once, as before.
    app = launch(world, "")
    type_into_page(world, app)
    origin = move_to(app, 123, 145)
    code = app.close()
    expect(code == 0 and not dialogs(world, app), f"a page that does not ask closes at once with 0, got {code}")
    expect_saved_at(world, origin, "a page that does not ask")

    app = launch(world, "pide=1")
    type_into_page(world, app)
    move_to(app, 200, 160)
    # Ctrl+W asks; the keyboard is on staying, so Return stays.
    app.key("ctrl+w")
    question = wait_dialog(world, app, "the page's question after Ctrl+W")
    title = world.x("xdotool", "getwindowname", question).stdout.strip()
    expect(title == "Mensaje de la página", f"the question's title is Spanish: {title!r}")
    press(world, question, "Return")
    wait_for(lambda: not dialogs(world, app), "Return to stay on the page")
    time.sleep(0.5)
    expect(app.alive(), "staying keeps the window")

    # Where the window is when it really closes is what is saved.
    origin = move_to(app, 260, 180)
    world.x("wmctrl", "-i", "-c", app.window)  # the close button asks too
    question = wait_dialog(world, app, "the page's question after the close button")
    press(world, question, "alt+a")  # "_Abandonar la página"
    code = app.wait_exit()
    expect(code == 0, f"leaving ends the program with 0, got {code}\n{app.stderr()}")
    expect_saved_at(world, origin, "leaving")


def second_close(world):
    # A second close while the question shows closes at once.
    app = launch(world, "pide=1")
    type_into_page(world, app)
    origin = move_to(app, 140, 150)
    world.x("wmctrl", "-i", "-c", app.window)
    wait_dialog(world, app, "the page's question")
    world.x("wmctrl", "-i", "-c", app.window)
    code = app.wait_exit()
    expect(code == 0, f"a second close ends the program with 0, got {code}\n{app.stderr()}")
    expect_saved_at(world, origin, "a second close")

    # A page that never answers is not waited for. (Its keys go to the page
    # first, which a hung page never hands back: the close button.)
    app = launch(world, "cuelga=1")
    app.click(400, 100)  # the page hangs
    origin = move_to(app, 170, 155)
    hung = app.web_processes()
    world.x("wmctrl", "-i", "-c", app.window)
    try:
        app.proc.wait(timeout=WAIT)
    except subprocess.TimeoutExpired:
        raise Failure(f"closing a hung page did not end the program; {app.describe()}")
    # WebKit's own watch ends the hung web process, which holds the
    # program's standard error, ten seconds later.
    for pid in hung:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    code = app.wait_exit()
    expect(code == 0, f"closing a hung page ends the program with 0, got {code}\n{app.stderr()}")
    expect_saved_at(world, origin, "a hung page's second close")


def signal_with_question(world):
    app = launch(world, "pide=1")
    type_into_page(world, app)
    origin = move_to(app, 150, 165)
    app.key("ctrl+w")
    wait_dialog(world, app, "the page's question")
    app.proc.send_signal(signal.SIGTERM)
    code = app.wait_exit()
    expect(code == 0, f"SIGTERM with the question up ends the program with 0, got {code}\n{app.stderr()}")
    expect_saved_at(world, origin, "SIGTERM with the question up")


def print_dialog_closes(world):
    app = launch(world, "imprime=200")
    origin = move_to(app, 180, 170)
    wait_dialog(world, app, "the page's print dialog")
    # However often the page asks, one dialog at a time.
    asked = len(world.site.reports_of("imprime"))
    wait_for(lambda: len(world.site.reports_of("imprime")) >= asked + 5, "the page to ask again and again")
    expect(len(dialogs(world, app)) == 1, f"one print dialog at a time: {dialogs(world, app)}")
    code = app.close()
    expect(code == 0, f"closing with the print dialog up ends the program with 0, got {code}\n{app.stderr()}")
    expect_saved_at(world, origin, "a close with the print dialog up")


def print_loop_stops(world):
    app = launch(world, "imprime=200")
    # Three dismissed in a row: the page gets no more until it is reloaded.
    for n in range(3):
        dialog = wait_dialog(world, app, f"print dialog {n + 1}")
        press(world, dialog, "Escape")
        wait_for(lambda: dialog not in dialogs(world, app), f"Escape to dismiss print dialog {n + 1}")
    asked = len(world.site.reports_of("imprime"))
    wait_for(lambda: len(world.site.reports_of("imprime")) >= asked + 10, "the page to keep asking")
    expect(not dialogs(world, app), f"no print dialog after three dismissed: {dialogs(world, app)}")
    # The user's own Ctrl+P still prints.
    app.key("ctrl+p")
    press(world, wait_dialog(world, app, "Ctrl+P's print dialog"), "Escape")
    wait_for(lambda: not dialogs(world, app), "Escape to dismiss Ctrl+P's dialog")
    # Reloaded, the page may ask again.
    app.key("F5")
    wait_dialog(world, app, "the reloaded page's print dialog")
    code = app.close()
    expect(code == 0, f"closing ends the program with 0, got {code}\n{app.stderr()}")


def link_menu(world):
    app = launch(world, "enlace=1")
    # The item that asked for a new window, the menu's second, now says
    # where it goes, and goes there; the window stays on its page.
    app.activate()
    world.x("xdotool", "mousemove", "--window", app.window, "200", "100", "click", "3")
    time.sleep(0.5)
    world.x("xdotool", "mousemove", "--window", app.window, "260", "140", "click", "1")
    link = "https://noticias.example/velas?par=BTC"
    wait_for(lambda: world.opened() == [link], f"the link to go to the desktop's browser: {world.opened()}")
    expect(app.title() == "Quinar listo", f"the window stays on its page: {app.title()!r}")
    code = app.close()
    expect(code == 0, f"closing ends the program with 0, got {code}")


def alert_loop(world):
    app = launch(world, "avisa=1")
    # The first three offer no stop: Alt+I ("_Impedir...") does nothing.
    seen = set()
    for n in range(1, 5):
        dialog = wait_for(lambda: [d for d in dialogs(world, app) if d not in seen], f"alert {n}")[0]
        seen.add(dialog)
        press(world, dialog, "alt+i")
        press(world, dialog, "Return")
        wait_for(lambda: len(world.site.reports_of("aviso")) >= n, f"alert {n} to be answered")
    # The fourth offered it: the page runs on without dialogs.
    shown = len(world.site.reports_of("aviso"))
    wait_for(lambda: len(world.site.reports_of("aviso")) >= shown + 10, "the page's alerts to be answered at once")
    expect(not dialogs(world, app), f"no dialog once stopped: {dialogs(world, app)}")

    # Reloaded, the page's dialogs show again; F5 works while one shows.
    app.key("F5")
    dialog = wait_dialog(world, app, "an alert of the reloaded page")
    loads = len(world.site.reports_of("carga"))
    press(world, dialog, "F5")
    wait_for(lambda: len(world.site.reports_of("carga")) > loads, "F5 in an alert to reload the page")
    # And the close keys.
    origin = move_to(app, 190, 175)
    press(world, wait_dialog(world, app, "an alert"), "ctrl+w")
    code = app.wait_exit()
    expect(code == 0, f"Ctrl+W in an alert ends the program with 0, got {code}\n{app.stderr()}")
    expect_saved_at(world, origin, "Ctrl+W in an alert")


if __name__ == "__main__":
    main([
        ("leave_question", leave_question),
        ("second_close", second_close),
        ("signal_with_question", signal_with_question),
        ("print_dialog_closes", print_dialog_closes),
        ("print_loop_stops", print_loop_stops),
        ("alert_loop", alert_loop),
        ("link_menu", link_menu),
    ])
