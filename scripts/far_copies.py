#!/usr/bin/env python3
USAGE = """Several structures, or copies of one, in one PDB file, far apart.

Usage:
  scripts/far_copies.py OUT STRUCTURE [STRUCTURE...] [--copies N] [--spacing A]

Writes the ATOM, HETATM and TER records of each structure given (each one N times, default
1), copy k moved by `spacing` (default 200 A) times its place on a cubic grid (the second
copy along x, then y, then z), so that no two copies come near each other. Every copy's
chains get chain letters of their own (A-Z, a-z, 0-9 in turn, in the order the chains
first appear; a blank chain column is told apart by the segment id, columns 73-76, as
Tupex4 reads it, and each segment gets a letter), so that residues never clash by name.
Other records are left out: the union is neither a crystal nor a single entry. A file made
of one structure and another of its copies shows whether the program packs each molecule
as it packs it alone.

The file opens with a line of the script's own, "REMARK   6 written by far_copies.py, ...",
which PDB readers pass over. OUT is refused, and nothing written, when it is one of the
structures, or an existing file that is not empty and does not open with that line (a
structure named first by mistake, or an output of a version that wrote no such line):
only an earlier output of this script is replaced. A pipe, FIFO, device or descriptor
(/dev/fd/1) is written as it stands.
"""
__doc__ = USAGE  # what pydoc shows, also under python3 -OO, which drops docstrings

if __name__ == "__main__":  # run as a program, not imported (by pydoc)
    import sys
    # Ctrl-C from here ends the script by SIGINT, without a traceback (scripts_lib/script_start.py says why).
    _signal = sys.modules.get("_signal")
    if _signal is not None and _signal.getsignal(_signal.SIGINT) is _signal.default_int_handler:
        _signal.signal(_signal.SIGINT, _signal.SIG_DFL)
    import os

    sys.dont_write_bytecode = True  # no compiled copy of the helpers in the source tree
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "scripts_lib"))
    __import__("script_start").run("far_copies_body", USAGE)
