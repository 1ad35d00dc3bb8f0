#!/usr/bin/env python3
"""The keys of a browser's app window: Alt+Left and Alt+Right (and the
keyboard's Back and Forward keys) through the history, Ctrl+W and Ctrl+Q
closing the window as its close button does, each left to the page when the
page handles it; and the keyboard the page's from the start."""

import json
import os
import time

from world import expect, main, wait_for

# Every page of the site: its path is its title. The page claims the keys
# named in its ?guarda= query (preventDefault), and reports every keydown.
PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Quinar</title></head>
<body><h1>Quinar</h1>
<script>
const claimed = new URLSearchParams(location.search).getAll("guarda");
const name = (e) => (e.ctrlKey ? "ctrl+" : "") + (e.altKey ? "alt+" : "") + e.key;
addEventListener("keydown", (e) => {
  const key = name(e);
  const kept = claimed.includes(key);
  if (kept) e.preventDefault();
  fetch("/app/report", { method: "POST", body: JSON.stringify({ kind: "tecla", key, kept, path: location.pathname }) });
});
addEventListener("pageshow", () => { document.title = "Quinar " + location.pathname + decodeURIComponent(location.search); });
</script></body></html>"""


def keys_seen(world, key):
    return [r for r in world.site.reports_of("tecla") if r["key"] == key]


def history_keys(world):
    # The pages lead on by themselves, once each: / -> /b -> /c?guarda=alt+ArrowLeft
    world.site.page = PAGE.replace("<body>", """<body><script>
const next = { "/app/": "/app/b", "/app/b": "/app/c?guarda=alt%2BArrowLeft" }[location.pathname];
if (next && !sessionStorage.getItem(location.pathname)) {
  sessionStorage.setItem(location.pathname, "1");
  addEventListener("load", () => setTimeout(() => { location.href = next; }, 300));
}
</script>""")
    world.site.start()
    app = world.launch()
    app.find_window()
    app.wait_title("Quinar /app/c?guarda=alt+ArrowLeft")

    # The page claims Alt+Left: it sees it, and the window stays.
    app.key("alt+Left")
    wait_for(lambda: [r for r in keys_seen(world, "alt+ArrowLeft") if r["kept"]], "the page to see its Alt+Left")
    time.sleep(1)
    expect(app.title() == "Quinar /app/c?guarda=alt+ArrowLeft",
           f"a page that keeps Alt+Left stays where it is: {app.title()!r}")

    steps = [
        ("XF86Back", "Quinar /app/b", "the keyboard's Back key goes back"),
        ("alt+Left", "Quinar /app/", "Alt+Left goes back"),
        ("alt+Left", "Quinar /app/", "Alt+Left at the first page stays"),
        ("alt+Right", "Quinar /app/b", "Alt+Right goes forward"),
        ("XF86Forward", "Quinar /app/c?guarda=alt+ArrowLeft", "the keyboard's Forward key goes forward"),
    ]
    for keys, title, what in steps:
        app.key(keys)
        wait_for(lambda: app.title() == title, f"{what}: title {title!r} (it is {app.title()!r})")
    expect(not world.opened(), f"nothing goes to the desktop's browser: {world.opened()}")
    code = app.close()
    expect(code == 0, f"closing exits 0, got {code}")


def state_file(world):
    return os.path.join(world.env["XDG_CONFIG_HOME"], "com.tesbra.quinar", ".window-state.json")


def close_keys(world):
    world.site.page = PAGE.replace("<body>", """<body><script>
if (location.pathname === "/app/" && !sessionStorage.getItem("una"))
  addEventListener("load", () => setTimeout(() => { sessionStorage.setItem("una", "1");
    location.href = "/app/?guarda=ctrl%2Bw&guarda=ctrl%2Bq&guarda=ctrl%2Bf"; }, 300));
</script>""")
    world.site.start()
    app = world.launch()
    app.find_window()
    app.wait_title("Quinar /app/?guarda=ctrl+w&guarda=ctrl+q&guarda=ctrl+f")

    # Typed at once, with no click: the keyboard is the page's from the start.
    app.activate()
    world.x("xdotool", "type", "hola")
    # Each key is reported by its own request, so they may reach the site in any order.
    wait_for(lambda: sorted(r["key"] for r in world.site.reports_of("tecla")) == sorted("hola"),
             f"typing to reach the page without a click: {world.site.reports_of('tecla')}")

    # A page that handles Ctrl+W, Ctrl+Q and Ctrl+F keeps them.
    for keys, key in (("ctrl+w", "ctrl+w"), ("ctrl+q", "ctrl+q"), ("ctrl+f", "ctrl+f")):
        app.key(keys)
        wait_for(lambda: [r for r in keys_seen(world, key) if r["kept"]], f"the page to see and keep {keys}")
    time.sleep(1)
    expect(app.alive(), "the window stays open")
    app.key("x")
    wait_for(lambda: keys_seen(world, "x"), "after Ctrl+F kept by the page, keys still reach the page")

    # A move to a place the state file can show, then Ctrl+W closes as the
    # close button does: exit 0, the state saved.
    app.move(123, 145)
    wait_for(lambda: abs(app.frame_origin()[0] - 123) <= 2, "the window to move")
    origin = app.frame_origin()
    app.key("alt+Left")  # back to the page that claims nothing
    app.wait_title("Quinar /app/")
    app.key("ctrl+w")
    code = app.wait_exit()
    expect(code == 0, f"Ctrl+W ends the program with 0, got {code}\n{app.stderr()}")
    with open(state_file(world)) as f:
        saved = json.load(f)
    expect((saved["main"]["x"], saved["main"]["y"]) == tuple(origin), f"the state saved as on a close, at {origin}: {saved}")

    # Ctrl+Q does the same. A new launch is a new browsing session, so the
    # page above would lead on again, to the page that keeps Ctrl+Q: the
    # site now serves the page that claims nothing.
    world.site.page = PAGE
    app = world.launch()
    app.find_window()
    app.wait_title("Quinar /app/")
    app.key("ctrl+q")
    code = app.wait_exit()
    expect(code == 0, f"Ctrl+Q ends the program with 0, got {code}\n{app.stderr()}")


if __name__ == "__main__":
    main([
        ("history_keys", history_keys),
        ("close_keys", close_keys),
    ])
