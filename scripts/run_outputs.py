"""The files one run writes in an output folder (a model and its log; the inputs made for it;
a folder of its results), replaced together: the run writes them in a work folder of its own
on the output folder's file system (script_run.work_folder), and they take their places once
the run has ended on its own, success or failure, so that a stopped run leaves the earlier
run's files as they were and no file of one run lies beside a file of another."""
import os

from output_writer import SignalsHeld


def put_in_place(work, folder, names):
    """Moves a run's files, named relative to folder (a folder's name ending in "/"), from its
    work folder (in folder or beside it) into their places in folder, made when missing,
    replacing the earlier files of those names; a name the run did not write loses its earlier
    file. A run the script's stop ended never gets here: run_program raises Stopped. The last
    name (the model, the folder of results) leaves its place first and takes it last, so that
    an end between two renames (SIGKILL, a rename that fails) leaves no such file beside files
    of another run; interrupting signals wait until all are in place."""
    *others, last = (name.rstrip("/") for name in names)
    with SignalsHeld():
        folder.mkdir(exist_ok=True)
        if os.path.lexists(folder / last):
            os.replace(folder / last, work / ".earlier")  # removed with the work folder
        for name in others:
            if os.path.lexists(work / name):
                os.replace(work / name, folder / name)
            elif os.path.lexists(folder / name):
                os.unlink(folder / name)
        if os.path.lexists(work / last):
            os.replace(work / last, folder / last)
