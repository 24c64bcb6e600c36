"""The files one run writes in an output folder (a model and its log; the inputs made for it;
a folder of its results), replaced together: the run writes them in a work folder of its own
on the output folder's file system (work_folder), and they take their places (put_in_place)
once the run has ended on its own, success or failure, so that a stopped run leaves the
earlier run's files as they were and no file of one run lies beside a file of another. A
work folder is locked while the script that made it lives: one that a killed script left is
removed by the next run into that folder, never one a running script uses. The scripts'
folders in the temporary folder ($TMPDIR) are made and cleared in the same way
(scratch_folder, temporary_folder)."""
import atexit
import contextlib
import errno
import fcntl
import os
import re
import secrets
import shutil
import sys
import tempfile
import time
from pathlib import Path

import script_run
from output_writer import SignalsHeld, way_written, write_output, written_through

try:  # a rename that replaces nothing; Python has no call of its own for it
    import ctypes
    _renameat2 = ctypes.CDLL(None, use_errno=True).renameat2
    _renameat2.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_uint]
except (ImportError, OSError, AttributeError):  # a C library without it (glibc before 2.28), Python without ctypes
    _renameat2 = None
_AT_FDCWD, _RENAME_NOREPLACE = -100, 1  # from <fcntl.h> and <linux/fs.h>
# The errors of a system or file system that has no such rename (or a container that refuses it).
_NO_RENAME_WITHOUT_REPLACING = (errno.ENOSYS, errno.EINVAL, errno.EPERM, errno.EOPNOTSUPP)

# The empty file by which a script knows a folder that a script made for a run.
WORK_FOLDER_MARK = ".work_folder_of_a_script"
# The characters of the eight that end a folder's name, as tempfile names them.
_NAME_CHARACTERS = "abcdefghijklmnopqrstuvwxyz0123456789_"
# How long a script waits for the lock on the folder it makes a folder in: another run holds it
# only while it makes or clears one, but another user may hold one on a shared temporary
# folder for ever. A script that did not get it makes its folder all the same.
_WAIT_S = 2.0


def _locked(path, operation, follow=True, seconds=0.0):
    """A descriptor of the folder path on which this process holds the lock operation (flock:
    LOCK_SH or LOCK_EX), released when it is closed, or None: the folder cannot be opened
    (follow=False: a link), or its file system has no such locks. Raises BlockingIOError when
    another still holds it once the seconds have passed. Programs do not inherit it."""
    try:
        descriptor = os.open(path, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC | (0 if follow else os.O_NOFOLLOW))
    except OSError:
        return None
    deadline, pause = time.monotonic() + seconds, 0.001
    try:
        while True:
            try:
                fcntl.flock(descriptor, operation | fcntl.LOCK_NB)
                return descriptor
            except BlockingIOError:
                if time.monotonic() >= deadline:
                    raise
            except OSError:
                os.close(descriptor)
                return None
            time.sleep(pause)
            pause = min(2 * pause, 0.02)
    except BaseException:  # another holds it, or a stopping signal ended the wait
        os.close(descriptor)
        raise


def _clear_killed(folder, prefix):
    """Removes the folders of the script's naming in folder that killed runs left and no run
    holds: those made with their mark (prefix and eight characters), and those left under the
    name a folder is made under (prefix, "making-" and eight characters), marked or not. Only
    the folders of the user the script runs as: another user's stay, in a shared temporary
    folder. The caller holds folder exclusively, so that no run is making a folder there."""
    named = re.compile(re.escape(prefix) + "(making-)?[a-z0-9_]{8}")
    for entry in os.scandir(folder):
        found = named.fullmatch(entry.name)
        try:
            ours = found and entry.is_dir(follow_symlinks=False) and entry.stat(
                follow_symlinks=False).st_uid == os.geteuid()
        except OSError:  # gone meanwhile
            continue
        if ours and (found.group(1) or os.path.isfile(os.path.join(entry.path, WORK_FOLDER_MARK))):
            with contextlib.suppress(BlockingIOError):  # a running script's
                left = _locked(entry.path, fcntl.LOCK_EX, follow=False)
                if left is not None:
                    shutil.rmtree(entry.path, ignore_errors=True)
                    os.close(left)


def _renamed(made, folder, prefix):
    """Renames the folder made into folder under a name that nothing there has, prefix and eight
    characters, and returns its path: a rename would replace an empty folder of that name."""
    while True:
        target = os.path.join(folder, prefix + "".join(secrets.choice(_NAME_CHARACTERS) for _ in range(8)))
        if _renameat2 is not None:
            if _renameat2(_AT_FDCWD, os.fsencode(made), _AT_FDCWD, os.fsencode(target), _RENAME_NOREPLACE) == 0:
                return target
            error = ctypes.get_errno()
            if error == errno.EEXIST:
                continue
            if error not in _NO_RENAME_WITHOUT_REPLACING:
                raise OSError(error, os.strerror(error), made)
        if not os.path.lexists(target):  # else a name taken: another is drawn
            os.rename(made, target)
            return target


def _marked_folder(folder, prefix):
    """A new folder in folder, named prefix and eight characters, that holds the mark
    (WORK_FOLDER_MARK) from its first moment under that name, and a descriptor that holds it
    (None: its file system has no locks): it is made under a name of its own (prefix,
    "making-" and eight characters), held and marked there, and then renamed, so that a run
    killed at any moment leaves a folder that the next run knows as a script's. The folders
    of that naming that killed runs left are removed first, unless another run makes or
    clears its own at that moment: each holds folder meanwhile (a shared lock to make one, an
    exclusive one to clear), so that no folder is removed before it is held."""
    try:
        clearing = making = _locked(folder, fcntl.LOCK_EX)
    except BlockingIOError:
        clearing = None
        try:
            making = _locked(folder, fcntl.LOCK_SH, seconds=_WAIT_S)
        except BlockingIOError:  # held for longer than a run clears: by another user, maybe
            making = None
    try:
        if clearing is not None:
            _clear_killed(folder, prefix)
        while True:
            made = tempfile.mkdtemp(prefix=f"{prefix}making-", dir=folder)
            held = None
            try:
                held = _locked(made, fcntl.LOCK_SH, follow=False)
                os.close(os.open(os.path.join(made, WORK_FOLDER_MARK), os.O_WRONLY | os.O_CREAT | os.O_EXCL
                                 | os.O_CLOEXEC, 0o600))
                return _renamed(made, folder, prefix), held
            except BaseException as error:
                if held is not None:
                    os.close(held)
                # A run that this one could not wait for cleared the folder meanwhile, and
                # removes or removed this one: another is made.
                if not isinstance(error, (BlockingIOError, FileNotFoundError)):
                    shutil.rmtree(made, ignore_errors=True)
                    raise
    finally:
        if making is not None:
            os.close(making)


@contextlib.contextmanager
def _folder_of_a_run(folder, prefix):
    """A folder made by _marked_folder, held until the end of the with block, and removed then,
    or when a signal stops the script before that."""
    made, held = _marked_folder(folder, prefix)
    try:
        with script_run.removed_on_stop(made):
            try:
                yield Path(made)
            finally:
                shutil.rmtree(made, ignore_errors=True)
    finally:
        if held is not None:
            os.close(held)


def _script():
    """The name of the running script, after which its folders are named."""
    return Path(sys.argv[0]).stem


def work_folder(folder):
    """A new folder for one run's files inside folder, hidden and named after the script
    (.<script>-XXXXXXXX), where they are written before they take their places in folder or a
    folder in it: held (a shared lock) until the end of the with block, and removed then, or
    when a signal stops the script before that. The work folders that killed runs left there
    are removed first (see _marked_folder), never one a running script holds, nor a folder of
    the user's that is only named like one: it lacks the mark."""
    return _folder_of_a_run(folder, f".{_script()}-")


def scratch_folder():
    """A new folder for a run's files in the temporary folder ($TMPDIR, else /tmp), named after
    the script (<script>-XXXXXXXX), which goes at the end of the with block, as a work folder
    does; one that a killed run left goes with the next folder the script makes there."""
    return _folder_of_a_run(tempfile.gettempdir(), f"{_script()}-")


def temporary_folder():
    """Makes a folder for a run's files in the temporary folder ($TMPDIR, else /tmp), named
    after the script (<script>-XXXXXXXX), which the script keeps (and names) when it ends on
    its own, and removes when a signal stops it. Held while the script lives and marked until
    its end, so that one a killed script left goes with the next folder the script makes
    there, as a work folder does, and one kept stays."""
    made, held = _marked_folder(tempfile.gettempdir(), f"{_script()}-")
    script_run.remove_on_stop(made)

    def keep():
        with contextlib.suppress(OSError):  # a folder its user removed meanwhile
            os.unlink(os.path.join(made, WORK_FOLDER_MARK))
        if held is not None:
            os.close(held)

    atexit.register(keep)
    return made


def put_in_place(work, folder, names):
    """Moves a run's files, named relative to folder (a folder's name ending in "/"), from its
    work folder (in folder or beside it) into their places in folder, made when missing,
    replacing the earlier files of those names; a name the run did not write loses its earlier
    file. A run the script's stop ended never gets here: run_program raises Stopped. The last
    name (the model, the folder of results) leaves its place first and takes it last, so that
    an end between two renames (SIGKILL, a rename that fails) leaves no such file beside files
    of another run; interrupting signals wait until all are in place.
    A place that holds a link, or a file with other names (hard links), is written through as
    a file output is (write_output), and the link stays: the file it leads to, under all its
    names, receives the run's file, or is emptied when the run wrote none; the earlier model
    leaves such a place by being emptied. A link to a pipe or device, which keeps no earlier
    text, receives the run's file before the others take their places, with the signals not
    held, as its reader may keep it waiting: a stopping signal that ends the wait for a
    FIFO's reader raises Stopped there, and no further file takes its place, so that the
    names not yet written keep the earlier run's files."""
    *others, last = (name.rstrip("/") for name in names)
    # The places written through, each with whether it reaches a regular file (or none yet).
    through = {name: way_written(folder / name)[0] in ("new", "replace", "in place")
               for name in (*others, last) if written_through(folder / name)}

    def write_through(name):
        written = work / name
        write_output(folder / name, written.read_bytes() if written.is_file() else b"", "the file")

    for name, regular in through.items():
        if not regular:
            write_through(name)
    with SignalsHeld():
        folder.mkdir(exist_ok=True)
        if last in through:
            if through[last] and os.path.exists(folder / last):
                write_output(folder / last, b"", "the file")
        elif os.path.lexists(folder / last):
            os.replace(folder / last, work / ".earlier")  # removed with the work folder
        for name in (*others, last):
            if name in through:
                if through[name]:
                    write_through(name)
            elif os.path.lexists(work / name):
                os.replace(work / name, folder / name)
            elif os.path.lexists(folder / name):
                os.unlink(folder / name)
