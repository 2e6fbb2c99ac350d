#!/usr/bin/env python3
"""Writes assets/song.xm: a small stand-in XM song (version 0x0104) so that the show's
sound path runs until the real song is composed. Uses only the effects the real song uses:
Axy volume slide, Cxx set volume, Fxx speed/tempo, volume-column set-volume and key-offs.
usage: make_stand_in_song.py OUT.xm"""
import math
import struct
import sys

CHANNELS = 4
ROWS = 32


def sample_header(frames, loop, volume, relative_note):
    return struct.pack('<IIIBbBBbB22s', len(frames), 0, len(frames) if loop else 0, volume, 0,
                       1 if loop else 0, 128, relative_note, 0, b'stand-in')


def delta_bytes(frames):
    out, previous = bytearray(), 0
    for v in frames:
        out.append((v - previous) & 0xFF)
        previous = v
    return bytes(out)


def instrument(frames, loop, volume, relative_note, envelope, fadeout):
    points = [struct.pack('<HH', x, y) for x, y in envelope] + [b'\0\0\0\0'] * (12 - len(envelope))
    header = struct.pack('<I22sBHI', 263, b'stand-in', 0, 1, 40) + bytes(96)
    header += b''.join(points) + bytes(48)
    header += struct.pack('<BBBBBBBBBBBBBBH', len(envelope), 0, 1, 0, 0, 0, 0, 0,
                          3 if envelope else 0, 0, 0, 0, 0, 0, fadeout)
    header = header.ljust(263, b'\0')
    return header + sample_header(frames, loop, volume, relative_note) + delta_bytes(frames)


def signed(v):
    return int(round(v)) & 0xFF


def main():
    lead = [signed(90 * math.sin(2 * math.pi * i / 32) + 20 * math.sin(6 * math.pi * i / 32)) for i in range(32)]
    bass = [signed(100 if i < 16 else -100) for i in range(32)]
    noise, state = [], 12345
    for i in range(2000):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        noise.append(signed(((state >> 16) % 200 - 100) * (1 - i / 2000)))
    instruments = [
        instrument(lead, True, 48, 12, [(0, 64), (8, 40), (40, 0)], 512),
        instrument(bass, True, 40, 0, [(0, 64), (4, 48), (30, 20)], 1024),
        instrument(noise, False, 36, 24, [], 0),
    ]
    melody = [0, 3, 7, 10, 12, 10, 7, 3]
    patterns = []
    for p in range(2):
        cells = []
        for row in range(ROWS):
            row_cells = []
            # lead
            if row % 4 == 0:
                note = 49 + melody[(row // 4 + 3 * p) % 8]
                row_cells.append((note, 1, 0x50 if row % 8 == 0 else 0x40, 0, 0))
            elif row % 4 == 2:
                row_cells.append((0, 0, 0, 0xA, 0x02))
            else:
                row_cells.append((0, 0, 0, 0, 0))
            # bass
            if row % 8 == 0:
                row_cells.append((25 + (5 if p else 0), 2, 0, 0xC, 0x30))
            elif row % 8 == 6:
                row_cells.append((97, 0, 0, 0, 0))
            else:
                row_cells.append((0, 0, 0, 0, 0))
            # hats
            row_cells.append((61, 3, 0x30 if row % 2 else 0x20, 0, 0) if row % 2 == 0 or p else (0, 0, 0, 0, 0))
            # tempo on the first row
            row_cells.append((0, 0, 0, 0xF, 0x03) if row == 0 and p == 0 else (0, 0, 0, 0, 0))
            cells.extend(row_cells)
        data = b''.join(struct.pack('<BBBBB', *c) for c in cells)
        patterns.append(struct.pack('<IBHH', 9, 0, ROWS, len(data)) + data)
    orders = [0, 1, 0, 1]
    header = b'Extended Module: ' + b'qorvelint stand-in  ' + b'\x1a' + b'qorvelint tools     ' + struct.pack('<H', 0x0104)
    header += struct.pack('<IHHHHHHHH', 276, len(orders), 0, CHANNELS, len(patterns), len(instruments), 1, 3, 144)
    header += bytes(orders).ljust(256, b'\0')
    with open(sys.argv[1], 'wb') as f:
        f.write(header + b''.join(patterns) + b''.join(instruments))


if __name__ == '__main__':
    main()
