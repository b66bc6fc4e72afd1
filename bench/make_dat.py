#!/usr/bin/env python3
"""Writes a Logiqx DAT of GAMES games shaped as No-Intro's: a name, a description and one rom with
size, CRC-32, MD5 and SHA-1 per game, plus an image file no game matches.

Usage: make_dat.py DAT GAMES IMAGE"""
import random
import sys

path, games, image = sys.argv[1], int(sys.argv[2]), sys.argv[3]
random.seed(3)
with open(path, "w") as f:
    f.write('<?xml version="1.0"?>\n<!DOCTYPE datafile PUBLIC "-//Logiqx//DTD ROM Management '
            'Datafile//EN" "http://www.logiqx.com/Dats/datafile.dtd">\n<datafile>\n'
            '\t<header>\n\t\t<name>Bench</name>\n\t</header>\n')
    for i in range(games):
        h = random.getrandbits(160)
        f.write('\t<game name="Game %06d (Europe)">\n'
                '\t\t<description>Game %06d (Europe)</description>\n'
                '\t\t<rom name="Game %06d (Europe).nds" size="%d" crc="%08x" '
                'md5="%032x" sha1="%040x"/>\n\t</game>\n'
                % (i, i, i, random.randrange(1 << 20, 1 << 29), h & 0xFFFFFFFF, h >> 32, h))
    f.write('</datafile>\n')
with open(image, "wb") as f:
    f.write(bytes(range(256)) * 4)
