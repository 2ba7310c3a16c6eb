#!/usr/bin/env python3
"""Builds the three button icons SYS/back.f5i, SYS/home.f5i, SYS/nhome.f5i
from the drawings back.txt, home.txt and nhome.txt beside this script, and
the application icon for the desktop from nuva.txt.

A drawing is 32 lines of 32 characters, one character per pixel, top line
first. Legend:

    0-9, A-F   opaque pixel in colour 0..15 (hexadecimal digit; a-f too)
               0 black      4 red        8 dark grey   C light red
               1 blue       5 magenta    9 light blue  D light magenta
               2 green      6 brown      A light green E yellow
               3 cyan       7 light grey B light cyan  F white
    .          transparent (byte 16): the grey strip behind shows through

An .f5i file is 1024 bytes, one per pixel, column by column: byte n is
column n / 32, row n mod 32.

The outermost ring of each drawing is the button's frame. The browser draws
its click highlight over exactly that ring and leaves it black afterwards,
so the frame is drawn black to begin with.

The application icon is written as PNG files for an icon theme folder,
DIR/NxN/apps/NAME.png, enlarged from the 32 by 32 drawing by whole factors
pixel for pixel (nearest neighbour), so that it stays as sharp as the
drawing; transparent pixels are transparent in the PNG.

Usage: gen_icons.py [OUTPUT_DIR]   (default: SYS/ of the repository)
       gen_icons.py --app-icon NAME DIR
"""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
ICONS = ("back", "home", "nhome")
SIZE = 32
TRANSPARENT = 16
APP_ICON = "nuva"
APP_ICON_SCALES = (1, 2, 4, 8)  # 32, 64, 128 and 256 pixels
# The browser's 16 standard colours, as the window shows them.
COLOURS = ((0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170),
           (170, 0, 0), (170, 0, 170), (170, 85, 0), (170, 170, 170),
           (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255),
           (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255))


def read_drawing(path):
    with open(path, encoding="ascii") as f:
        rows = f.read().splitlines()
    if len(rows) != SIZE or any(len(r) != SIZE for r in rows):
        sys.exit("gen_icons: %s must be %d lines of %d characters"
                 % (path, SIZE, SIZE))
    pixels = []
    for y, row in enumerate(rows):
        line = []
        for x, ch in enumerate(row):
            if ch == ".":
                line.append(TRANSPARENT)
            elif ch in "0123456789ABCDEFabcdef":
                line.append(int(ch, 16))
            else:
                sys.exit("gen_icons: %s line %d column %d: %r is not in the legend"
                         % (path, y + 1, x + 1, ch))
        pixels.append(line)
    return pixels


def to_f5i(pixels):
    return bytes(pixels[row][col] for col in range(SIZE) for row in range(SIZE))


def to_png(pixels, scale):
    """An 8-bit RGBA PNG, each drawing pixel a scale by scale square."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = bytearray()
    for row in pixels:
        line = bytearray(b"\0")  # filter type: none
        for colour in row:
            rgba = (0, 0, 0, 0) if colour == TRANSPARENT else COLOURS[colour] + (255,)
            line += bytes(rgba) * scale
        raw += bytes(line) * scale
    size = SIZE * scale
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def write_app_icons(name, out_dir):
    pixels = read_drawing(os.path.join(HERE, APP_ICON + ".txt"))
    for scale in APP_ICON_SCALES:
        size = "%dx%d" % (SIZE * scale, SIZE * scale)
        folder = os.path.join(out_dir, size, "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            f.write(to_png(pixels, scale))


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--app-icon":
        if len(sys.argv) != 4:
            sys.exit("usage: gen_icons.py --app-icon NAME DIR")
        write_app_icons(sys.argv[2], sys.argv[3])
        return
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "SYS")
    os.makedirs(out_dir, exist_ok=True)
    for name in ICONS:
        data = to_f5i(read_drawing(os.path.join(HERE, name + ".txt")))
        with open(os.path.join(out_dir, name + ".f5i"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
