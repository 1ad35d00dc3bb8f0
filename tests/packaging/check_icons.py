#!/usr/bin/env python3
"""Checks of the committed package icons.

  check_icons.py formats ROOT              every icon is the format and size its name claims
  check_icons.py current ROOT RENDER_ICON  the committed icons are what the start page's
                                           drawing renders to today
"""

import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngfile  # noqa: E402
from checks import Failure, expect, run_checks  # noqa: E402

# What each package icon must be.
PNG_ICONS = {"icons/32x32.png": 32, "icons/128x128.png": 128, "icons/128x128@2x.png": 256, "icons/icon.png": 512}
ICO_SIZES = {16, 32, 48, 256}
# ICNS element types that hold PNG data, with the pixel size each stands for.
ICNS_TYPES = {"icp4": 16, "icp5": 32, "icp6": 64, "ic07": 128, "ic08": 256, "ic09": 512, "ic10": 1024,
              "ic11": 32, "ic12": 64, "ic13": 256, "ic14": 512}
# Largest channel difference allowed between a committed and a fresh rendering.
TOLERANCE = 2


def config_text(root):
    with open(os.path.join(root, "src", "config.h"), encoding="utf-8") as f:
        return f.read()


def package_icons(root):
    m = re.search(r"package_icons\(\) const \{\s*return \{(.*?)\};", config_text(root), re.S)
    expect(m, "src/config.h has no package_icons() list")
    return re.findall(r'"([^"]+)"', m.group(1))


def identifier(root):
    m = re.search(r'identifier\(\) const \{ return "([^"]+)"; \}', config_text(root))
    expect(m, "src/config.h has no identifier()")
    return m.group(1)


def read(path):
    with open(path, "rb") as f:
        return f.read()


# ------------------------------------------------------------ containers


def ico_entries(data):
    """[(claimed size, PNG bytes)] of a .ico holding PNG images."""
    expect(len(data) >= 6, "the .ico is shorter than its header")
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    expect(reserved == 0 and kind == 1, f"not an icon file (reserved={reserved}, type={kind})")
    expect(len(data) >= 6 + 16 * count, "the .ico directory runs past the end of the file")
    entries = []
    for i in range(count):
        w, h, colours, _, planes, bits, size, offset = struct.unpack("<BBBBHHII", data[6 + 16 * i:22 + 16 * i])
        w, h = w or 256, h or 256
        expect(w == h, f".ico entry {i} is not square: {w}x{h}")
        expect(offset + size <= len(data), f".ico entry {i} ({w}x{h}) runs past the end of the file")
        expect(bits == 32 and planes in (0, 1) and colours == 0, f".ico entry {i} should be 32-bit, {bits}")
        entries.append((w, data[offset:offset + size]))
    return entries


def icns_entries(data):
    """[(element type, PNG bytes)] of an .icns."""
    expect(data[:4] == b"icns", "not an .icns file (bad magic)")
    total = struct.unpack(">I", data[4:8])[0]
    expect(total == len(data), f"the .icns header claims {total} bytes, the file has {len(data)}")
    entries, pos = [], 8
    while pos < len(data):
        expect(pos + 8 <= len(data), "truncated .icns element header")
        kind = data[pos:pos + 4].decode("latin-1")
        length = struct.unpack(">I", data[pos + 4:pos + 8])[0]
        expect(length >= 8 and pos + length <= len(data), f".icns element {kind!r} has a bad length {length}")
        entries.append((kind, data[pos + 8:pos + length]))
        pos += length
    return entries


def check_png(label, data, size):
    try:
        width, height, depth, colour, interlaced = pngfile.header(data)
        list(pngfile.chunks(data))
    except pngfile.PngError as e:
        raise Failure(f"{label}: {e}")
    expect((width, height) == (size, size), f"{label} should be {size}x{size}, is {width}x{height}")
    expect(depth == 8 and colour == "RGBA", f"{label} should be 8-bit RGBA, is {depth}-bit {colour}")
    expect(not interlaced, f"{label} should not be interlaced")


# ------------------------------------------------------------ formats


def formats(root):
    listed = package_icons(root)
    expected = set(PNG_ICONS) | {"icons/icon.ico", "icons/icon.icns"}
    expect(set(listed) == expected, f"config.h lists {sorted(listed)}, the packages have {sorted(expected)}")
    for name in listed:
        expect(os.path.isfile(os.path.join(root, name)), f"{name} is missing")

    for name, size in PNG_ICONS.items():
        check_png(name, read(os.path.join(root, name)), size)

    entries = ico_entries(read(os.path.join(root, "icons/icon.ico")))
    sizes = [size for size, _ in entries]
    expect(sorted(sizes) == sorted(ICO_SIZES), f"icon.ico should hold {sorted(ICO_SIZES)}, holds {sizes}")
    for size, png in entries:
        check_png(f"icon.ico {size}x{size} entry", png, size)

    entries = icns_entries(read(os.path.join(root, "icons/icon.icns")))
    kinds = [kind for kind, _ in entries]
    expect(sorted(kinds) == sorted(ICNS_TYPES), f"icon.icns should hold {sorted(ICNS_TYPES)}, holds {kinds}")
    for kind, png in entries:
        check_png(f"icon.icns {kind} element", png, ICNS_TYPES[kind])

    svg_name = f"icons/{identifier(root)}.svg"
    try:
        svg = ET.parse(os.path.join(root, svg_name)).getroot()
    except (OSError, ET.ParseError) as e:
        raise Failure(f"{svg_name} is not a readable XML file: {e}")
    expect(svg.tag == "{http://www.w3.org/2000/svg}svg", f"{svg_name} root is {svg.tag}, not an SVG element")
    box = svg.get("viewBox", "").replace(",", " ").split()
    expect(len(box) == 4 and box[2] == box[3], f"{svg_name} should have a square viewBox, has {box}")


# ------------------------------------------------------------ up to date


def same_pixels(label, committed, fresh):
    if committed == fresh:
        return
    try:
        worst = pngfile.difference(pngfile.decode(committed), pngfile.decode(fresh))
    except pngfile.PngError as e:
        raise Failure(f"{label}: {e}")
    expect(worst <= TOLERANCE, f"{label} differs from the drawing's rendering by up to {worst} levels")


def current(root, render_icon):
    with tempfile.TemporaryDirectory(prefix="quinar-icons-check-") as fresh:
        subprocess.run([sys.executable, os.path.join(root, "tools", "render-icons"), "--render-icon", render_icon,
                        "--out", fresh], check=True)
        stale = "run tools/render-icons and commit icons/"
        made = sorted(os.listdir(fresh))
        for name in made:
            expect(os.path.isfile(os.path.join(root, "icons", name)), f"icons/{name} is missing: {stale}")
        for name in made:
            committed, new = read(os.path.join(root, "icons", name)), read(os.path.join(fresh, name))
            label = f"icons/{name}"
            try:
                if name.endswith(".png"):
                    same_pixels(label, committed, new)
                elif name.endswith(".ico"):
                    a, b = ico_entries(committed), ico_entries(new)
                    expect([s for s, _ in a] == [s for s, _ in b], f"{label} holds other sizes than the rendering")
                    for (size, x), (_, y) in zip(a, b):
                        same_pixels(f"{label} {size}x{size}", x, y)
                elif name.endswith(".icns"):
                    a, b = icns_entries(committed), icns_entries(new)
                    expect([k for k, _ in a] == [k for k, _ in b], f"{label} holds other elements than the rendering")
                    for (kind, x), (_, y) in zip(a, b):
                        same_pixels(f"{label} {kind}", x, y)
                else:
                    expect(committed == new, f"{label} is not the start page's drawing")
            except Failure as e:
                raise Failure(f"{e}: {stale}")


if __name__ == "__main__":
    run_checks({"formats": (formats, 1), "current": (current, 2)}, __doc__)
