#!/usr/bin/env python3
USAGE = """How Tupex4's processor time grows with a static frame, with symmetry operators and with solvent.

Usage:
  scripts/bench_scaling.py frame [--pdb FILE] [--copies N ...] [--shell A ...] [--tupex PROGRAM ...]
  scripts/bench_scaling.py operators [--pdb FILE] [--count N ...] [--turned | --packed] [--tupex PROGRAM ...]
  scripts/bench_scaling.py solvent [--pdb FILE] [--waters N ...] [--tupex PROGRAM ...]

frame: builds a shell of waters around the structure (oxygens on a 3.1 A grid, farther
than 2.8 A from every atom of the structure and within --shell A of one), optionally
around each of several copies of the structure 100 A apart, and runs Tupex4 with the
shell as its static frame (-f) and without one. The shell's thickness grows the frame
alone; --copies grows the structure and its frame together.

operators: writes files of N symmetry operators that take the structure far away (so
that no image touches it and the packing itself costs the same), all distinct, and runs
Tupex4 with each (-%). With --turned the operators are turns by 2 to 6 degrees (30
angles) about axes spread evenly over the sphere, without a translation, where rotation
matrices differ little from the identity's: the time is that of reading the operators
and checking that none repeats another; the run then stops at the first copy that lies
on the structure. With --packed the operators are as close together as distinct ones
may lie, in one cluster near a turn of 3 degrees: rotation vectors on a grid 0.00075 rad
apart (rotation matrices 0.00106 apart) and, for each, translations taken back through
the rotation on a grid 0.0011 A apart (3 x 3 x 3); again the run stops after the check.

solvent: appends N waters (HOH, one oxygen each, 3.1 A apart, away from the structure,
numbered 1 to 9999 in chains W, X, Y, ...) to the structure, once written as ATOM
records, as simulation packages write solvent, and once as HETATM records, and runs
Tupex4 on each: the model is the same, and so should the cost be.

Every run's processor time (user and system, of the whole process) is printed, once
per program given with --tupex (default build/release/Tupex4), so that a baseline build
and this one can be compared side by side; a run that fails is shown as "failed" with
the end of its log, and the script then ends with status 1.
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
    __import__("script_start").run("bench_scaling_body", USAGE)
