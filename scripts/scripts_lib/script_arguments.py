"""What the Python scripts check of their arguments before they build, run or write anything;
a call they cannot serve is refused (refuse) in one sentence naming the script and the
argument, status 2, without a traceback."""
import argparse
import os
import shutil
from pathlib import Path

from script_start import refuse  # noqa: F401  (the scripts import it from here with the checks)


def output_path(text):
    """An argument type: the path of an output file or folder, which an empty word is not."""
    if not text:
        raise argparse.ArgumentTypeError("an empty word names no file or folder")
    return Path(text)


def whole_number(text, least=0):
    """An argument type: a whole number from 0 on (from least on)."""
    if not text.strip().isdigit() or int(text) < least:
        raise argparse.ArgumentTypeError(f"{text!r} is not a whole number {'from 0 on' if least == 0 else 'above 0'}")
    return int(text)


def positive_int(text):
    """An argument type: a whole number above 0."""
    return whole_number(text, least=1)


def decimal_number(text, above_zero=False):
    """An argument type: a finite decimal number from 0 on (above 0)."""
    try:
        value = float(text)
    except ValueError:
        value = float("nan")
    if not (0.0 <= value < float("inf")) or (above_zero and value == 0.0):
        raise argparse.ArgumentTypeError(f"{text!r} is not a number {'above 0' if above_zero else 'from 0 on'}")
    return value


def positive_number(text):
    """An argument type: a finite decimal number above 0."""
    return decimal_number(text, above_zero=True)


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


def given_first(parser, args, checks):
    """Runs the checks of a call's inputs, those of the arguments the call gives before those
    left at their defaults: a call is refused for what its user wrote rather than for a
    default that does not hold here, such as the program of this checkout's build/release
    when the build was made in another folder.
    parser: the parser (or sub-parser) that holds the arguments; checks: (name of the
    argument, function that checks it) pairs, each run in its turn."""
    for _, check in sorted(checks, key=lambda entry: getattr(args, entry[0]) == parser.get_default(entry[0])):
        check()


def program_path(text):
    """An argument type: a program (--tupex, --qova). A name without a folder is looked for
    as a shell looks for it, after the current folder, where such a name has always been
    taken: on the PATH, as an installed program is run by its name; a file that is not
    executable is passed over, as a shell does. A name found in neither is kept as given,
    for require_program to refuse. An empty word names no program."""
    if not text:
        raise argparse.ArgumentTypeError("an empty word names no program")
    if os.sep in text or _executable(text):
        return Path(text)
    found = shutil.which(text)
    return Path(found) if found else Path(text)


def program_folder(program):
    """The folder of the file a program's path leads to, through every link (one on the PATH to
    an installed program, a chain of them), where the program's own files lie: Tupex4 finds
    its parameter file beside its real file (the system names it the program that runs), and
    qova's program folder is laid out beside its. A path that is no link keeps its folder as
    given."""
    return Path(os.path.realpath(program)).parent if os.path.islink(program) else Path(program).parent


def _executable(path):
    """Whether path is a file that this process may execute."""
    return Path(path).is_file() and os.access(path, os.X_OK)


def require_program(path):
    """Refuses a program that is missing: one named without a folder that is neither in the
    current folder nor on the PATH, or a path of the build where nothing was built; and a
    file that is not executable, before the run rather than at its first program."""
    if _executable(path):
        return
    if Path(path).is_file():
        refuse(f"{path} cannot be run: it is not executable")
    if os.path.islink(path):  # one that leads nowhere, or into a loop of links
        try:
            os.stat(path)
        except OSError as e:
            refuse(f"{path} is a link that leads to no program ({e.strerror}): link it to the program")
    if os.sep not in str(path):
        refuse(f"{path} is on neither the PATH nor in the current folder: build it (cmake --build build/release) "
               "and give its path, or install it")
    refuse(f"{path} is missing: build it first (cmake --build build/release)")


def require_file(path, what):
    """Refuses an input file that is missing or no regular file."""
    if not Path(path).is_file():
        refuse(f"{what} {path} is {'a folder' if Path(path).is_dir() else 'missing'}")
