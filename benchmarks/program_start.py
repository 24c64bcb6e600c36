#!/usr/bin/env python3
USAGE = """What the scripts' start of a program costs, against a plain start and against older scripts.

Usage:
  benchmarks/program_start.py [--starts N] [--older FOLDER] [--rounds N] [-j N ...]
                              [--dir FOLDER] [--tupex PROGRAM]

Starts /bin/true N times (default 200) by the scripts' run_program and as many times by
subprocess.run with start_new_session=True, one after the other in turn, and prints the
median of each and their ratio, once through the launcher the build makes
(build/release/program_launcher) and once through the fallback that sets the program up
in Python.

With --older, a checkout of older scripts (such as `git worktree add ../older 0970c2b`,
which finds ../shared as this checkout does), runs the scripts of the older checkout and of
this one in turn, --rounds times each (default 3), and prints the medians and their ratios
(this checkout's over the older one's): of scripts/bench_tupex4.py with each -j given
(default 1 and 8), both on the same --tupex (default this checkout's build/release/Tupex4)
and --dir (default ../shared/data/bench/dev), the whole run (wall time of the script) and
the script's own "median time, 100-500 residues: wall" figure; and of ten short calls in a
row, of scripts/bench_tupex4.py --help and of scripts/far_copies.py OUT STRUCTURE --copies 2
on the smallest structure of --dir. The scripts' files (the
benchmark's models and logs, the copies) go into a temporary folder of this script's own,
removed at its end, also when a signal stops it.
"""
__doc__ = USAGE  # what pydoc shows, also under python3 -OO, which drops docstrings

if __name__ == "__main__":  # run as a program, not imported (by pydoc)
    import sys
    # Ctrl-C from here ends the benchmark by SIGINT, without a traceback (scripts/scripts_lib/
    # script_start.py says why).
    _signal = sys.modules.get("_signal")
    if _signal is not None and _signal.getsignal(_signal.SIGINT) is _signal.default_int_handler:
        _signal.signal(_signal.SIGINT, _signal.SIG_DFL)
    import os

    sys.dont_write_bytecode = True  # no compiled copy of the scripts in the source tree
    here = os.path.dirname(os.path.realpath(__file__))
    sys.path[0:0] = [here, os.path.join(os.path.dirname(here), "scripts", "scripts_lib")]
    __import__("script_start").run("program_start_body", USAGE)
