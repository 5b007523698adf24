#!/usr/bin/python3
"""Draws Kestrelmark's icons as PNG files: the orange ball on the table's blue disc, with the
white net post below it, as the desktop window's icon has them (a 64-unit design).

  icons.py OUTDIR

writes the site's: icon-192.png and icon-512.png (the disc on a clear ground),
icon-maskable-512.png and apple-touch-icon.png (180 px; iOS shows no transparency), whose ground
is the table's blue to the edges with the design inside the middle 80 %, where a launcher's mask
never cuts.

  icons.py --desktop NAME OUTDIR

writes the desktop's, the disc on a clear ground, in the icon theme's folders: OUTDIR/hicolor/
SIZExSIZE/apps/NAME.png at 48, 64, 128 and 256 px, and OUTDIR/hicolor/scalable/apps/NAME.svg,
the same shapes as a drawing.
Edges are anti-aliased from each pixel's distance to the shape, as the app's own masks are.
"""
import math
import os
import struct
import sys
import zlib

TABLE = (0x1D, 0x5F, 0xA8)
ORANGE = (0xFF, 0x8A, 0x1F)
WHITE = (0xFF, 0xFF, 0xFF)
# The design, in units of 64: the disc, the ball (centre and radius), the post (left, right, top;
# it runs down to the disc's edge).
DISC = (32, 32, 32)
BALL = (41, 25, 15)
POST = (30, 34, 40)
DESKTOP_SIZES = (48, 64, 128, 256)


def coverage(inside):
    """Coverage of a pixel whose centre lies `inside` pixels inside an edge."""
    return min(1.0, max(0.0, inside + 0.5))


def mix(under, over, k):
    return tuple(u * (1 - k) + o * k for u, o in zip(under, over))


def draw(side, full_bleed):
    """Rows of RGBA bytes for an icon of `side` pixels."""
    inset = side * 0.1 if full_bleed else 0.0
    unit = (side - 2 * inset) / 64.0
    rows = []
    for y in range(side):
        row = bytearray()
        for x in range(side):
            # The pixel's centre in design units (0..64).
            ux = (x + 0.5 - inset) / unit
            uy = (y + 0.5 - inset) / unit
            disc = coverage((DISC[2] - math.hypot(ux - DISC[0], uy - DISC[1])) * unit)
            colour = TABLE
            ball = coverage((BALL[2] - math.hypot(ux - BALL[0], uy - BALL[1])) * unit)
            colour = mix(colour, ORANGE, ball)
            post = coverage(min(ux - POST[0], POST[1] - ux, uy - POST[2]) * unit)
            colour = mix(colour, WHITE, post)
            alpha = 1.0 if full_bleed else disc
            if full_bleed:
                # Outside the disc the post stops, as on the clear icon; the ground stays blue.
                colour = mix(TABLE, colour, disc)
            row += bytes(round(c) for c in colour) + bytes([round(alpha * 255)])
        rows.append(bytes(row))
    return rows


def write_png(path, side, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + r for r in rows)
    header = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def hex_colour(colour):
    return "#%02x%02x%02x" % colour


def svg():
    """The clear-ground icon as an SVG drawing: the post is cut at the disc's edge."""
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">\n'
        '<defs><clipPath id="disc"><circle cx="%d" cy="%d" r="%d"/></clipPath></defs>\n'
        '<circle cx="%d" cy="%d" r="%d" fill="%s"/>\n'
        '<circle cx="%d" cy="%d" r="%d" fill="%s"/>\n'
        '<rect x="%d" y="%d" width="%d" height="%d" fill="%s" clip-path="url(#disc)"/>\n'
        "</svg>\n"
        % (DISC + DISC + (hex_colour(TABLE),) + BALL + (hex_colour(ORANGE),) +
           (POST[0], POST[2], POST[1] - POST[0], 64 - POST[2], hex_colour(WHITE)))
    )


def desktop(name, out):
    for side in DESKTOP_SIZES:
        folder = os.path.join(out, "hicolor", "%dx%d" % (side, side), "apps")
        os.makedirs(folder, exist_ok=True)
        write_png(os.path.join(folder, name + ".png"), side, draw(side, False))
    folder = os.path.join(out, "hicolor", "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".svg"), "w") as f:
        f.write(svg())


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--desktop":
        desktop(sys.argv[2], sys.argv[3])
        return
    if len(sys.argv) != 2:
        sys.exit("usage: icons.py OUTDIR | icons.py --desktop NAME OUTDIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, side, full_bleed in (("icon-192.png", 192, False), ("icon-512.png", 512, False),
                                   ("icon-maskable-512.png", 512, True), ("apple-touch-icon.png", 180, True)):
        write_png(os.path.join(out, name), side, draw(side, full_bleed))


if __name__ == "__main__":
    main()
