#!/usr/bin/env python3
"""Draws the seven 16 x 15 pictures of the directory tree (hard disk, floppy
drive, CD-ROM drive, network drive, RAM drive, closed folder, open folder)
into one 112 x 15 16-colour BMP. Magenta is the transparent colour.

    tools/make_tree_bitmap.py resources/bitmaps/tree.bmp
"""
import struct
import sys

# The sixteen colours of the classic palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
# One character per pixel: '.' transparent (magenta) and a letter per colour.
COLOURS = {'.': 13, 'k': 0, 'r': 1, 'g': 2, 'o': 3, 'b': 4, 'p': 5, 't': 6, 's': 7,
           'd': 8, 'R': 9, 'G': 10, 'y': 11, 'B': 12, 'c': 14, 'w': 15}

HARD_DISK = """
................
................
................
................
..dddddddddddd..
.dwwwwwwwwwwwsk.
dwssssssssssssk.
dkkkkkkkkkkkkkk.
dsssssssssssssk.
dssssssssssGGsk.
dsssssssssssssk.
dkkkkkkkkkkkkkk.
................
................
................
"""

FLOPPY = """
................
................
................
..dddddddddddd..
.dwwwwwwwwwwwsk.
dwssssssssssssk.
dkkkkkkkkkkkkkk.
dsssssssssssssk.
dsssskkkkkksssk.
dssssssssssssGk.
dsssssssssssssk.
dkkkkkkkkkkkkkk.
................
................
................
"""

CDROM = """
................
................
.....kkkkkk.....
...kksswwsskk...
..ksswwwwwwssk..
..kswwwsswwwsk..
..kswwskkswwsk..
..kdsdskkswwsk..
..kdsdsssswwsk..
..kdddssswwwsk..
...kkdddssskk...
.....kkkkkk.....
..dddddddddddd..
.dsssssssssssGk.
.kkkkkkkkkkkkkk.
"""

NETWORK = """
................
................
..dddddddddddd..
.dwwwwwwwwwwwsk.
dwssssssssssssk.
dkkkkkkkkkkkkkk.
dssssssssssGGsk.
dkkkkkkkkkkkkkk.
.......kk.......
.......kk.......
..kkkkkkkkkkkk..
..k..........k..
.kkk........kkk.
.kkk........kkk.
................
"""

RAM_DRIVE = """
................
................
................
..kkkkkkkkkkkk..
.kGGGGGGGGGGGGk.
.kGkkGkkGkkGkGk.
.kGkkGkkGkkGkGk.
.kGGGGGGGGGGGGk.
.kGGGGGGGGGGGGk.
..kykykykykyk...
..kykykykykyk...
................
................
................
................
"""

CLOSED_FOLDER = """
................
................
..ddddd.........
.dyywyyd........
dyyyyyyydddddd..
dwwwwwwwwwwwwok.
dwyyyyyyyyyyyok.
dwyyyyyyyyyyyok.
dwyyyyyyyyyyyok.
dwyyyyyyyyyyyok.
dwyyyyyyyyyyyok.
dwyyyyyyyyyyyok.
dooooooooooooo k
.kkkkkkkkkkkkkk.
................
"""

OPEN_FOLDER = """
................
................
..ddddd.........
.dyywyyd........
dyyyyyyydddddd..
dwyyyyyyyyyyyk..
dwyyydddddddddddd
dwyydwwwwwwwwwwk
dwydwyyyyyyyyyk.
dwydwyyyyyyyyyk.
dwdwyyyyyyyyyk..
dwdwyyyyyyyyyk..
ddwyyyyyyyyyk...
dkkkkkkkkkkkk...
................
"""

PICTURES = [HARD_DISK, FLOPPY, CDROM, NETWORK, RAM_DRIVE, CLOSED_FOLDER, OPEN_FOLDER]
WIDTH, HEIGHT = 16, 15


def rows(picture):
    lines = [line for line in picture.strip('\n').split('\n')]
    assert len(lines) == HEIGHT, len(lines)
    out = []
    for line in lines:
        line = line.replace(' ', '.')[:WIDTH].ljust(WIDTH, '.')
        out.append([COLOURS[ch] for ch in line])
    return out


def main(path):
    pictures = [rows(p) for p in PICTURES]
    width = WIDTH * len(pictures)
    stride = ((width * 4 + 31) // 32) * 4
    pixels = bytearray()
    for y in reversed(range(HEIGHT)):  # bottom-up
        line = []
        for p in pictures:
            line.extend(p[y])
        packed = bytearray()
        for i in range(0, len(line), 2):
            hi = line[i]
            lo = line[i + 1] if i + 1 < len(line) else 0
            packed.append((hi << 4) | lo)
        packed.extend(b'\0' * (stride - len(packed)))
        pixels.extend(packed)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    header = struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, HEIGHT, 1, 4, 0, len(pixels), 3780, 3780, 16, 16)
    with open(path, 'wb') as f:
        f.write(header + info + palette + bytes(pixels))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'resources/bitmaps/tree.bmp')
