#!/usr/bin/env python3
"""Several structures, or copies of one, in one PDB file, far apart.

Usage:
  scripts/far_copies.py OUT STRUCTURE [STRUCTURE...] [--copies N] [--spacing A]

Writes the ATOM, HETATM and TER records of each structure given (each one N times, default
1), copy k moved by `spacing` (default 200 A) times its place on a cubic grid (the second
copy along x, then y, then z), so that no two copies come near each other. Every copy's
chains get chain letters of their own (A-Z, a-z, 0-9 in turn, in the order the chains
first appear), so that residues never clash by name. Other records are left out: the
union is neither a crystal nor a single entry. A file made of one structure and another
of its copies shows whether the program packs each molecule as it packs it alone.
"""
import argparse
import math
import string
import sys
from pathlib import Path

CHAIN_LETTERS = string.ascii_uppercase + string.ascii_lowercase + string.digits


def grid_offset(k, count, spacing):
    side = 1
    while side ** 3 < count:
        side += 1
    return (spacing * (k % side), spacing * (k // side % side), spacing * (k // side // side))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", type=Path)
    parser.add_argument("structures", type=Path, nargs="+")
    parser.add_argument("--copies", type=int, default=1)
    parser.add_argument("--spacing", type=float, default=200.0)
    args = parser.parse_args()
    if args.copies < 1:
        sys.exit("far_copies.py: --copies must be at least 1")

    sources = [path for path in args.structures for _ in range(args.copies)]
    letters = iter(CHAIN_LETTERS)
    lines = []
    for k, path in enumerate(sources):
        dx, dy, dz = grid_offset(k, len(sources), args.spacing)
        chains = {}
        for line in path.read_text().splitlines():
            record = line[:6]
            if record not in ("ATOM  ", "HETATM", "TER   ", "TER"):
                continue
            line = line.ljust(80) if record != "TER" else line
            if len(line) > 21:
                chain = line[21]
                if chain not in chains:
                    chains[chain] = next(letters, None)
                    if chains[chain] is None:
                        sys.exit(f"far_copies.py: more than {len(CHAIN_LETTERS)} chains in all")
                line = line[:21] + chains[chain] + line[22:]
            if record in ("ATOM  ", "HETATM"):
                x, y, z = (float(line[c:c + 8]) + d for c, d in ((30, dx), (38, dy), (46, dz)))
                moved = f"{x:8.3f}{y:8.3f}{z:8.3f}"
                if len(moved) != 24 or any(math.isnan(v) for v in (x, y, z)):
                    sys.exit(f"far_copies.py: {path}: a moved coordinate does not fit its columns")
                line = line[:30] + moved + line[54:]
            lines.append(line.rstrip())
    args.out.write_text("\n".join(lines + ["END"]) + "\n")


if __name__ == "__main__":
    main()
