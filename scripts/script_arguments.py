"""What the Python scripts check of their arguments before they build, run or write
anything, and how they refuse a call they cannot serve: one sentence naming the script and
the argument, status 2, without a traceback. Every output a script takes (a file or a
folder it fills) is checked here against every file and folder the script reads."""
import argparse
import fcntl
import os
import re
import signal
import stat
import sys
import tempfile
import threading
from pathlib import Path


class _PrintedLines:
    """Standard output that outlives its reader: once a line cannot be written (a reader that
    went away, a full disk), what the script prints after it is dropped and the run goes on,
    so that it still writes its outputs; `run_script` then ends it with status 2, saying so."""

    def __init__(self, stream):
        self.stream, self.lost = stream, None

    def write(self, text):
        if self.lost is None:
            try:
                return self.stream.write(text)
            except OSError as e:
                self.lost = e
        return len(text)

    def flush(self):
        if self.lost is None:
            try:
                self.stream.flush()
            except OSError as e:
                self.lost = e

    def __getattr__(self, name):
        return getattr(self.stream, name)


def run_script(main):
    """Runs a script's main function and returns its status: 2 when standard output could
    not take what it printed (its other outputs are written all the same), said on standard
    error."""
    if sys.stdout is not None and not isinstance(sys.stdout, _PrintedLines):
        sys.stdout = _PrintedLines(sys.stdout)
    status = main()
    sys.stdout.flush()
    lost = getattr(sys.stdout, "lost", None)
    if lost is not None:
        print(f"{Path(sys.argv[0]).name}: standard output cannot be written: {lost.strerror or lost}; what the "
              "script printed after that was lost, its other outputs were written", file=sys.stderr)
        return status or 2
    return status


def refuse(text):
    """Ends the script with status 2 and a sentence on standard error."""
    print(f"{Path(sys.argv[0]).name}: {text}", file=sys.stderr)
    sys.exit(2)


def output_path(text):
    """An argument type: the path of an output file or folder, which an empty word is not."""
    if not text:
        raise argparse.ArgumentTypeError("an empty word names no file or folder")
    return Path(text)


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


class _Place:
    """A path resolved once: where its links lead (also a link that leads nowhere yet) and the
    file or folder it reaches, as device and inode, if it reaches one."""

    def __init__(self, path):
        self.real = os.path.realpath(path)
        try:
            status = os.stat(path)
            self.identity = (status.st_dev, status.st_ino)
        except OSError:
            self.identity = None


class _Places:
    """Paths looked up by place: one is found when it has the same real path as a path added
    or reaches the same file or folder (a hard link, a bind mount). Each lookup costs the
    same however many paths were added."""

    def __init__(self):
        self.by_real, self.by_identity = {}, {}

    def add(self, place, value):
        self.by_real.setdefault(place.real, value)
        if place.identity is not None:
            self.by_identity.setdefault(place.identity, value)

    def find(self, place):
        found = self.by_real.get(place.real)
        if found is None and place.identity is not None:
            found = self.by_identity.get(place.identity)
        return found


def _writable_folder(path):
    """The nearest existing folder at or above path, and whether files can be made in it."""
    folder = Path(os.path.realpath(path))
    while not folder.exists():
        folder = folder.parent
    return folder, os.access(folder, os.W_OK | os.X_OK)


def _and_above(real):
    """A real path and every folder above it."""
    return [real, *map(str, Path(real).parents)]


def _file_kind(path):
    """How an output file is written, judged by what its name reaches now (links followed,
    /dev/stdout and /dev/fd/N as well): "new"; "direct" for a pipe, FIFO, terminal or other
    device, which is opened and written as it stands, never read nor replaced; "descriptor"
    for a regular file this process has open for writing (`--json /dev/stdout > file`), which
    is written through that descriptor after what the script printed; "replace" for
    a regular file replaced by a complete copy written beside it; "in place" for a regular
    file a copy would change in more than its text, which is rewritten where it is: one with
    other names (hard links) or none, one whose owner and group a copy of this user's could
    not take, one in a folder where no copy can be made; "folder" for a folder."""
    try:
        status = os.stat(path)
    except OSError:  # missing, or not reached (a folder that cannot be searched): judged by its folder
        return "new"
    if stat.S_ISDIR(status.st_mode):
        return "folder"
    if not stat.S_ISREG(status.st_mode):
        return "direct"
    if _descriptor_of(path) is not None:
        return "descriptor"
    keeps_owner = os.geteuid() == 0 or (status.st_uid == os.geteuid()
                                         and status.st_gid in {os.getegid(), *os.getgroups()})
    if status.st_nlink != 1 or not keeps_owner or not os.access(os.path.dirname(os.path.realpath(path)),
                                                                  os.W_OK | os.X_OK):
        return "in place"
    return "replace"


# Where /dev/fd/N, /dev/stdout and /proc/self/fd/N lead: a process's folder of descriptors.
_DESCRIPTORS = re.compile(r"/proc/[^/]+/(task/[^/]+/)?fd")


def _cannot_open_for_writing(path):
    """Why an existing regular file cannot be written, as the system says (an immutable or
    append-only file, a read-only mount, a mode that forbids it), or None. The file is opened
    without truncating it and closed again, its text untouched."""
    try:
        os.close(os.open(path, os.O_WRONLY | os.O_NONBLOCK))
    except OSError as e:
        return e.strerror
    return None


def _descriptor_of(path):
    """A descriptor of this process open for writing on the pipe, device or file path
    reaches, or None. Through it the text follows what the script printed there, and a pipe
    that another user's shell made, which this user may not open by name, is written."""
    try:
        status = os.stat(path)
        descriptors = [int(name) for name in os.listdir("/proc/self/fd")]
    except OSError:
        return None
    for descriptor in descriptors:
        try:
            open_as = os.fstat(descriptor), fcntl.fcntl(descriptor, fcntl.F_GETFL) & os.O_ACCMODE
        except OSError:
            continue  # the descriptor of the listing, closed by now
        if (open_as[0].st_dev, open_as[0].st_ino) == (status.st_dev, status.st_ino) and open_as[1] != os.O_RDONLY:
            return descriptor
    return None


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
    a file, pipe or device that cannot be written, an output that is an input however spelt
    (links, hard links, ./ and ..), a file or folder in a folder read whole, a folder where
    one of the names the script writes is an input or a sub-folder it empties holds one, a
    file output that is one of the files a folder output is filled with or lies in a
    sub-folder it empties, and two outputs that are one path. A pipe, FIFO, terminal or device
    is let through however it is named (/dev/stdout, /dev/fd/N, a link to one). Any other
    content of a folder output is left alone, so an input elsewhere in it is safe.
    Each path is resolved once, so the cost grows with the number of paths, not with the
    product of inputs and names written."""
    inputs = [(what, path) for what, path in [*inputs, *whole] if path is not None]
    whole = [(what, path) for what, path in whole if path is not None]
    outputs = [(entry[0], Path(entry[1]), entry[2], entry[3] if entry[2] == "folder" else ())
               for entry in outputs if entry[1] is not None]
    read, read_below = _Places(), {}
    for what, given in inputs:
        place = _Place(given)
        read.add(place, (what, given))
        for folder in _and_above(place.real):
            read_below.setdefault(folder, (what, given))
    whole_reals = [(what, given, os.path.realpath(given)) for what, given in whole]
    places = [_Place(path) for _, path, _, _ in outputs]
    made = _Places()
    for (_, path, kind, _), place in zip(outputs, places):
        if kind == "folder":
            made.add(place, path)
    # The files and emptied sub-folders the folder outputs are filled with.
    filled, emptied = _Places(), {}
    # Folder outputs first: a file output is then refused for lying among their files before
    # anything is said of its own folder, which the script would make.
    for (what, path, kind, names), place in sorted(zip(outputs, places), key=lambda entry: entry[0][2] == "file"):
        if kind == "file":
            fills = filled.find(place)
            if fills is not None:
                refuse(f"{what} {path} is also {fills[2]}, which {fills[0]} {fills[1]} is filled with: "
                       "name another file; nothing was written")
            empties = next((emptied[folder] for folder in _and_above(place.real) if folder in emptied), None)
            if empties is not None:
                refuse(f"{what} {path} lies in {empties[2]}, which {empties[0]} {empties[1]} empties and refills: "
                       "name another file; nothing was written")
            file_kind = _file_kind(path)
            if file_kind == "folder":
                refuse(f"{what} {path} is a folder: name a file in it")
            # A file in a folder output: the script makes that folder before it writes the file.
            in_made_folder = made.find(_Place(os.path.dirname(place.real))) is not None
            if file_kind == "new" and not in_made_folder:
                if _DESCRIPTORS.fullmatch(os.path.dirname(place.real)):
                    refuse(f"{what} {path} names descriptor {os.path.basename(place.real)}, which is not open: "
                           "open it for writing, or name a file")
                if not os.path.isdir(os.path.dirname(place.real)):
                    refuse(f"the folder of {what} {path} does not exist")
                if not os.access(os.path.dirname(place.real), os.W_OK | os.X_OK):
                    refuse(f"{what} {path} cannot be written (Permission denied)")
            if file_kind in ("replace", "in place"):
                reason = _cannot_open_for_writing(path)
                if reason:
                    refuse(f"{what} {path} cannot be written ({reason})")
            if file_kind == "direct" and not os.access(path, os.W_OK) and _descriptor_of(path) is None:
                refuse(f"{what} {path} cannot be written (Permission denied)")
        else:
            if path.exists() and not path.is_dir():
                refuse(f"{what} {path} is no folder: name a folder, or a new one")
            folder, writable = _writable_folder(path)
            if not writable:
                refuse(f"{what} {path} cannot be made or filled: the folder {folder} cannot be written "
                       "(Permission denied)")
        same = read.find(place)
        if same is not None:
            refuse(f"{what} {path} is also {same[0]} {same[1]}: name another {kind}; nothing was written")
        for read_whole, given, real in whole_reals:
            if Path(place.real).is_relative_to(real):
                refuse(f"{what} {path} lies in {read_whole} {given}, read with every folder below it: "
                       f"name a {kind} outside it; nothing was written")
        if kind == "folder":
            for name in names:
                written = path / name
                written_place = _Place(written)
                if name.endswith("/"):
                    below = read_below.get(written_place.real)
                    if below is not None:
                        refuse(f"{what} {path} would have {written} emptied and refilled, and {below[0]} "
                               f"{below[1]} is there: name another folder; nothing was written")
                    emptied.setdefault(written_place.real, (what, path, written))
                same = read.find(written_place)
                if same is not None:
                    refuse(f"{what} {path} would have {written} written, which is {same[0]} {same[1]}: "
                           "name another folder; nothing was written")
                filled.add(written_place, (what, path, written))
    for k, ((what, path, _, _), place) in enumerate(zip(outputs, places)):
        for (other, other_path, _, _), other_place in zip(outputs[k + 1:], places[k + 1:]):
            if place.real == other_place.real or (place.identity is not None
                                                  and place.identity == other_place.identity):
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


class _SignalsHeld:
    """Holds back SIGINT, SIGTERM and SIGHUP while it is in force: a signal that arrives,
    whichever of the script's threads the system gives it to, is noted by a handler and raised
    again at the end, once the earlier handlers are back. Outside the main thread, where no
    handler can be set, the calling thread blocks them instead."""
    SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)

    def __enter__(self):
        self.arrived, self.earlier, self.blocked = [], {}, None
        if threading.current_thread() is not threading.main_thread():
            self.blocked = signal.pthread_sigmask(signal.SIG_BLOCK, self.SIGNALS)
            return
        for number in self.SIGNALS:
            self.earlier[number] = signal.signal(number, lambda arrived, _: self.arrived.append(arrived))

    def __exit__(self, *_):
        if self.blocked is not None:
            signal.pthread_sigmask(signal.SIG_SETMASK, self.blocked)
            return
        for number, handler in self.earlier.items():
            signal.signal(number, signal.SIG_DFL if handler is None else handler)
        if self.arrived:
            signal.raise_signal(self.arrived[0])


def _write_copy(path, text):
    """Replaces the regular file path reaches (or makes a new one) by a complete copy written
    beside it, with the earlier file's mode, owner and group. Returns False, having written
    nothing, when the copy cannot take the earlier owner and group. Interrupting signals wait
    until the copy is in place or removed, so that no copy stays behind."""
    target = Path(os.path.realpath(path))
    with _SignalsHeld():
        handle, temporary = tempfile.mkstemp(prefix=f".{target.name}.", dir=target.parent)
        try:
            with os.fdopen(handle, "w") as stream:
                try:
                    earlier, copy = os.stat(target), os.fstat(handle)
                    if (earlier.st_uid, earlier.st_gid) != (copy.st_uid, copy.st_gid):
                        os.fchown(handle, earlier.st_uid, earlier.st_gid)
                    os.fchmod(handle, earlier.st_mode & 0o7777)
                except FileNotFoundError:
                    mask = os.umask(0)
                    os.umask(mask)
                    os.fchmod(handle, 0o666 & ~mask)
                except PermissionError:
                    os.unlink(temporary)
                    return False
                stream.write(text)
            os.replace(temporary, target)
        except BaseException:
            os.unlink(temporary)
            raise
    return True


def _keep(text, path):
    """Keeps a result that its output could not take in a new file of the system's temporary
    folder, or else of the current folder, and returns its name (None: neither took it)."""
    for folder in (tempfile.gettempdir(), os.getcwd()):
        try:
            handle, kept = tempfile.mkstemp(prefix=f"{Path(sys.argv[0]).stem}-", suffix=f"-{Path(path).name}",
                                            dir=folder)
        except OSError:
            continue
        try:
            with os.fdopen(handle, "w") as stream:
                stream.write(text)
            return kept
        except OSError:
            os.unlink(kept)
    return None


def write_output(path, text, what):
    """Writes an output file whole: a pipe, FIFO, terminal or device directly (after what the
    script printed), a regular or new file by a complete copy written beside it, or in place
    where a copy would change more than the text (see _file_kind). When the writing fails
    (a full disk, a file-size limit, a pipe whose reader went away), the script ends with
    status 2 naming the output, the system's reason and the file that keeps the result (on
    standard error when no file takes it either)."""
    kind = _file_kind(path)
    if kind in ("direct", "descriptor"):
        try:
            sys.stdout.flush()  # what the script printed comes first when both go to one place
            sys.stderr.flush()
        except OSError:
            pass  # standard output's own failure is not this output's
    in_place = False
    try:
        if kind in ("new", "replace") and _write_copy(path, text):
            return
        in_place = kind != "direct" and kind != "folder"
        descriptor = _descriptor_of(path) if kind == "descriptor" or (
            kind == "direct" and not os.access(path, os.W_OK)) else None
        with open(path, "w") if descriptor is None else os.fdopen(os.dup(descriptor), "w") as stream:
            stream.write(text)
        return
    except OSError as e:
        reason = e.strerror or str(e)
    partly = ", and may hold a part of the result" if in_place else ""
    kept = _keep(text, path)
    name = Path(sys.argv[0]).name
    if kept:
        print(f"{name}: {what} {path} cannot be written: {reason}{partly}; the result is kept in {kept}",
              file=sys.stderr)
    else:
        print(f"{name}: {what} {path} cannot be written: {reason}{partly}, nor can a file that keeps the "
              "result; the result follows", file=sys.stderr)
        print(text, file=sys.stderr)
    sys.exit(2)
