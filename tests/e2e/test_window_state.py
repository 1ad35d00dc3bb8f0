#!/usr/bin/env python3
"""The window comes back with the size, position and maximised state that it
had when it was closed, kept in .window-state.json: the first run, a moved
and resized window, a maximised one, files that must be rejected, a killed
process, a scale factor of 2 and a relative XDG_CONFIG_HOME. The start page
is enough for all of this, so the site is never started."""

import json
import os

from world import Failure, expect, expect_clean_exit, main, wait_for

APP_ID = "com.tesbra.quinar"
STATE_FILE = ".window-state.json"
FIELDS = ("width", "height", "x", "y", "prev_x", "prev_y", "maximized", "visible", "decorated", "fullscreen")
MAXIMIZED = {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"}
SCALE_TWO = {"GDK_SCALE": "2"}


# ---------------------------------------------------------------- the file


def state_path(world, config_home=None):
    return os.path.join(config_home or world.env["XDG_CONFIG_HOME"], APP_ID, STATE_FILE)


def record(width, height, x=0, y=0, maximized=False):
    return {"width": width, "height": height, "x": x, "y": y, "prev_x": 0, "prev_y": 0,
            "maximized": maximized, "visible": True, "decorated": True, "fullscreen": False}


def written_form(table):
    """The exact text that the program writes for a table of records."""
    if not table:
        return "{}"
    records = []
    for label, rec in table.items():
        members = ",\n".join(f"    {json.dumps(name)}: {json.dumps(rec[name])}" for name in FIELDS)
        records.append(f"  {json.dumps(label)}: {{\n{members}\n  }}")
    return "{\n" + ",\n".join(records) + "\n}"


def write_state(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def read_main(path):
    """The record "main" of the file, which must hold only that record, in
    exactly the written form."""
    expect(os.path.exists(path), f"the window state file should exist at {path}")
    with open(path) as f:
        text = f.read()

    def no_repeats(pairs):
        names = [name for name, _ in pairs]
        expect(len(names) == len(set(names)), f"a member is repeated in the file:\n{text}")
        return dict(pairs)

    try:
        table = json.loads(text, object_pairs_hook=no_repeats)
    except json.JSONDecodeError as e:
        raise Failure(f"the window state file is not JSON ({e}):\n{text!r}") from None
    expect(list(table) == ["main"], f"the file should hold one record, main:\n{text}")
    rec = table["main"]
    expect(isinstance(rec, dict) and tuple(rec) == FIELDS, f"the record should have the ten members in order:\n{text}")
    for name in FIELDS:
        kind = bool if name in ("maximized", "visible", "decorated", "fullscreen") else int
        expect(type(rec[name]) is kind, f"{name} should be a {kind.__name__}:\n{text}")
    expect(text == written_form(table),
           f"the file should be in the written form (2 and 4 space indents, no final line break):\n{text!r}")
    return rec


def flags(rec):
    return {k: rec[k] for k in ("maximized", "visible", "decorated", "fullscreen")}


PLAIN_FLAGS = {"maximized": False, "visible": True, "decorated": True, "fullscreen": False}


# ---------------------------------------------------------------- the window


def open_window(world, env=None, cwd=None):
    app = world.launch(env=env, cwd=cwd)
    app.find_window()
    return app


def settle(app, **want):
    """Waits until the window's geometry shows the wanted values (any of X,
    Y, WIDTH, HEIGHT) and returns it."""
    seen = [{}]

    def matches():
        seen.append(app.geometry())
        return all(seen[-1].get(k) == v for k, v in want.items())

    try:
        wait_for(matches, f"the window geometry to show {want}")
    except Failure as e:
        raise Failure(f"{e}; it shows {seen[-1]}") from None
    return seen[-1]


def steady_geometry(app):
    """The geometry once two readings in a row agree (the window manager may
    still be placing or clamping a new window)."""
    readings = [app.geometry()]

    def steady():
        readings.append(app.geometry())
        return readings[-1] == readings[-2]

    wait_for(steady, "the window geometry to settle", interval=0.3)
    return readings[-1]


def move_and_resize(app, x, y, width, height):
    """Moves and resizes the window and waits until the window manager has
    done both; returns the geometry."""
    before = app.geometry()
    app.move(x, y)
    app.resize(width, height)
    return wait_for(lambda: (g := app.geometry())["WIDTH"] == width and g["HEIGHT"] == height and
                    (g["X"], g["Y"]) != (before["X"], before["Y"]) and g,
                    f"the window to move from {before} and take {width}x{height}")


def wait_maximized(app, maximized):
    wait_for(lambda: (MAXIMIZED <= app.wm_state()) == maximized,
             f"_NET_WM_STATE to {'hold' if maximized else 'lose'} {sorted(MAXIMIZED)} (it holds {app.wm_state()})")


# ---------------------------------------------------------------- scenarios


def first_run(world):
    path = state_path(world)
    app = open_window(world)
    settle(app, WIDTH=1280, HEIGHT=800)
    origin = app.frame_origin()
    expect(not os.path.exists(path), "nothing should be written while the program runs")
    expect_clean_exit(app)

    rec = read_main(path)
    expect((rec["width"], rec["height"]) == (1280, 800), f"the first window is 1280x800, the file says {rec}")
    expect((rec["x"], rec["y"]) == origin, f"x and y should be the frame's corner {origin}, the file says {rec}")
    expect(flags(rec) == PLAIN_FLAGS, f"a plain shown window: {flags(rec)}")


def moved_and_resized(world):
    path = state_path(world)
    app = open_window(world)
    settle(app, WIDTH=1280, HEIGHT=800)
    moved = move_and_resize(app, 240, 160, 1000, 700)
    origin = app.frame_origin()
    expect_clean_exit(app)
    rec = read_main(path)
    expect((rec["width"], rec["height"], rec["x"], rec["y"]) == (1000, 700, *origin),
           f"the file should hold 1000x700 at {origin}: {rec}")

    app = open_window(world)
    settle(app, **moved)
    expect(app.frame_origin() == origin, f"the frame should be back at {origin}, it is at {app.frame_origin()}")
    expect_clean_exit(app)
    again = read_main(path)
    expect({k: again[k] for k in ("width", "height", "x", "y")} == {k: rec[k] for k in ("width", "height", "x", "y")},
           f"an untouched window writes the same geometry back: {rec} then {again}")


def maximise_and_reopen(world):
    """Closes a moved, resized, then maximised window; reopens it, checks
    that it is maximised and un-maximises it. Returns the geometry and the
    frame's corner from before maximising, the record written while
    maximised, and the running program."""
    path = state_path(world)
    app = open_window(world)
    settle(app, WIDTH=1280, HEIGHT=800)
    normal = move_and_resize(app, 240, 160, 1000, 700)
    origin = app.frame_origin()
    app.set_maximized(True)
    wait_maximized(app, True)
    settle(app, X=0, WIDTH=1920)  # the screen's full width
    expect_clean_exit(app)
    rec = read_main(path)
    expect(rec["maximized"], f"the file should say maximised: {rec}")
    expect((rec["width"], rec["height"]) == (1000, 700), f"the size from before maximising is kept: {rec}")

    app = open_window(world)
    wait_maximized(app, True)
    app.set_maximized(False)
    wait_maximized(app, False)
    return normal, origin, rec, app


def maximised_reopens_maximised(world):
    *_, app = maximise_and_reopen(world)
    expect_clean_exit(app)
    rec = read_main(state_path(world))
    expect(not rec["maximized"], f"closed un-maximised, the file says {rec}")


def maximised_unmaximises_to_earlier_geometry(world):
    normal, origin, maximised, app = maximise_and_reopen(world)
    expect((maximised["prev_x"], maximised["prev_y"]) == origin,
           f"prev_x and prev_y should hold the frame's corner from before maximising, {origin}: {maximised}")
    settle(app, **normal)
    expect_clean_exit(app)
    rec = read_main(state_path(world))
    expect((rec["width"], rec["height"]) == (1000, 700), f"closed at 1000x700, the file says {rec}")


def corrupt_files_are_replaced(world):
    path = state_path(world)
    usable = record(700, 500, 150, 100)
    missing = {k: v for k, v in usable.items() if k != "fullscreen"}
    # (case, file text, the size the window must open at)
    cases = [
        ("empty", "", (1280, 800)),
        ("truncated", written_form({"main": usable})[:70], (1280, 800)),
        ("not JSON", "main: 700x500\n", (1280, 800)),
        ("no fullscreen member", json.dumps({"main": missing}), (1280, 800)),
        ("width -1", json.dumps({"main": {**usable, "width": -1}}), (1280, 800)),
        # The control: the same record, usable, with a member of another name.
        ("extra member", json.dumps({"main": {**usable, "note": [1, 2]}}), (700, 500)),
    ]
    for case, text, (width, height) in cases:
        write_state(path, text)
        app = open_window(world)
        try:
            settle(app, WIDTH=width, HEIGHT=height)
        except Failure as e:
            app.kill()
            raise Failure(f"{case}: {e}") from None
        expect_clean_exit(app)
        try:
            rec = read_main(path)
        except Failure as e:
            raise Failure(f"{case}: the file is not replaced by a valid one: {e}") from None
        expect((rec["width"], rec["height"]) == (width, height), f"{case}: the file should say {width}x{height}: {rec}")


def killed_process_keeps_file(world):
    path = state_path(world)
    # Not the written form, so that any rewrite would show.
    text = json.dumps({"main": record(1000, 700, 200, 120)}, indent=1) + "\n"
    write_state(path, text)
    listing = sorted(os.listdir(os.path.dirname(path)))
    app = open_window(world)
    settle(app, WIDTH=1000, HEIGHT=700)
    move_and_resize(app, 400, 300, 800, 600)
    expect(not app.criticals(), "critical warnings on stderr:\n" + "\n".join(app.criticals()))
    app.kill()
    expect(app.proc.returncode == -9, f"the program should die of SIGKILL, got {app.proc.returncode}")
    with open(path) as f:
        expect(f.read() == text, "a killed program must leave the file as it was")
    expect(sorted(os.listdir(os.path.dirname(path))) == listing,
           f"a killed program must leave no other file: {sorted(os.listdir(os.path.dirname(path)))}")


def scale_two_stores_device_pixels(world):
    path = state_path(world)
    # On the 1920x1080 screen a 1280x800 window at scale 2 is 2560x1600
    # device pixels, which openbox clamps to the screen: whatever the window
    # ends up with is what must be stored, in device pixels (even numbers).
    app = open_window(world, env=SCALE_TWO)
    shown = steady_geometry(app)
    expect_clean_exit(app)
    rec = read_main(path)
    expect((rec["width"], rec["height"]) == (shown["WIDTH"], shown["HEIGHT"]),
           f"the stored size should be the window's device size {shown}: {rec}")
    expect(rec["width"] % 2 == 0 and rec["height"] % 2 == 0, f"twice a logical size is even: {rec}")

    # A size that fits, carried from scale 2 to scale 1 and back: 760x1000
    # device pixels are 380x500 logical at scale 2 and 760x1000 at scale 1.
    app = open_window(world, env=SCALE_TWO)
    move_and_resize(app, 100, 20, 760, 1000)
    expect_clean_exit(app)
    for env in ({}, SCALE_TWO):
        rec = read_main(path)
        expect((rec["width"], rec["height"]) == (760, 1000), f"the file should say 760x1000 (env {env}): {rec}")
        app = open_window(world, env=env)
        settle(app, WIDTH=760, HEIGHT=1000)
        expect_clean_exit(app)
    rec = read_main(path)
    expect((rec["width"], rec["height"]) == (760, 1000), f"the file should still say 760x1000: {rec}")


def positions_off_monitors_not_kept(world):
    """A remembered position on no monitor leaves the window to the window
    manager, and is not written back at the next close, not even as the
    position before the latest move."""
    path = state_path(world)
    for rec in (record(1000, 700, 100000, 100), {**record(1000, 700, 100, 120), "prev_x": 100000, "prev_y": 5}):
        write_state(path, json.dumps({"main": rec}))
        app = open_window(world)
        settle(app, WIDTH=1000, HEIGHT=700)
        steady_geometry(app)
        expect_clean_exit(app)
        written = read_main(path)
        expect(100000 not in (written["x"], written["prev_x"]), f"from {rec}, the file says {written}")


def relative_config_home(world):
    home_path = state_path(world, os.path.join(world.env["HOME"], ".config"))
    write_state(home_path, json.dumps({"main": record(700, 500, 150, 100)}))
    cwd = os.path.join(world.root, "cwd")
    os.makedirs(cwd)
    app = open_window(world, env={"XDG_CONFIG_HOME": "relative/config"}, cwd=cwd)
    settle(app, WIDTH=700, HEIGHT=500)
    expect_clean_exit(app)
    rec = read_main(home_path)  # rewritten in the written form
    expect((rec["width"], rec["height"]) == (700, 500), f"the record read from $HOME/.config is kept: {rec}")
    # The program's own folder only: GTK's input method module (IBus, where
    # installed) writes its bus address below any XDG_CONFIG_HOME.
    expect(not os.path.exists(os.path.dirname(state_path(world, os.path.join(cwd, "relative", "config")))),
           "a relative XDG_CONFIG_HOME must not be used")
    expect(not os.path.exists(state_path(world)), "the world's own XDG_CONFIG_HOME must not be used")


if __name__ == "__main__":
    main([
        ("first_run", first_run),
        ("moved_and_resized", moved_and_resized),
        ("maximised_reopens_maximised", maximised_reopens_maximised),
        ("corrupt_files_are_replaced", corrupt_files_are_replaced),
        ("killed_process_keeps_file", killed_process_keeps_file),
        ("scale_two_stores_device_pixels", scale_two_stores_device_pixels),
        ("relative_config_home", relative_config_home),
        ("positions_off_monitors_not_kept", positions_off_monitors_not_kept),
        ("maximised_unmaximises_to_earlier_geometry", maximised_unmaximises_to_earlier_geometry),
    ])
