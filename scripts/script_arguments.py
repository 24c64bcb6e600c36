"""What the Python scripts check of their arguments before they build, run or write
anything, and how they refuse a call they cannot serve: one sentence naming the script and
the argument, status 2, without a traceback. Every output a script takes (a file or a
folder it fills) is checked here against every file and folder the script reads."""
import argparse
import os
import sys
import tempfile
from pathlib import Path


def refuse(text):
    """Ends the script with status 2 and a sentence on standard error."""
    print(f"{Path(sys.argv[0]).name}: {text}", file=sys.stderr)
    sys.exit(2)


def positive_int(text):
    """An argument type: a whole number above 0."""
    if not text.strip().isdigit() or int(text) < 1:
        raise argparse.ArgumentTypeError(f"{text!r} is not a whole number above 0")
    return int(text)


def positive_number(text):
    """An argument type: a finite decimal number above 0."""
    try:
        value = float(text)
    except ValueError:
        value = 0.0
    if not (0.0 < value < float("inf")):
        raise argparse.ArgumentTypeError(f"{text!r} is not a number above 0")
    return value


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


def require_program(path):
    """Refuses a program of the build that is missing."""
    if not Path(path).is_file():
        refuse(f"{path} is missing: build it first (cmake --build build/release)")


def require_file(path, what):
    """Refuses an input file that is missing or no regular file."""
    if not Path(path).is_file():
        refuse(f"{what} {path} is {'a folder' if Path(path).is_dir() else 'missing'}")


def _same(a, b):
    """Whether two paths reach one file or folder: the same real path, or the same device
    and inode (a hard link, a bind mount)."""
    if os.path.realpath(a) == os.path.realpath(b):
        return True
    try:
        return os.path.samefile(a, b)
    except OSError:
        return False


def _writable_folder(path):
    """The nearest existing folder at or above path, and whether files can be made in it."""
    folder = Path(os.path.realpath(path))
    while not folder.exists():
        folder = folder.parent
    return folder, os.access(folder, os.W_OK | os.X_OK)


def _within(path, folder):
    """Whether path is folder or lies below it, both taken where their links lead."""
    return Path(os.path.realpath(path)).is_relative_to(os.path.realpath(folder))


def check_outputs(inputs, outputs, whole=()):
    """Refuses outputs that cannot be written as asked or that would write over an input or
    be taken for one.

    inputs: (what, path) pairs, every file and folder the script reads (None: not given);
    whole: (what, path) pairs, input folders the script reads whole, every level below;
    outputs: (what, path, "file") for a file written whole, (what, path, "folder", names)
    for a folder made when missing and filled with the script's files: names are those
    files relative to the folder, and a name ending in "/" a sub-folder the script empties
    and fills with its own; an output given as None is left out.
    Refused: an output of the wrong kind (a folder named as a file, a file as a folder),
    a file in a folder that does not exist (and is no folder output) or cannot be written,
    an output that is an input however spelt (links, hard links, ./ and ..), a file or
    folder in a folder read whole, a folder where one of the names the script writes is an input or a
    sub-folder it empties holds one, and two outputs that are one path. Any other content of
    a folder output is left alone, so an input elsewhere in it is safe."""
    inputs = [(what, path) for what, path in [*inputs, *whole] if path is not None]
    whole = [(what, path) for what, path in whole if path is not None]
    outputs = [(entry[0], Path(entry[1]), entry[2], entry[3] if entry[2] == "folder" else ())
               for entry in outputs if entry[1] is not None]
    made = [path for _, path, kind, _ in outputs if kind == "folder"]
    for what, path, kind, names in outputs:
        real = Path(os.path.realpath(path))  # where a link leads, also one that leads nowhere yet
        if kind == "file":
            if path.is_dir():
                refuse(f"{what} {path} is a folder: name a file in it")
            # A file in a folder output: the script makes that folder before it writes the file.
            in_made_folder = any(_same(real.parent, folder) for folder in made)
            if not in_made_folder and not real.parent.is_dir():
                refuse(f"the folder of {what} {path} does not exist")
            if not in_made_folder and ((path.exists() and not os.access(path, os.W_OK))
                                       or not os.access(real.parent, os.W_OK | os.X_OK)):
                refuse(f"{what} {path} cannot be written (Permission denied)")
        else:
            if path.exists() and not path.is_dir():
                refuse(f"{what} {path} is no folder: name a folder, or a new one")
            folder, writable = _writable_folder(path)
            if not writable:
                refuse(f"{what} {path} cannot be made or filled: the folder {folder} cannot be written "
                       "(Permission denied)")
        for read, given in inputs:
            if _same(path, given):
                refuse(f"{what} {path} is also {read} {given}: name another {kind}; nothing was written")
        for read, given in whole:
            if _within(path, given):
                refuse(f"{what} {path} lies in {read} {given}, read with every folder below it: "
                       f"name a {kind} outside it; nothing was written")
        if kind == "folder":
            for name in names:
                written = path / name
                for read, given in inputs:
                    if name.endswith("/") and _within(given, written):
                        refuse(f"{what} {path} would have {written} emptied and refilled, and {read} {given} "
                               "is there: name another folder; nothing was written")
                    if _same(written, given):
                        refuse(f"{what} {path} would have {written} written, which is {read} {given}: "
                               "name another folder; nothing was written")
    for k, (what, path, _, _) in enumerate(outputs):
        for other, other_path, _, _ in outputs[k + 1:]:
            if _same(path, other_path):
                refuse(f"{what} {path} and {other} {other_path} are one path: name two; nothing was written")


def tupex_inputs(what, program):
    """A Tupex4 program given as `what` and the files it reads beside itself, as the build
    and the installation lay them out: its parameter file and the rotamer library."""
    folder = Path(program).parent
    return [(what, program), (f"the parameter file beside {what}", folder / "Tupex4.ini"),
            (f"the rotamer library beside {what}", folder / "bbDepRotLib.bin")]


def make_folder(path, what):
    """Makes an output folder (and the folders above it) unless it exists."""
    try:
        Path(path).mkdir(parents=True, exist_ok=True)
    except OSError as e:
        refuse(f"{what} {path} cannot be made: {e.strerror}")


def write_output(path, text, what):
    """Writes an output file whole, or ends the script naming it and the system's reason
    and leaving no partial file: a regular file (also one a link leads to, which stays) or
    a new one is replaced by a complete copy written beside it, with the earlier file's
    mode and owner; a FIFO or device is written directly."""
    target = Path(os.path.realpath(path))
    try:
        if target.exists() and not target.is_file():
            target.write_text(text)
            return
        handle, temporary = tempfile.mkstemp(prefix=f".{target.name}.", dir=target.parent)
        try:
            with os.fdopen(handle, "w") as stream:
                stream.write(text)
            if target.exists():
                earlier = target.stat()
                os.chmod(temporary, earlier.st_mode & 0o7777)
                if os.geteuid() == 0:
                    os.chown(temporary, earlier.st_uid, earlier.st_gid)
            else:
                mask = os.umask(0)
                os.umask(mask)
                os.chmod(temporary, 0o666 & ~mask)
            os.replace(temporary, target)
        except BaseException:
            os.unlink(temporary)
            raise
    except OSError as e:
        refuse(f"{what} {path} cannot be written: {e.strerror}")
