"""Screenshots: written as PNG without a library, the page found on them by
the site's magenta box, two compared pixel by pixel, and whether the WebGL
probe's canvas shows."""

import struct
import zlib

from harness import chart_site

DIFFERENT = 32  # a pixel differs when a channel differs by more than this


def write_png(path, width, height, rgb):
    """An RGB picture as PNG, without a library."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    stride = width * 3
    raw = b"".join(b"\0" + rgb[y * stride:(y + 1) * stride] for y in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def page_origin(shot):
    """Where the page starts in a screenshot: the top left of the site's
    magenta box (200x80 at the page's top left)."""
    width, height, rgb = shot
    run = b"\xff\x00\xff" * 150
    for y in range(min(height, 200)):
        at = rgb.find(run, y * width * 3, (y + 1) * width * 3)
        if at >= 0 and (at - y * width * 3) % 3 == 0:
            return (at - y * width * 3) // 3, y
    return None


def webgl_shown(shot):
    """Whether the WebGL probe's canvas shows on the screenshot: the middle of
    its square in its colour."""
    origin = page_origin(shot)
    if origin is None:
        return False
    width, _, rgb = shot
    x, y = origin[0] + chart_site.WEBGL_AT[0] + 32, origin[1] + chart_site.WEBGL_AT[1] + 32
    pixel = rgb[(y * width + x) * 3:(y * width + x) * 3 + 3]
    return len(pixel) == 3 and all(abs(a - b) <= 8 for a, b in zip(pixel, chart_site.WEBGL_COLOUR))


def difference(shot, reference):
    """% of the compared pixels that differ, the compared size, and the
    offset of the page in `shot`; both pictures aligned on the page's top
    left, over the area they share."""
    a0, b0 = page_origin(shot), page_origin(reference)
    if a0 is None or b0 is None:
        return {"differing": None, "why": "the site's box is not on the screenshot"}
    (aw, ah, a), (bw, bh, b) = shot, reference
    w, h = min(aw - a0[0], bw - b0[0]), min(ah - a0[1], bh - b0[1])
    differing = 0
    for y in range(h):
        ra = a[((a0[1] + y) * aw + a0[0]) * 3:((a0[1] + y) * aw + a0[0] + w) * 3]
        rb = b[((b0[1] + y) * bw + b0[0]) * 3:((b0[1] + y) * bw + b0[0] + w) * 3]
        if ra == rb:
            continue
        for i in range(0, len(ra), 3):
            if (abs(ra[i] - rb[i]) > DIFFERENT or abs(ra[i + 1] - rb[i + 1]) > DIFFERENT
                    or abs(ra[i + 2] - rb[i + 2]) > DIFFERENT):
                differing += 1
    return {"differing": differing / (w * h) * 100, "size": [w, h], "offset": list(a0)}

