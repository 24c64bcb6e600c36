"""How a script runs: its main function, the programs it starts and the signals that stop
it. A stopping signal (Ctrl-C, SIGTERM, SIGHUP, SIGQUIT) ends the programs the script runs
and the processes they started, starts no other, removes the script's temporary folders
and ends the script by that signal, as a program without handlers would end; a standard
output whose reader went away loses only the printed lines."""
import atexit
import contextlib
import errno
import os
import select
import shutil
import signal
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


def stopped(status):
    """Whether a program that ended with this exit status was stopped with the script: a
    stopping signal arrived at the script, or one ended the program (Ctrl-C reaches the
    script's whole process group, and its program may end before the script has taken it)."""
    return _stopped_by is not None or -status in STOPPING_SIGNALS


@contextlib.contextmanager
def work_folder(folder):
    """A new folder for one run's files inside folder (hidden, named after the script), where
    they are written before they take their places in folder or a folder in it (see
    run_outputs): removed at the end of the with block, and when a signal stops the script
    before that."""
    made = tempfile.mkdtemp(prefix=f".{Path(sys.argv[0]).stem}-", dir=folder)
    _temporary_folders.append(made)
    try:
        yield Path(made)
    finally:
        shutil.rmtree(made, ignore_errors=True)
        _temporary_folders.remove(made)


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
