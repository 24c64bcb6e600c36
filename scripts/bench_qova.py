#!/usr/bin/env python3
USAGE = """Processor time of qova as its inputs grow, and whether two builds give the same models.

Usage:
  scripts/bench_qova.py [--qova PROGRAM] [--app FOLDER] [--r FOLDER] [--cases NAMES]
                        [--work FOLDER] [--compare FOLDER] [--json FILE]

Makes each case's input from development structures (../shared/data/bench/dev): the
target is the structure's sequence, and each template is the structure with every
atom moved by a small normal draw of its own (seeded, so the inputs are the same on
every run), so the templates agree within about 1 A but not exactly and the
refinement of unfixed residues has work to do. Long cases join structures end to end
(the later one moved 100 A away), which leaves chain breaks that the C-alpha repair
cannot close. Runs qova (default: this checkout's build/release) with R's draws from
the repeatable stand-in of the tests (build/release/tests/pipeline/fake_r), so a run
repeats itself byte for byte, and prints per case the residues, templates, unfixed
residues, processor time (user and system, qova and every program it started) and
wall time (a pause by Ctrl-Z left out). --compare FOLDER compares each case's model files with those kept in
FOLDER/<case>/ by an earlier run (--work of that run, default a new folder in the
temporary folder, named at the end) with cmp.

Cases: grow_N (a target of about N residues, three templates), single_N (the same
target from one template), templates_K (K templates
of one 129-residue target), unfixed_K (three templates of a 449-residue target that
differ only at K residues in every 8), breaks_B (one template of B chains joined end to
end), domains_N (a target of about N residues joined from two or more structures, one
template for each, shown as 0 templates). The loops column counts the refinement's iterations, checks the residues tried.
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
    __import__("script_start").run("bench_qova_body", USAGE)
