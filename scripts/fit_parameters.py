#!/usr/bin/env python3
USAGE = """Fit the values of Tupex4's parameter file by 2-fold cross-validation.

Usage:
  scripts/fit_parameters.py [--start FILE] [--out FILE] [--dir FOLDER] [--tupex PROGRAM]
                            [--cpus LIST] [--seed N] [--params SELECTORS] [--rounds N]
                            [--stop-after MINUTES] [--cache FOLDER] [--max-type-loss POINTS]

The structures of the folder (default ../shared/data/bench/dev) are split into two halves
A and B by a fixed seed, balanced by size and by the number of residues of every type.
Each structure is packed with Tupex4 and scored as scripts/bench_tupex4.py does; a
half's figure is its pooled chi1 % plus chi1+2 %.

The search is a coordinate descent over the selected values (--params; default all, the
weakest residue types first). For one value it tries a step up and a step down from the
current value. Fitted on A, the best of (current, up, down) by A's figure must raise B's
figure too, and fitted on B, the best by B's figure must raise A's: only then is the
change kept (when the two fits pick different values, the one with the larger sum over
both halves is kept), and the search goes on in the same direction while that holds. A
change that makes a structure fail, or lowers the chi1 of a residue type on the whole set
by more than --max-type-loss points below the starting file, is refused. A value that no
step moves gets a smaller step in the next round; the search ends after --rounds rounds,
after a round without a change, or when --stop-after minutes have passed (the values
found so far are kept; like the time the fit prints, they leave out a pause by Ctrl-Z).

A step never leaves the range that Tupex4 accepts for the key, which the script reads
from data/Tupex4.ini where it stands beside the key: a step that would is cut back to the
range's end, and a per-type value keeps its product with its multiplier of [Params_ALL]
within the range too.

Every accepted step is printed with both halves' chi1 and chi1+2 before and after; at the
end the script prints the per-type table of the starting and the fitted file on the whole
set and writes the fitted parameter file (--out), each changed key with a one-line
comment. Evaluations are cached (--cache, default the user's own cache folder
$XDG_CACHE_HOME/tupex4/fit_parameters or ~/.cache/tupex4/fit_parameters) under what
decides them: the parameter file's content, the Tupex4 program's and the rotamer
library's content, and each structure's content, so a rerun repeats nothing while a
rebuilt program, another library or a changed structure is run anew. A run that ended on
its own is a result, and so is one that crashed (a signal the program raised itself on a
fault of its own, as SIGSEGV or SIGABRT): a failure of those parameters on that structure,
printed with Tupex4's error line or the signal. A run ended by a signal from outside
(SIGKILL of the out-of-memory killer, SIGTERM, SIGHUP, SIGINT or SIGQUIT sent to it alone)
or at a limit of the session (SIGXCPU of ulimit -S -t, SIGXFSZ of ulimit -f, Tupex4's
"Memory ran out" under ulimit -v or on a full machine) is neither stored nor counted against the parameters and ends the script naming it, so that a rerun
(without the limit) goes on where it stopped, as it does after Ctrl-C. Two fits may share one cache,
also at once. Runs are single structures, each pinned to one processor of --cpus (default
the processors this process may use, at most six).

Selectors for --params, comma-separated: a residue type ("SER": all its values), a type
and key ("SER/cLogCoeff"), a global key ("qq_Boost"), "global" (all global keys) or
"types" (all per-type values).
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
    __import__("script_start").run("fit_parameters_body", USAGE)
