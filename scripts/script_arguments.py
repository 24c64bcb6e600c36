"""What the Python scripts check of their arguments before they build, run or write
anything, and how they refuse a call they cannot serve: one sentence naming the script and
the argument, status 2, without a traceback. Every output a script takes (a file or a
folder it fills) is checked here against every file and folder the script reads. The
programs a script runs are started here too, so that a signal that stops the script stops
them and no run starts after it."""
import argparse
import atexit
import errno
import fcntl
import os
import re
import secrets
import select
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path
from typing import NamedTuple


class _PrintedLines:
    """Standard output that outlives its reader: once a line cannot be written (a reader that
    went away, a full disk, a descriptor closed from the start, which Python gives as None),
    what the script prints after it is dropped and the run goes on, so that it still writes
    its outputs; `run_script` then ends it with status 2, saying so. Standard error is one
    too, whose loss nothing reports: closed, open only for reading (left so by a launcher
    script started with `2>&-`), or on the pipe of a standard output whose reader went away."""

    def __init__(self, stream):
        self.stream, self.lost = stream, None

    def write(self, text):
        if self.lost is None and self.stream is None and text:
            self.lost = OSError(errno.EBADF, os.strerror(errno.EBADF))
        if self.lost is None:
            try:
                return self.stream.write(text)
            except OSError as e:
                self.lost = e
        return len(text)

    def flush(self):
        if self.lost is None and self.stream is not None:
            try:
                self.stream.flush()
            except OSError as e:
                self.lost = e

    def __getattr__(self, name):
        return getattr(self.stream, name)


# The signals a user or the system sends to stop a run, which end a process by default.
STOPPING_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT)
# How long a program the script stops may take to end on SIGTERM before SIGKILL ends it.
_GRACE_S = 10.0
_running = {}  # the pidfds of the programs running now, whichever thread started them, and their pids
_stopped_by = None  # the stopping signal that arrived, once one did
_starting = threading.local()  # whether this thread is starting a program
_temporary_folders = []  # removed when a signal stops the script


class Stopped(KeyboardInterrupt):
    """A stopping signal arrived: raised in the main thread, and in any thread that then
    tries to start a program. A KeyboardInterrupt, so that every clean-up written for
    Ctrl-C serves each of the stopping signals alike."""

    def __init__(self, number):
        super().__init__(signal.Signals(number).name)
        self.number = number


def _pidfds_below(pids):
    """Pidfds of the processes below those pids (their children, and theirs), as /proc shows
    them now."""
    children = {}
    for entry in os.scandir("/proc"):
        if entry.name.isdigit():
            try:
                with open(f"/proc/{entry.name}/stat", "rb") as stat_file:
                    parent = int(stat_file.read().rpartition(b")")[2].split()[1])
            except (OSError, ValueError, IndexError):  # ended since
                continue
            children.setdefault(parent, []).append(int(entry.name))
    found, below = [], list(pids)
    while below:
        for child in children.get(below.pop(), ()):
            try:
                found.append(os.pidfd_open(child))
            except OSError:  # ended since
                continue
            below.append(child)
    return found


def _end_programs():
    """Ends every program the script runs now, and the processes they started (a wrapper's
    program, a pipeline's stages), which would outlive them: SIGTERM (and SIGCONT, for one
    stopped), then SIGKILL for one still running after the grace time; returns once all have
    ended. The processes below are found before the programs end, while they are still below
    them. Signals go through pidfds, so that none reaches another process that took an ended
    one's pid."""
    def send(pidfds, *numbers):
        for pidfd in pidfds:
            for number in numbers:
                try:
                    signal.pidfd_send_signal(pidfd, number)
                except ProcessLookupError:
                    pass

    def still_running(pidfds, seconds):
        """Waits until those programs have ended, or the seconds (None: no limit) have passed."""
        deadline = None if seconds is None else time.monotonic() + seconds
        while pidfds and (deadline is None or time.monotonic() < deadline):
            waiting = select.poll()
            for pidfd in pidfds:
                waiting.register(pidfd, select.POLLIN)  # readable once its program has ended
            wait_ms = None if deadline is None else max(1, int((deadline - time.monotonic()) * 1000))
            pidfds = pidfds - {pidfd for pidfd, _ in waiting.poll(wait_ms)}
        return pidfds

    running = dict(_running)
    below = _pidfds_below(running.values())
    everything = {*running, *below}
    send(everything, signal.SIGTERM, signal.SIGCONT)
    left = still_running(everything, _GRACE_S)
    send(left, signal.SIGKILL)
    still_running(left, None)
    for pidfd in below:
        os.close(pidfd)


def _stop(number):
    """Stops the run on a stopping signal: a further one is ignored while the script ends, no
    program starts any more and those running are ended."""
    global _stopped_by
    for each in STOPPING_SIGNALS:
        if signal.getsignal(each) != signal.SIG_IGN:
            signal.signal(each, signal.SIG_IGN)
    if _stopped_by is None:
        _stopped_by = number
    _end_programs()


def _on_stopping_signal(number, _):
    """The handler of the stopping signals, run in the main thread: stops the run and raises
    Stopped there, unless the thread is starting a program, which raises it once started."""
    _stop(number)
    if not getattr(_starting, "now", False):
        raise Stopped(number)


class Ran(NamedTuple):
    """How a program ended: its exit status (negative: the signal that ended it), its
    resource usage (None when its output was captured) and its captured output."""
    status: int
    usage: object = None
    stdout: str = None
    stderr: str = None


def run_program(command, capture=False, **options):
    """Runs a program to its end, in any thread, as subprocess.Popen takes the command and
    options (capture: its standard output and error are returned as text). While it runs, a
    stopping signal sent to the script ends it; once one arrived, no program starts and
    Stopped is raised instead."""
    if capture:
        options.update(stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    _starting.now = True
    try:
        if _stopped_by is not None:
            raise Stopped(_stopped_by)
        child = subprocess.Popen(command, **options)
        pidfd = os.pidfd_open(child.pid)
        _running[pidfd] = child.pid
    finally:
        _starting.now = False
    try:
        if _stopped_by is not None:  # arrived while this program started: it was not ended with the others
            _end_programs()
            raise Stopped(_stopped_by)
        if capture:
            output, errors = child.communicate()
            return Ran(child.returncode, None, output, errors)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        return Ran(child.returncode, usage)
    finally:
        _running.pop(pidfd, None)
        if _stopped_by is None:  # else a stop may be signalling it still; the process ends soon
            os.close(pidfd)


def temporary_folder(prefix):
    """Makes a folder for a run's files in the temporary folder ($TMPDIR): the script keeps
    it (and names it) when it ends on its own, and removes it when a signal stops it."""
    folder = tempfile.mkdtemp(prefix=prefix)
    _temporary_folders.append(folder)
    return folder


def _end_by_stopping_signal():
    """At the very end of the script, once its threads have ended: when a signal stopped it,
    removes its temporary folders and ends the process by that signal."""
    if _stopped_by is None:
        return
    sys.stdout.flush()  # what the script printed: Python flushes it only after this
    sys.stderr.flush()
    for folder in _temporary_folders:
        shutil.rmtree(folder, ignore_errors=True)
    signal.signal(_stopped_by, signal.SIG_DFL)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, [_stopped_by])
    signal.raise_signal(_stopped_by)


def run_script(main):
    """Runs a script's main function and returns its status: 2 when standard output could
    not take what it printed (its other outputs are written all the same), said on standard
    error when that can take it. A stopping signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT; one
    the script was started ignoring, as SIGHUP under nohup, stays ignored), sent to the
    script alone or to its whole process group, ends the programs it runs and stops it: once
    its clean-up is done and its threads have ended, its temporary folders are removed and
    it ends by that signal, without a traceback, as a program without handlers would: a
    shell loop or a driver script that runs it stops on Ctrl-C too."""
    for name in ("stdout", "stderr"):
        if not isinstance(getattr(sys, name), _PrintedLines):
            setattr(sys, name, _PrintedLines(getattr(sys, name)))
    atexit.register(_end_by_stopping_signal)  # the first registered, so run last
    for number in STOPPING_SIGNALS:
        if signal.getsignal(number) != signal.SIG_IGN:
            signal.signal(number, _on_stopping_signal)
    try:
        status = main()
    except KeyboardInterrupt as interrupt:  # also a SIGINT that ended a program and was raised in a thread
        _stop(getattr(interrupt, "number", signal.SIGINT))
        raise SystemExit(128 + _stopped_by)  # the status, should the signal not end the process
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


def _refused_by_system(path, opened=False):
    """Why the system refuses path as an output, in its words, or None. Named only: a name
    over 255 bytes, a path over the longest, a loop of links; a missing file or folder, or
    one in a folder that cannot be searched, is judged by its folder. Opened (an existing
    regular file): an immutable or append-only file, a read-only mount, a mode that forbids
    writing; the file is opened without truncating it and closed again, its text untouched."""
    try:
        if opened:
            os.close(os.open(path, os.O_WRONLY | os.O_NONBLOCK))
        else:
            os.stat(path)
    except OSError as e:
        if opened or e.errno not in (errno.ENOENT, errno.ENOTDIR, errno.EACCES):
            return e.strerror
    return None


def _cannot_make_in(folder):
    """Why files cannot be made in an existing folder, as the system would say (a read-only
    file system, a mode that forbids it), or None."""
    if os.access(folder, os.W_OK | os.X_OK):
        return None
    return os.strerror(errno.EROFS if os.statvfs(folder).f_flag & os.ST_RDONLY else errno.EACCES)


def _writable_folder(path):
    """The nearest existing folder at or above path, and why files cannot be made in it (None:
    they can)."""
    folder = Path(os.path.realpath(path))
    while not os.path.exists(folder):  # also one that cannot be reached (a folder that cannot be searched)
        folder = folder.parent
    return folder, _cannot_make_in(folder)


def _and_above(real):
    """A real path and every folder above it."""
    return [real, *map(str, Path(real).parents)]


def _descriptor_named(path):
    """The number of this process's descriptor that path names, or None: /dev/stdout,
    /dev/fd/N, /proc/self/fd/N and /proc/thread-self/fd/N name one, and so does a link that
    leads to one of them. The descriptor may not be open."""
    own = re.compile(re.escape(os.path.realpath("/proc/self")) + r"(/task/\d+)?/fd/(0|[1-9]\d*)")
    for _ in range(40):  # the links the system follows at most
        folder, name = os.path.split(path)
        named = own.fullmatch(os.path.join(os.path.realpath(folder or "."), name))
        if named:
            return int(named[2])
        try:
            path = os.path.join(folder, os.readlink(path))
        except OSError:
            return None
    return None


def _way_written(path):
    """How an output file is written, the one rule of the check before the run and of the
    write, as (way, descriptor, status). A name of a descriptor of this process:
    "descriptor" when it is open for writing, written through it at its offset as a shell
    redirection writes, whatever it is (pipe, socket, terminal, file); "reading" when it is
    open only for reading and "closed" when it is not open, both refused. Any other name by
    what it reaches now, links followed: "new"; "folder"; "open" for a pipe, FIFO, terminal
    or other device, opened by name and written as it stands; "replace" for a regular file
    replaced by a complete copy written beside it; "in place" for a regular file a copy
    would change in more than its text, rewritten where it is: one with other names (hard
    links), one whose owner and group a copy of this user's could not take, one in a folder
    where no copy can be made. A replacement that finds the copy cannot keep the file's
    extended attributes (its ACL) or the name is a mount point writes in place too."""
    descriptor = _descriptor_named(path)
    if descriptor is not None:
        try:
            writable = fcntl.fcntl(descriptor, fcntl.F_GETFL) & os.O_ACCMODE != os.O_RDONLY
            return "descriptor" if writable else "reading", descriptor, os.fstat(descriptor)
        except OSError:
            return "closed", descriptor, None
    try:
        status = os.stat(path)
    except OSError:  # missing, or not reached (a folder that cannot be searched): judged by its folder
        return "new", None, None
    if not stat.S_ISREG(status.st_mode):
        return "folder" if stat.S_ISDIR(status.st_mode) else "open", None, status
    keeps_owner = os.geteuid() == 0 or (status.st_uid == os.geteuid()
                                         and status.st_gid in {os.getegid(), *os.getgroups()})
    if status.st_nlink != 1 or not keeps_owner or not os.access(os.path.dirname(os.path.realpath(path)),
                                                                  os.W_OK | os.X_OK):
        return "in place", None, status
    return "replace", None, status


def _in_the_way(folder, name, made_folders):
    """What already in a folder output stops the script from writing one of its names
    there, as (path, what the script would do with it, what is there), or None: a file (or
    a link that leads nowhere) where the script makes a folder on the way to the name, a
    folder where it writes a file, and anything but a folder of its own (a link to one
    included, which is not emptied) where it empties and refills a sub-folder.
    made_folders: the folders on the way already looked at, each looked at once."""
    parts = name.rstrip("/").split("/")
    for depth in range(1, len(parts)):
        on_the_way = folder.joinpath(*parts[:depth])
        if on_the_way not in made_folders:
            made_folders.add(on_the_way)
            if os.path.lexists(on_the_way) and not os.path.isdir(on_the_way):
                return on_the_way, "made as a folder", "a file"
    last = folder.joinpath(*parts)
    if name.endswith("/"):
        if os.path.islink(last):
            return last, "emptied and refilled", "a link"
        if os.path.lexists(last) and not os.path.isdir(last):
            return last, "emptied and refilled", "a file"
    elif os.path.isdir(last):
        return last, "written", "a folder"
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
    sub-folder it empties, two outputs that are one path, a name of a descriptor that is not
    open or open only for reading, and a name the system refuses (too long); a file is
    judged as it will be written (see _way_written), and a name the script writes in a
    folder output where something of the wrong kind is (see _in_the_way). Any other content
    of a folder output is left alone, so an input elsewhere in it is safe.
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
        reason = _refused_by_system(path)
        if reason:
            refuse(f"{what} {path} cannot be written ({reason})")
        if kind == "file":
            fills = filled.find(place)
            if fills is not None:
                refuse(f"{what} {path} is also {fills[2]}, which {fills[0]} {fills[1]} is filled with: "
                       "name another file; nothing was written")
            empties = next((emptied[folder] for folder in _and_above(place.real) if folder in emptied), None)
            if empties is not None:
                refuse(f"{what} {path} lies in {empties[2]}, which {empties[0]} {empties[1]} empties and refills: "
                       "name another file; nothing was written")
            way, descriptor, _ = _way_written(path)
            if way == "folder":
                refuse(f"{what} {path} is a folder: name a file in it")
            if way in ("closed", "reading"):
                state = "not open" if way == "closed" else "open only for reading"
                refuse(f"{what} {path} names descriptor {descriptor}, which is {state}: "
                       "open it for writing, or name a file")
            # A file in a folder output: the script makes that folder before it writes the file.
            in_made_folder = made.find(_Place(os.path.dirname(place.real))) is not None
            if way == "new" and not in_made_folder:
                if not os.path.isdir(os.path.dirname(place.real)):
                    refuse(f"the folder of {what} {path} does not exist")
                reason = _cannot_make_in(os.path.dirname(place.real))
                if reason:
                    refuse(f"{what} {path} cannot be written ({reason})")
            reason = _refused_by_system(path, opened=True) if way in ("replace", "in place") else None
            if reason or (way == "open" and not os.access(path, os.W_OK)):
                refuse(f"{what} {path} cannot be written ({reason or 'Permission denied'})")
        else:
            if os.path.exists(path) and not os.path.isdir(path):
                refuse(f"{what} {path} is no folder: name a folder, or a new one")
            folder, reason = _writable_folder(path)
            if reason:
                refuse(f"{what} {path} cannot be made or filled: the folder {folder} cannot be written ({reason})")
        same = read.find(place)
        if same is not None:
            refuse(f"{what} {path} is also {same[0]} {same[1]}: name another {kind}; nothing was written")
        for read_whole, given, real in whole_reals:
            if Path(place.real).is_relative_to(real):
                refuse(f"{what} {path} lies in {read_whole} {given}, read with every folder below it: "
                       f"name a {kind} outside it; nothing was written")
        if kind == "folder":
            made_folders = set()
            for name in names:
                written = path / name
                in_the_way = _in_the_way(path, name, made_folders)
                if in_the_way is not None:
                    refuse(f"{what} {path} would have {in_the_way[0]} {in_the_way[1]}, and {in_the_way[2]} is there: "
                           "move it or name another folder; nothing was written")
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


def replaced_by_name(path):
    """Whether write_output writes over an existing regular file that path names, by name
    (replacing it whole or rewriting it in place), rather than making a new file or writing
    through a descriptor, into a pipe, FIFO or device."""
    return _way_written(path)[0] in ("replace", "in place")


def make_folder(path, what):
    """Makes an output folder (and the folders above it) unless it exists."""
    try:
        Path(path).mkdir(parents=True, exist_ok=True)
    except OSError as e:
        refuse(f"{what} {path} cannot be made: {e.strerror}")


class _SignalsHeld:
    """Holds back the signals that end a process, as Tupex4 holds them while it writes
    (SIGPIPE aside, which Python ignores): each that arrives, whichever of the script's
    threads the system gives it to, is noted by a handler and raised again at the end, once
    the earlier handlers are back, so that every one is acted on and ends the script (through
    `run_script` when it is a stopping signal); one the script ignores (SIGHUP under nohup)
    stays ignored. Handlers can be set in the main thread alone: the scripts write their outputs
    there."""
    SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGXCPU)

    def __enter__(self):
        self.arrived, self.earlier = [], {}
        for number in self.SIGNALS:
            if signal.getsignal(number) != signal.SIG_IGN:
                self.earlier[number] = signal.signal(number, lambda arrived, _: self.arrived.append(arrived))

    def __exit__(self, *_):
        # Raised again while blocked in this thread, so that all of them are pending when the
        # earlier handlers take them, none in another thread.
        blocked = signal.pthread_sigmask(signal.SIG_BLOCK, self.SIGNALS)
        for number, handler in self.earlier.items():
            signal.signal(number, signal.SIG_DFL if handler is None else handler)
        for number in dict.fromkeys(self.arrived):
            signal.raise_signal(number)
        signal.pthread_sigmask(signal.SIG_SETMASK, blocked)


def _take_attributes(handle, target):
    """Gives the copy open as handle the extended attributes of the file target, its POSIX
    ACL (system.posix_acl_access) among them, and none other (not one a folder's default ACL
    gave it); returns False when the copy cannot take them all."""
    try:
        wanted = {name: os.getxattr(target, name) for name in os.listxattr(target)}
    except OSError as e:
        return e.errno == errno.ENOTSUP  # a file system without them: none to keep
    try:
        had = {name: os.getxattr(handle, name) for name in os.listxattr(handle)}
        for name in had.keys() - wanted.keys():
            os.removexattr(handle, name)
        for name, value in wanted.items():
            if had.get(name) != value:
                os.setxattr(handle, name, value)
    except OSError:  # one this user may not set (trusted.*), or one the file system refuses
        return False
    return True


def _write_copy(path, text, earlier):
    """Replaces the regular file path reaches (earlier: its status), or makes a new one
    (earlier: None), by a complete copy written beside it under a short name of its own, with
    the earlier file's mode, owner, group and extended attributes (its ACL), or a new file's
    mode as the umask and the folder give it. The copy reaches the disk before it takes the
    name, and the folder after, so that a power loss leaves the earlier file or the new one.
    Returns False, having written nothing, when the copy cannot take the earlier owner, group
    or attributes, or the name cannot be replaced (a mount point: a file bound onto it).
    Interrupting signals wait until the copy is in place or removed, so that no copy stays
    behind."""
    target = os.path.realpath(path)
    folder = os.path.dirname(target)
    with _SignalsHeld():
        temporary = os.path.join(folder, f".{Path(sys.argv[0]).stem}-{secrets.token_hex(6)}")
        handle = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600 if earlier else 0o666)
        try:
            with os.fdopen(handle, "w") as stream:
                if earlier:
                    copy = os.fstat(handle)
                    try:
                        if (copy.st_uid, copy.st_gid) != (earlier.st_uid, earlier.st_gid):
                            os.fchown(handle, earlier.st_uid, earlier.st_gid)
                    except PermissionError:
                        os.unlink(temporary)
                        return False
                    os.fchmod(handle, earlier.st_mode & 0o7777)
                    if not _take_attributes(handle, target):
                        os.unlink(temporary)
                        return False
                stream.write(text)
                stream.flush()
                os.fsync(handle)
            try:
                os.replace(temporary, target)
            except OSError as e:
                if e.errno != errno.EBUSY:
                    raise
                os.unlink(temporary)
                return False
        except BaseException:
            os.unlink(temporary)
            raise
    try:
        synced = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
        try:
            os.fsync(synced)
        finally:
            os.close(synced)
    except OSError:
        pass  # a folder this file system cannot flush: the file is in place all the same
    return True


def _keep(text, path):
    """Keeps a result that its output could not take in a new file of the first folder that
    takes it whole, in the order Python's tempfile tries them: $TMPDIR (TEMP, TMP) when set,
    the system's temporary folders, the current folder; returns its name (None: none took
    it). Each is tried, so that a $TMPDIR that takes a small file but not the result still
    leaves the system's folders."""
    folders = dict.fromkeys(tempfile._candidate_tempdir_list())
    for folder in folders:
        try:
            handle, kept = tempfile.mkstemp(prefix=f"{Path(sys.argv[0]).stem}-", suffix=Path(path).suffix[:16],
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
    """Writes an output file whole as _way_written says, after what the script printed. When
    the writing fails (a full disk, a file-size limit, a pipe whose reader went away), the
    script ends with status 2 naming the output, the system's reason and the file that keeps
    the result, or printing the result on standard error when no file takes it either."""
    way, descriptor, status = _way_written(path)
    for printed in (sys.stdout, sys.stderr):  # what the script printed comes first when both go to one place
        try:
            if printed is not None:  # None: closed
                printed.flush()
        except OSError:
            pass  # a failure of what the script prints is not this output's
    partly = ""  # said of a file that a failed write may have left holding a part of the result
    try:
        if way in ("new", "replace") and _write_copy(path, text, status):
            return
        if status is not None and stat.S_ISREG(status.st_mode):
            partly = ", and may hold a part of the result"
        with os.fdopen(os.dup(descriptor), "w") if way == "descriptor" else open(path, "w") as stream:
            stream.write(text)
        return
    except OSError as e:
        reason = e.strerror or str(e)
    kept = _keep(text, path)
    name = Path(sys.argv[0]).name
    try:
        if kept:
            print(f"{name}: {what} {path} cannot be written: {reason}{partly}; the result is kept in {kept}",
                  file=sys.stderr)
        else:
            print(f"{name}: {what} {path} cannot be written: {reason}{partly}, nor can a file that keeps the "
                  "result; the result follows", file=sys.stderr, flush=True)
            print(text, file=sys.stderr, flush=True)
    except OSError:
        pass  # standard error cannot take it either (a file-size limit, a full disk): the status says so
    sys.exit(2)
