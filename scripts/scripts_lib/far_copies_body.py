"""The work of scripts/far_copies.py (its usage is that file's USAGE): several structures, or
copies of one, in one PDB file, far apart."""
import argparse
import math
import string
from pathlib import Path

from output_checks import check_outputs
from output_writer import replaced_by_name, write_output
from script_arguments import output_path, positive_int, positive_number, refuse


CHAIN_LETTERS = string.ascii_uppercase + string.ascii_lowercase + string.digits
WRITTEN = ("ATOM  ", "HETATM", "TER   ", "TER")
# The first line of every output, by which the script knows a file it may replace.
MARK = "REMARK   6 written by far_copies.py, which replaces only files that begin so"


def grid_offset(k, count, spacing):
    side = 1
    while side ** 3 < count:
        side += 1
    return (spacing * (k % side), spacing * (k // side % side), spacing * (k // side // side))


def read_lines(path):
    try:
        return path.read_text(errors="replace").splitlines()
    except IsADirectoryError:
        refuse(f"the structure {path} is a folder, not a file")
    except OSError as e:
        refuse(f"cannot read the structure {path}: {e.strerror}")


def check_output(out, structures):
    """Refuses an output that is an input, or an existing file, not empty, that does not open
    with MARK, which the script would replace. Only a file written by name is read: a pipe,
    FIFO, device or descriptor is written as it stands."""
    check_outputs([("the structure", path) for path in structures], [("the output", out, "file")])
    if not replaced_by_name(out):
        return
    try:
        with open(out, "rb") as earlier:
            first = earlier.read(len(MARK) + 2)
    except OSError as e:
        refuse(f"the output {out} exists and cannot be read ({e.strerror}) to tell whether far_copies.py wrote it: "
               "name a new file as the output (the first argument); nothing was written")
    if first and first.splitlines()[0] != MARK.encode():
        refuse(f"the output {out} exists and was not written by far_copies.py (its first line is not the "
               f"script's {MARK[:10]!r} line): if it is a structure, name a new file as the output (the first "
               "argument), else remove it first; nothing was written")


def main(usage):
    parser = argparse.ArgumentParser(description=usage, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out", type=output_path)
    parser.add_argument("structures", type=Path, nargs="+")
    parser.add_argument("--copies", type=positive_int, default=1)
    parser.add_argument("--spacing", type=positive_number, default=200.0)
    args = parser.parse_args()
    if not math.isfinite(args.spacing):
        refuse("--spacing must be a number of Angstroms")
    check_output(args.out, args.structures)

    texts = {path: read_lines(path) for path in args.structures}
    sources = [path for path in args.structures for _ in range(args.copies)]
    letters = iter(CHAIN_LETTERS)
    lines = []
    for k, path in enumerate(sources):
        dx, dy, dz = grid_offset(k, len(sources), args.spacing)
        chains = {}
        letter = None  # of the atom record before, which a TER record ends
        for number, line in enumerate(texts[path], start=1):
            record = line[:6]
            if record not in WRITTEN:
                continue
            atom = record in ("ATOM  ", "HETATM")
            line = line.ljust(80) if atom else line
            if atom:
                chain = (line[21], line[72:76] if line[21] == " " else "")
                if chain not in chains:
                    chains[chain] = next(letters, None)
                    if chains[chain] is None:
                        refuse(f"more than {len(CHAIN_LETTERS)} chains in all")
                letter = chains[chain]
            if len(line) > 21 and letter is not None:
                line = line[:21] + letter + line[22:]
            if atom:
                try:
                    x, y, z = (float(line[c:c + 8]) + d for c, d in ((30, dx), (38, dy), (46, dz)))
                except ValueError:
                    refuse(f"{path}, line {number}: the coordinates are not numbers")
                moved = f"{x:8.3f}{y:8.3f}{z:8.3f}"
                if len(moved) != 24 or not all(math.isfinite(v) for v in (x, y, z)):
                    refuse(f"{path}, line {number}: a moved coordinate does not fit its columns")
                line = line[:30] + moved + line[54:]
            lines.append(line.rstrip())
    write_output(args.out, "\n".join([MARK] + lines + ["END"]) + "\n", "the output")


if __name__ == "__main__":
    __import__("script_start").refuse_body()
