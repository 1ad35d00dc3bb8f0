"""A small PNG reader for the packaging checks (standard library only).

It reads what the icon files need: the header, and the pixels of 8-bit,
non-interlaced RGB or RGBA images, returned as RGBA rows.
"""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
COLOUR_TYPES = {0: "grey", 2: "RGB", 3: "palette", 4: "grey+alpha", 6: "RGBA"}


class PngError(Exception):
    pass


def chunks(data):
    if not data.startswith(SIGNATURE):
        raise PngError("not a PNG (bad signature)")
    pos = len(SIGNATURE)
    while pos < len(data):
        if pos + 8 > len(data):
            raise PngError("truncated chunk header")
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = data[pos + 8 + length:pos + 12 + length]
        if len(body) != length or len(crc) != 4:
            raise PngError(f"truncated {kind!r} chunk")
        if struct.unpack(">I", crc)[0] != zlib.crc32(kind + body):
            raise PngError(f"bad CRC in {kind!r} chunk")
        yield kind, body
        pos += 12 + length
        if kind == b"IEND":
            return
    raise PngError("no IEND chunk")


def header(data):
    """(width, height, bit depth, colour type name, interlaced)."""
    kind, body = next(chunks(data))
    if kind != b"IHDR" or len(body) != 13:
        raise PngError("the first chunk is not IHDR")
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
    return width, height, depth, COLOUR_TYPES.get(colour, f"type {colour}"), interlace != 0


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode(data):
    """(width, height, rows): rows of bytes, 4 per pixel, RGBA."""
    width, height, depth, colour, interlaced = header(data)
    if depth != 8 or colour not in ("RGB", "RGBA") or interlaced:
        raise PngError(f"unsupported PNG: depth {depth}, {colour}, interlaced={interlaced}")
    bpp = 4 if colour == "RGBA" else 3
    raw = zlib.decompress(b"".join(body for kind, body in chunks(data) if kind == b"IDAT"))
    stride = width * bpp
    if len(raw) != height * (stride + 1):
        raise PngError("image data has the wrong length")
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                upper_left = previous[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + _paeth(left, previous[i], upper_left)) & 0xFF
        elif kind != 0:
            raise PngError(f"unknown filter {kind} in row {y}")
        previous = line
        if bpp == 3:
            line = bytearray(b"".join(bytes(line[i:i + 3]) + b"\xff" for i in range(0, stride, 3)))
        rows.append(bytes(line))
    return width, height, rows


def pixel(image, x, y):
    """(r, g, b, a) of one pixel of a decoded image."""
    return tuple(image[2][y][4 * x:4 * x + 4])


def difference(a, b):
    """Largest channel difference between two decoded images of one size;
    the colour of fully transparent pixels does not count."""
    if a[:2] != b[:2]:
        raise PngError(f"sizes differ: {a[0]}x{a[1]} and {b[0]}x{b[1]}")
    worst = 0
    for row_a, row_b in zip(a[2], b[2]):
        if row_a == row_b:
            continue
        for i in range(0, len(row_a), 4):
            pa, pb = row_a[i:i + 4], row_b[i:i + 4]
            if pa[3] == 0 and pb[3] == 0:
                continue
            worst = max(worst, *(abs(pa[k] - pb[k]) for k in range(4)))
    return worst
