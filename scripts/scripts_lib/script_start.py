"""How each Python script the user runs starts: it checks the Python that runs it, then imports
the script's body from a module of its own and runs it. This module, like the scripts' entry
files, uses nothing that any Python 3 cannot compile or import (no f-strings, no pathlib, no
argparse), so that an older Python reaches the check and is refused in a sentence rather
than with a SyntaxError at a line of the body.
Each entry file, run as a program, first sets SIGINT to its default where it finds Python's
own handler there, which would raise KeyboardInterrupt with a traceback through the imports
that follow: from its first line Ctrl-C ends the script as it ends any program, by SIGINT,
until run_script's handling takes it over. One started with SIGINT ignored (a background
job) keeps it ignored. It reaches the signals through Python's own module, loaded at its
start (3.5 on), so that nothing is imported for it."""
import os
import sys


def refuse(text):
    """Ends the script with status 2 and a sentence on standard error."""
    print(os.path.basename(sys.argv[0]) + ": " + text, file=sys.stderr)
    sys.exit(2)


def require_python():
    """Refuses a Python older than 3.9, which lacks what the scripts use
    (os.waitstatus_to_exitcode, PurePath.is_relative_to, Executor.shutdown's cancel_futures)."""
    if sys.version_info < (3, 9):
        refuse("needs Python 3.9 or newer; this is Python " + ".".join(map(str, sys.version_info[:3])))


def refuse_body(entry_folder=os.pardir):
    """Refuses a script's body run by itself (python3 NAME_body.py), which would only define
    the script and end without a word, naming the script to run as the user would reach it
    from where they are: NAME.py in entry_folder, relative to the body's folder (the bodies in
    scripts/scripts_lib/ belong to the entries in scripts/)."""
    folder, name = os.path.split(sys.argv[0])
    entry = os.path.normpath(os.path.join(folder, entry_folder, name.replace("_body", "")))
    refuse("this is the body of " + entry + ": run that script")


def run(body, usage):
    """Runs a script: checks the Python, imports the module body (whose main takes the
    script's usage text, the entry file's USAGE) and ends with its status."""
    require_python()
    main = __import__(body).main
    from script_run import run_script
    sys.exit(run_script(lambda: main(usage), exits=True))
