#!/usr/bin/env python3
"""Draws the two progress animations and writes them as RLE8 AVI clips.

usage: make_animations.py OUTPUT-DIRECTORY

  copy.avi    272 x 60, 26 frames at 10 a second: a sheet of paper flies
              from an open folder on the left to a folder on the right.
  delete.avi  304 x 60, 24 frames at 10 a second: a sheet flies out of a
              folder and vanishes on the right.

The clips are silent, with one video stream of 8-bit run-length frames: the
first frame is whole, every later one codes only what changed since the one
before. The background is the dialog grey and the top-left pixel shows it,
so a player with a transparent background replaces it with the dialog's
own colour. The output is the same on every run.
"""
import math
import os
import struct
import sys

BACKGROUND, BLACK, WHITE, GREY, YELLOW, OLIVE, NAVY, CREAM = range(8)
PALETTE = [
    (192, 192, 192),  # the dialog grey: the transparent background
    (0, 0, 0),
    (255, 255, 255),
    (128, 128, 128),
    (255, 255, 0),
    (128, 128, 0),
    (0, 0, 128),
    (255, 255, 192),
]


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[BACKGROUND] * width for _ in range(height)]  # top row first

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, x0, y0, x1, y1, fill, outline=BLACK):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                self.put(x, y, outline if edge else fill)

    def polygon(self, points, fill, outline=BLACK):
        """Fills a convex polygon, with a one-pixel outline."""
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        inside = set()
        for y in range(int(math.floor(min(ys))), int(math.ceil(max(ys))) + 1):
            for x in range(int(math.floor(min(xs))), int(math.ceil(max(xs))) + 1):
                if self.contains(points, x + 0.5, y + 0.5):
                    inside.add((x, y))
        for (x, y) in inside:
            border = any((x + dx, y + dy) not in inside for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            self.put(x, y, outline if border else fill)
        return inside

    @staticmethod
    def contains(points, px, py):
        sign = 0
        for i in range(len(points)):
            (x0, y0), (x1, y1) = points[i], points[(i + 1) % len(points)]
            cross = (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0)
            if cross != 0:
                s = 1 if cross > 0 else -1
                if sign and s != sign:
                    return False
                sign = s
        return True


def closed_folder(c, x, y):
    """A folder 48 x 34 whose top-left corner is (x, y)."""
    c.rect(x, y, x + 18, y + 6, YELLOW)  # the tab
    c.rect(x, y + 4, x + 47, y + 33, YELLOW)
    for i in range(x + 1, x + 47):
        c.put(i, y + 32, OLIVE)
    for j in range(y + 5, y + 33):
        c.put(x + 46, j, OLIVE)


def open_folder(c, x, y):
    """The same folder with its front flap fallen forward and a sheet inside."""
    c.rect(x, y, x + 18, y + 6, OLIVE)
    c.rect(x, y + 4, x + 47, y + 33, OLIVE)
    c.rect(x + 6, y + 2, x + 38, y + 26, WHITE)  # the papers waiting inside
    c.polygon([(x - 2, y + 14), (x + 44, y + 14), (x + 52, y + 33), (x + 4, y + 33)], YELLOW)


def sheet(c, cx, cy, angle, scale=1.0):
    """A sheet of paper with lines of text, centred on (cx, cy)."""
    w, h = 9 * scale, 12 * scale
    if w < 1 or h < 1:
        return
    ca, sa = math.cos(angle), math.sin(angle)

    def at(dx, dy):
        return (cx + dx * ca - dy * sa, cy + dx * sa + dy * ca)

    corners = [at(-w, -h), at(w, -h), at(w, h), at(-w, h)]
    area = c.polygon(corners, WHITE)
    if scale < 0.6:
        return
    for line in range(-2, 3):
        dy = line * 4 * scale
        for t in range(-5, 6):
            x, y = at(t * scale, dy)
            if (int(x), int(y)) in area:
                c.put(int(x), int(y), NAVY)


def copy_frames():
    width, height, count = 272, 60, 26
    frames = []
    for t in range(count):
        c = Canvas(width, height)
        closed_folder(c, 212, 20)
        p = t / (count - 1)
        # The sheet is in the air between leaving one folder and reaching the other.
        if 0.04 < p < 0.96:
            x = 36 + (236 - 36) * p
            y = 30 - 24 * math.sin(math.pi * p)
            sheet(c, x, y, -0.7 + 1.4 * p)
        open_folder(c, 12, 20)
        frames.append(c)
    return width, height, frames


def delete_frames():
    width, height, count = 304, 60, 24
    frames = []
    for t in range(count):
        c = Canvas(width, height)
        p = t / (count - 1)
        if 0.04 < p < 0.96:
            x = 40 + (290 - 40) * p
            y = 30 - 20 * math.sin(math.pi * p * 0.8)
            # It shrinks away as it nears the right edge.
            scale = 1.0 if p < 0.5 else max(0.0, 1.0 - (p - 0.5) / 0.45)
            sheet(c, x, y, 2.5 * p, scale)
        open_folder(c, 12, 20)
        frames.append(c)
    return width, height, frames


# ---- RLE8 ----

def encode_span(pixels):
    """Codes for a span of pixels: runs where colours repeat, stored bytes between."""
    out = bytearray()
    i, n = 0, len(pixels)
    while i < n:
        run = 1
        while i + run < n and run < 255 and pixels[i + run] == pixels[i]:
            run += 1
        if run >= 3 or n - i < 3:
            out += bytes((run, pixels[i]))
            i += run
            continue
        # Stored pixels until the next run of three or more.
        j = i
        while j < n and j - i < 255:
            if j + 2 < n and pixels[j] == pixels[j + 1] == pixels[j + 2]:
                break
            j += 1
        if j - i < 3:
            for k in range(i, j):
                out += bytes((1, pixels[k]))
        else:
            out += bytes((0, j - i)) + bytes(pixels[i:j])
            if (j - i) & 1:
                out.append(0)
        i = j
    return out


def delta(out, dx, dy):
    while dx > 0 or dy > 0:
        sx, sy = min(dx, 255), min(dy, 255)
        out += bytes((0, 2, sx, sy))
        dx -= sx
        dy -= sy


def encode_frame(rows, previous):
    """`rows` bottom row first. Without `previous` every pixel is coded."""
    out = bytearray()
    if previous is None:
        for y, row in enumerate(rows):
            out += encode_span(row)
            out += bytes((0, 1)) if y == len(rows) - 1 else bytes((0, 0))
        return bytes(out)
    cx, cy = 0, 0
    for y, row in enumerate(rows):
        changed = [x for x in range(len(row)) if row[x] != previous[y][x]]
        if not changed:
            continue
        # Changes a few pixels apart are coded as one span.
        spans = []
        start = last = changed[0]
        for x in changed[1:]:
            if x - last > 4:
                spans.append((start, last))
                start = x
            last = x
        spans.append((start, last))
        for x0, x1 in spans:
            if y > cy and x0 < cx:
                out += bytes((0, 0))  # to the start of the next row
                cx, cy = 0, cy + 1
            delta(out, x0 - cx, y - cy)
            out += encode_span(row[x0:x1 + 1])
            cx, cy = x1 + 1, y
    out += bytes((0, 1))
    return bytes(out)


# ---- AVI ----

def chunk(fourcc, data):
    pad = b"\0" if len(data) & 1 else b""
    return fourcc + struct.pack("<I", len(data)) + data + pad


def lst(kind, data):
    return chunk(b"LIST", kind + data)


def write_avi(path, width, height, frames, microseconds=100000):
    rows = [list(reversed(f.pixels)) for f in frames]
    coded = [encode_frame(rows[0], None)]
    for i in range(1, len(rows)):
        coded.append(encode_frame(rows[i], rows[i - 1]))
    largest = max(len(c) for c in coded)
    rate = 1000000 // microseconds
    avih = struct.pack("<14I", microseconds, largest * rate, 0, 0x10, len(coded), 0, 1, largest,
                       width, height, 0, 0, 0, 0)
    strh = b"vids" + b"mrle" + struct.pack("<IHHIIIIIIII4h", 0, 0, 0, 0, 1, rate, 0, len(coded),
                                           largest, 0xFFFFFFFF, 0, 0, 0, width, height)
    bih = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, width * height, 0, 0,
                      len(PALETTE), len(PALETTE))
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    hdrl = lst(b"hdrl", chunk(b"avih", avih) + lst(b"strl", chunk(b"strh", strh) + chunk(b"strf", bih + palette)))
    movi_body = b""
    index = b""
    for i, data in enumerate(coded):
        offset = 4 + len(movi_body)  # from the "movi" code
        movi_body += chunk(b"00dc", data)
        index += b"00dc" + struct.pack("<III", 0x10 if i == 0 else 0, offset, len(data))
    body = b"AVI " + hdrl + lst(b"movi", movi_body) + chunk(b"idx1", index)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_avi(os.path.join(out, "copy.avi"), *copy_frames())
    write_avi(os.path.join(out, "delete.avi"), *delete_frames())


if __name__ == "__main__":
    main()
