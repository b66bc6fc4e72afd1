#!/usr/bin/env python3
"""Writes COUNT DS images of SIZE bytes into FOLDER, each with a header whose used-size word says
USED. The space is allocated (posix_fallocate), not a sparse hole, so cutting the file frees real
blocks, as it does for a dumped cartridge. Existing files of those names are replaced.

Usage: make_images.py FOLDER COUNT SIZE USED
"""
import os
import struct
import sys

folder, count, size, used = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
os.makedirs(folder, exist_ok=True)
header = bytearray(0x200)
header[0:12] = b"BENCHIMAGE  "
struct.pack_into("<II", header, 0x80, used, 0x4000)
for i in range(count):
    path = os.path.join(folder, f"{i:04d}.nds")
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        os.posix_fallocate(fd, 0, size)
        os.pwrite(fd, bytes(header), 0)
    finally:
        os.close(fd)
