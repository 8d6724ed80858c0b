#!/usr/bin/env python3
"""pam_to_png.py IN.pam OUT.png SIZE: writes an RGBA PAM picture as a SIZE x SIZE PNG,
centred on a transparent square (desktop icon themes want square pictures of their standard
sizes). Standard library only, so the build needs nothing more than Python."""

import struct
import sys
import zlib


def read_pam(path):
    with open(path, "rb") as f:
        data = f.read()
    header_end = data.index(b"ENDHDR\n") + len(b"ENDHDR\n")
    fields = {}
    for line in data[:header_end].decode("ascii").splitlines()[1:]:
        parts = line.split()
        if len(parts) == 2:
            fields[parts[0]] = parts[1]
    width, height = int(fields["WIDTH"]), int(fields["HEIGHT"])
    depth, maxval = int(fields["DEPTH"]), int(fields["MAXVAL"])
    if depth != 4 or maxval != 255:
        raise SystemExit("%s: only 8-bit RGBA pictures are handled" % path)
    pixels = data[header_end:header_end + width * height * 4]
    if len(pixels) != width * height * 4:
        raise SystemExit("%s: the picture is cut short" % path)
    return width, height, pixels


def chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body +
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    width, height, pixels = read_pam(sys.argv[1])
    size = int(sys.argv[3])
    if width > size or height > size:
        raise SystemExit("%s is larger than %d x %d" % (sys.argv[1], size, size))
    left, top = (size - width) // 2, (size - height) // 2
    rows = []
    for y in range(size):
        row = bytearray(size * 4)
        if top <= y < top + height:
            start = (y - top) * width * 4
            row[left * 4:(left + width) * 4] = pixels[start:start + width * 4]
        rows.append(b"\0" + bytes(row))  # filter type 0 for every row
    png = (b"\x89PNG\r\n\x1a\n" +
           chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) +
           chunk(b"IEND", b""))
    with open(sys.argv[2], "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
