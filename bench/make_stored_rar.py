#!/usr/bin/env python3
"""Writes a RAR 4 archive whose entries are stored (not compressed); no RAR writer exists on Debian
main. Usage: make_stored_rar.py ARCHIVE FILE... (each file stored under its own name)."""
import os
import struct
import sys
import zlib


def block(body):
    # The header CRC is the low half of the CRC-32 of the header from its type byte on.
    return struct.pack("<H", zlib.crc32(body) & 0xFFFF) + body


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as out:
        out.write(b"Rar!\x1a\x07\x00")
        out.write(block(struct.pack("<BHHHI", 0x73, 0, 13, 0, 0)))
        for path in sys.argv[2:]:
            name = os.path.basename(path).encode()
            size = os.path.getsize(path)
            crc = 0
            with open(path, "rb") as f:
                while chunk := f.read(1 << 20):
                    crc = zlib.crc32(chunk, crc)
            header = struct.pack("<BHHIIBIIBBHI", 0x74, 0x8000, 32 + len(name), size, size, 3,
                                 crc, 0x58A16000, 20, 0x30, len(name), 0o100644) + name
            out.write(block(header))
            with open(path, "rb") as f:
                while chunk := f.read(1 << 20):
                    out.write(chunk)
        out.write(block(struct.pack("<BHH", 0x7B, 0x4000, 7)))


if __name__ == "__main__":
    main()
