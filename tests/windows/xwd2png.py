#!/usr/bin/env python3
"""Turns X window dumps (xwd, 24 or 32 bits a pixel, TrueColor) into one PNG, without an image
library: the Windows program's screenshots under Wine.

  xwd2png.py OUT.png ROOT.xwd [WINDOW.xwd X Y]...

Each window's own dump is laid over the root's at its place, in the order given (bottom first).
Under Xvfb, Wine's dialog boxes (the message boxes and the About box) are missing from a dump of
the root, black where they stand, while a dump of their own window holds what they show."""
import struct
import sys
import zlib


def read_xwd(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    ncolors = fields[19]
    pixels = data[header_size + ncolors * 12:]
    step = bits_per_pixel // 8

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    order = "little" if byte_order == 0 else "big"
    rows = []
    # The usual layout, 32 bits of BGRX, taken a colour at a time.
    usual = (step == 4 and byte_order == 0 and
             (red_mask, green_mask, blue_mask) == (0xFF0000, 0xFF00, 0xFF))
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + width * step]
        out = bytearray(width * 3) if usual else bytearray()
        if usual:
            out[0::3], out[1::3], out[2::3] = line[2::4], line[1::4], line[0::4]
            rows.append(out)
            continue
        for x in range(width):
            value = int.from_bytes(line[x * step:(x + 1) * step], order)
            out += bytes(((value & red_mask) >> rs, (value & green_mask) >> gs,
                          (value & blue_mask) >> bs))
        rows.append(out)
    return width, height, rows


def main():
    out_path, root_path = sys.argv[1], sys.argv[2]
    width, height, rows = read_xwd(root_path)
    rest = sys.argv[3:]
    for i in range(0, len(rest) - 2, 3):
        w, h, window_rows = read_xwd(rest[i])
        left, top = int(rest[i + 1]), int(rest[i + 2])
        for y in range(h):
            if not 0 <= top + y < height:
                continue
            x0, x1 = max(left, 0), min(left + w, width)
            if x0 < x1:
                rows[top + y][x0 * 3:x1 * 3] = window_rows[y][(x0 - left) * 3:(x1 - left) * 3]

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + bytes(row) for row in rows)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
    open(out_path, "wb").write(png)


if __name__ == "__main__":
    main()
