#!/usr/bin/env python3
USAGE = """Processor time of Tupex4 as chain breaks grow.

Usage:
  scripts/bench_chain_breaks.py [--tupex PROGRAM]... [--copies 1,2,4,8,16] [--whole]
                                [--glycines] [--keep FOLDER]

Writes "pockets" made of copies of 2ISK (../shared/data/bench/dev): each copy moved
200 A along x and numbered 300 on from the one before, every other residue of each
chain left out, so that no residue bonds to another and each one is a chain of its own
(876 residues a copy). With --whole the copies keep every residue instead; with
--glycines each residue keeps only N, CA, C and O and is named GLY, so that what is
left is the cost of many residues that touch few others (the pair energies of
side chains aside). Runs each
program given (default build/release/Tupex4) on each file and prints per file and
program the residues, the processor time (user and system) of the run and of its
"Loading_PDB_file" and "Adding_residues" phases, and the peak memory; growth compares
each row with the one of half as many copies. With --keep the models and logs stay in
FOLDER, so that two programs' models can be compared with cmp. A run that fails shows
its status in the last column, and the script then ends with status 1; a run ended from
outside (the out-of-memory killer, a user, a limit of the session) is named there too and
leaves the earlier files in FOLDER as they were.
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
    __import__("script_start").run("bench_chain_breaks_body", USAGE)
