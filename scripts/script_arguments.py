"""What the Python scripts check of their arguments before they build, run or write
anything, and how they refuse a call they cannot serve: one sentence naming the script and
the argument, without a traceback."""
import argparse
import os
import sys
from pathlib import Path


def refuse(text):
    """Ends the script with status 1 and a sentence on standard error."""
    sys.exit(f"{Path(sys.argv[0]).name}: {text}")


def positive_int(text):
    """An argument type: a whole number above 0."""
    if not text.strip().isdigit() or int(text) < 1:
        raise argparse.ArgumentTypeError(f"{text!r} is not a whole number above 0")
    return int(text)


def positive_ints(text):
    """An argument type: whole numbers above 0, comma-separated."""
    return [positive_int(part) for part in text.split(",")]


def processors(text):
    """An argument type: processors of this process, as 0-5 or 1,3,5."""
    chosen = set()
    for part in text.split(","):
        low, _, high = part.partition("-")
        if not low.strip().isdigit() or (high and not high.strip().isdigit()):
            raise argparse.ArgumentTypeError(f"{text!r} is no list of processors such as 0-5 or 1,3,5")
        chosen.update(range(int(low), int(high or low) + 1))
    unavailable = sorted(chosen - os.sched_getaffinity(0))
    if unavailable or not chosen:
        raise argparse.ArgumentTypeError(f"{text!r} names no processor or some not available to this process "
                                         f"(those are {sorted(os.sched_getaffinity(0))})")
    return sorted(chosen)


def require_program(path):
    """Refuses a program of the build that is missing."""
    if not Path(path).is_file():
        refuse(f"{path} is missing: build it first (cmake --build build/release)")


def require_file(path, what):
    """Refuses an input file that is missing or no regular file."""
    if not Path(path).is_file():
        refuse(f"{what} {path} is {'a folder' if Path(path).is_dir() else 'missing'}")


def require_new_output(path, inputs=()):
    """Refuses an output file that cannot be written where it is named, or that is one of the inputs."""
    path = Path(path)
    if path.is_dir():
        refuse(f"the output {path} is a folder: name a file in it")
    if not path.parent.is_dir():
        refuse(f"the folder of the output {path} does not exist")
    for given in inputs:
        if path.exists() and Path(given).exists() and os.path.samefile(path, given):
            refuse(f"the output {path} is also the input {given}: name another file; nothing was written")
