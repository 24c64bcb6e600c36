#!/usr/bin/env python3
USAGE = """Accuracy and speed of Tupex4 on a folder of crystal structures.

Usage:
  scripts/bench_tupex4.py [-j N] [--dir FOLDER] [--tupex PROGRAM] [--keep FOLDER]
                          [--json FILE] [-- TUPEX4 OPTIONS...]

Runs Tupex4 on every *.pdb of the folder (default ../shared/data/bench/dev), scores each
model against its input with ../shared/tools/score_sidechains.py and prints, per
structure and pooled: chi1 and chi1+2 within 40 degrees, side-chain RMSD, wall time,
processor time (user and system), peak memory and failures. -j runs several structures
at once (wall times then include the competition for the processors; never a pause by
Ctrl-Z, which they leave out). Options after
"--" are passed to Tupex4.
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
    __import__("script_start").run("bench_tupex4_body", USAGE)
