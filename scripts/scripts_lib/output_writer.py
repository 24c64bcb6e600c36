"""How a script writes a file output: through a descriptor of its own, into a pipe, FIFO
or device as it stands, or over a regular file by a complete copy that keeps the file's
mode, owner and attributes; a result the output cannot take is kept in a file the
message names."""
import contextlib
import errno
import fcntl
import os
import re
import secrets
import signal
import stat
import sys
import tempfile
import threading
import time
from pathlib import Path

import script_run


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


def way_written(path):
    """How an output file is written, the one rule of the check before the run and of the
    write, as (way, descriptor, status). A name of a descriptor of this process:
    "descriptor" when it is open for writing, written through it at its offset as a shell
    redirection writes, whatever it is (pipe, socket, terminal, file); "reading" when it is
    open only for reading and "closed" when it is not open, both refused. Any other name by
    what it reaches now, links followed: "new"; "folder"; "open" for a pipe, FIFO, terminal
    or other device, opened by name and written as it stands (a FIFO once a reader opened it,
    a wait a stopping signal ends in any thread); "replace" for a regular file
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


def written_through(path):
    """Whether a name in a folder output is written through rather than replaced by a run's
    own file: a link, also one that leads to a file yet to be made, or a regular file with
    other names (hard links). What it leads to, or its other names, then receive the run's
    text, as a file output's would, and the link stays."""
    try:
        status = os.lstat(path)
    except OSError:
        return False
    return stat.S_ISLNK(status.st_mode) or (stat.S_ISREG(status.st_mode) and status.st_nlink > 1)


def replaced_by_name(path):
    """Whether write_output writes over an existing regular file that path names, by name
    (replacing it whole or rewriting it in place), rather than making a new file or writing
    through a descriptor, into a pipe, FIFO or device."""
    return way_written(path)[0] in ("replace", "in place")


class SignalsHeld:
    """Holds back the signals that end a process, as Tupex4 holds them while it writes
    (SIGPIPE aside, which Python ignores): each that arrives, whichever of the script's
    threads the system gives it to, is noted by a handler and raised again at the end, once
    the earlier handlers are back, so that every one is acted on and ends the script (through
    `run_script` when it is a stopping signal); one the script ignores (SIGHUP under nohup)
    stays ignored. Handlers are set in the main thread alone; another thread holds nothing, as
    none is needed: the handlers run in the main thread, and the script waits for its threads
    before it ends."""
    SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGXCPU)

    def __enter__(self):
        self.arrived, self.earlier = [], {}
        if threading.current_thread() is not threading.main_thread():
            return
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


def _opening_mode(text):
    """How a file is opened for writing text: bytes as they are, a string encoded."""
    return "wb" if isinstance(text, bytes) else "w"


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
    with SignalsHeld():
        temporary = os.path.join(folder, f".{Path(sys.argv[0]).stem}-{secrets.token_hex(6)}")
        handle = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600 if earlier else 0o666)
        try:
            with os.fdopen(handle, _opening_mode(text)) as stream:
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
            with os.fdopen(handle, _opening_mode(text)) as stream:
                stream.write(text)
            return kept
        except OSError:
            os.unlink(kept)
    return None


def _opened_fifo(path, mode):
    """The FIFO path reaches, opened for writing once a reader has it open. The wait for the
    reader looks every 0.1 s whether the script received a stopping signal, which ends it
    (Stopped) in any thread: a blocking open outside the main thread would outlast the
    signal, as no handler interrupts it there."""
    while True:
        try:
            descriptor = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
            break
        except OSError as e:
            if e.errno != errno.ENXIO:  # ENXIO: no reader yet
                raise
        script_run.stop_if_received()
        time.sleep(0.1)
    os.set_blocking(descriptor, True)
    return os.fdopen(descriptor, mode)


def write_output(path, text, what):
    """Writes an output file whole (text: a string, or bytes written as they are) as
    way_written says, after what the script printed. When the writing fails (a full disk, a
    file-size limit, a pipe whose reader went away), the script ends with status 2 naming the
    output, the system's reason and the file that keeps the result, or printing the result on
    standard error when no file takes it either."""
    way, descriptor, status = way_written(path)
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
        # Interrupting signals wait while a regular file (written in place, or through a
        # descriptor) takes the result, from before it is emptied until it holds the whole
        # result; not while a pipe or device does, which may wait for its reader.
        held = contextlib.nullcontext()
        if status is not None and stat.S_ISREG(status.st_mode):
            partly, held = ", and may hold a part of the result", SignalsHeld()
        mode = _opening_mode(text)
        with held:
            if way == "descriptor":
                stream = os.fdopen(os.dup(descriptor), mode)
            elif way == "open" and stat.S_ISFIFO(status.st_mode):
                stream = _opened_fifo(path, mode)
            else:
                stream = open(path, mode)
            with stream:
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
            print(text.decode(errors="replace") if isinstance(text, bytes) else text, file=sys.stderr, flush=True)
    except OSError:
        pass  # standard error cannot take it either (a file-size limit, a full disk): the status says so
    sys.exit(2)
