#!/usr/bin/env python3
"""The running window as the desktop sees it, and the .deb's program run.

  window_identity  WM_CLASS is the identifier (what the desktop entry's
                   StartupWMClass names) and _NET_WM_ICON is the 32x32
                   rendering of the start page's drawing
  deb_runs         the program unpacked from the .deb opens its window and
                   reaches the site

  test_desktop_window.py --binary B --sitio URL --root SRC [--deb-dir D] [scenario...]
"""

import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))
import pngfile  # noqa: E402
from check_packaging import Identity, read_desktop  # noqa: E402
from world import World, enter_namespaces, expect, list_or_parse, run_scenarios  # noqa: E402

READY_TITLE = "Quinar Sitio · listo"
TOLERANCE = 2
# Pixels of the 32x32 icon: (x, y) -> (r, g, b, a).
ICON_PIXELS = [
    ((0, 0), (0, 0, 0, 0)),  # rounded corners are transparent
    ((31, 0), (0, 0, 0, 0)),
    ((0, 31), (0, 0, 0, 0)),
    ((31, 31), (0, 0, 0, 0)),
    ((16, 2), (0x0D, 0x11, 0x17, 255)),  # background
    ((9, 16), (0x26, 0xA6, 0x9A, 255)),  # green candle body
    ((22, 16), (0xEF, 0x53, 0x50, 255)),  # red candle body
]


def close_cleanly(app):
    code = app.close()
    expect(code == 0, f"closing the window should exit 0, got {code}\n{app.stderr()}")


def wm_class(world, window):
    """(instance, class) of an X window."""
    out = world.x("xprop", "-id", window, "-notype", "WM_CLASS").stdout
    expect(" = " in out, f"the window has no WM_CLASS: {out!r}")
    return tuple(part.strip().strip('"') for part in out.split(" = ", 1)[1].split(","))


def net_wm_icon(world, window):
    """The first image of _NET_WM_ICON as (width, height, [(r, g, b, a)])."""
    out = world.x("xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON").stdout
    expect(" = " in out, f"the window has no _NET_WM_ICON: {out[:200]!r}")
    values = [int(v) for v in out.split(" = ", 1)[1].replace("\n", " ").split(",")]
    expect(len(values) >= 2, f"_NET_WM_ICON is too short: {values}")
    width, height = values[0], values[1]
    argb = values[2:2 + width * height]
    expect(len(argb) == width * height, f"_NET_WM_ICON claims {width}x{height} but holds {len(argb)} pixels")
    return width, height, [((v >> 16) & 255, (v >> 8) & 255, v & 255, v >> 24) for v in argb]


def near(a, b):
    if a[3] == 0 and b[3] == 0:
        return True
    return max(abs(x - y) for x, y in zip(a, b)) <= TOLERANCE


def window_identity(world, opts):
    ident = Identity(opts.root)
    entry = read_desktop(os.path.join(opts.root, "packaging", f"{ident.id}.desktop"))
    app = world.launch()
    window = app.find_window()

    got = wm_class(world, window)
    expect(got == (ident.id, ident.id), f"WM_CLASS should be {ident.id!r} twice (instance, class), is {got}")
    expect(entry["StartupWMClass"] == got[1], f"StartupWMClass={entry['StartupWMClass']} does not name the window")

    width, height, pixels = net_wm_icon(world, window)
    expect((width, height) == (32, 32), f"the window icon should be 32x32, is {width}x{height}")
    for (x, y), colour in ICON_PIXELS:
        expect(near(pixels[y * 32 + x], colour), f"window icon pixel ({x},{y}) is {pixels[y * 32 + x]}, "
                                                 f"should be {colour}")
    with open(os.path.join(opts.root, "icons", "32x32.png"), "rb") as f:
        committed = pngfile.decode(f.read())
    for y in range(32):
        for x in range(32):
            want = pngfile.pixel(committed, x, y)
            expect(near(pixels[y * 32 + x], want), f"window icon pixel ({x},{y}) is {pixels[y * 32 + x]}, "
                                                   f"icons/32x32.png has {want}")
    close_cleanly(app)


def deb_runs(world, opts):
    world.site.start()
    app = world.launch()
    app.find_window()
    app.wait_title(READY_TITLE)
    ident = Identity(opts.root)
    got = wm_class(world, app.window)
    expect(got == (ident.id, ident.id), f"the packaged program's WM_CLASS is {got}")
    close_cleanly(app)


def unpack_deb(opts, into):
    ident = Identity(opts.root)
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
    deb = os.path.join(opts.deb_dir, f"{ident.package}_{opts.version}_{arch}.deb")
    expect(os.path.isfile(deb), f"no package {deb}: the packaging.deb_build test makes it")
    r = subprocess.run(["dpkg-deb", "-x", deb, into], capture_output=True, text=True, timeout=120)
    expect(r.returncode == 0, f"dpkg-deb -x {deb} failed:\n{r.stderr}")
    binary = os.path.join(into, "usr", "bin", ident.package)
    expect(os.access(binary, os.X_OK), f"the package has no usr/bin/{ident.package}")
    return binary


SCENARIOS = [("window_identity", window_identity), ("deb_runs", deb_runs)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary")
    parser.add_argument("--sitio")
    parser.add_argument("--root", help="the source tree")
    parser.add_argument("--deb-dir", help="where the .deb is (for deb_runs)")
    parser.add_argument("--version", help="the package version (for deb_runs)")
    parser.add_argument("only", nargs="*")
    opts = list_or_parse(parser, [name for name, _ in SCENARIOS])
    enter_namespaces()

    def run_one(test):
        with tempfile.TemporaryDirectory(prefix="quinar-unpacked-") as unpacked:
            binary = opts.binary
            if test is deb_runs:
                expect(opts.deb_dir and opts.version, "deb_runs needs --deb-dir and --version")
                binary = unpack_deb(opts, unpacked)
            with World(binary, opts.sitio) as world:
                test(world, opts)

    run_scenarios([(n, t) for n, t in SCENARIOS if not opts.only or n in opts.only], run_one)

if __name__ == "__main__":
    main()
