"""The files one run writes in an output folder (a model and its log; the inputs made for it;
a folder of its results), replaced together: the run writes them in a work folder of its own
on the output folder's file system (work_folder), and they take their places (put_in_place)
once the run has ended on its own, success or failure, so that a stopped run leaves the
earlier run's files as they were and no file of one run lies beside a file of another. A
work folder is locked while the script that made it lives: one that a killed script left is
removed by the next run into that folder, never one a running script uses."""
import contextlib
import fcntl
import os
import re
import shutil
import sys
import tempfile
from pathlib import Path

import script_run
from output_writer import SignalsHeld, way_written, write_output, written_through


def _locked(path, operation, follow=True):
    """A descriptor of the folder path on which this process holds the lock operation (flock:
    LOCK_SH or LOCK_EX, with LOCK_NB not waiting for it), released when it is closed, or None:
    another holds it (LOCK_NB), the folder cannot be opened (follow=False: a link), or its
    file system has no such locks. Programs do not inherit it."""
    try:
        descriptor = os.open(path, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC | (0 if follow else os.O_NOFOLLOW))
    except OSError:
        return None
    try:
        fcntl.flock(descriptor, operation)
        return descriptor
    except OSError:
        os.close(descriptor)
        return None


# The empty file by which a script knows a work folder that a script made.
WORK_FOLDER_MARK = ".work_folder_of_a_script"


@contextlib.contextmanager
def work_folder(folder):
    """A new folder for one run's files inside folder, hidden and named after the script
    (.<script>-XXXXXXXX), where they are written before they take their places in folder or a
    folder in it: held (a shared lock) until the end of the with block, and removed then, or
    when a signal stops the script before that. The work folders of that name that no script
    holds (a killed one left them) are removed first, unless another run makes or clears its
    own at that moment: each holds folder meanwhile (a shared lock to make one, an exclusive
    one to clear), so that no work folder is removed before it is held. A work folder holds a
    mark (WORK_FOLDER_MARK) from its making on, so that a folder of the user's that is only
    named like one stays with all its files."""
    prefix = f".{Path(sys.argv[0]).stem}-"
    named = re.compile(re.escape(prefix) + "[a-z0-9_]{8}")  # as tempfile names them
    clearing = _locked(folder, fcntl.LOCK_EX | fcntl.LOCK_NB)
    making = clearing if clearing is not None else _locked(folder, fcntl.LOCK_SH)
    try:
        if clearing is not None:
            for entry in os.scandir(folder):
                if (named.fullmatch(entry.name) and entry.is_dir(follow_symlinks=False)
                        and os.path.isfile(os.path.join(entry.path, WORK_FOLDER_MARK))):
                    left = _locked(entry.path, fcntl.LOCK_EX | fcntl.LOCK_NB, follow=False)
                    if left is not None:
                        shutil.rmtree(entry.path, ignore_errors=True)
                        os.close(left)
        made = tempfile.mkdtemp(prefix=prefix, dir=folder)
        held = _locked(made, fcntl.LOCK_SH)
        os.close(os.open(os.path.join(made, WORK_FOLDER_MARK), os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC,
                         0o600))
    finally:
        if making is not None:
            os.close(making)
    try:
        with script_run.removed_on_stop(made):
            try:
                yield Path(made)
            finally:
                shutil.rmtree(made, ignore_errors=True)
    finally:
        if held is not None:
            os.close(held)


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
