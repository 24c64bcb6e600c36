"""The files one run writes in an output folder (a model and its log; the inputs made for it;
a folder of its results), replaced together: the run writes them in a work folder of its own
on the output folder's file system (script_run.work_folder), and they take their places once
the run has ended on its own, success or failure, so that a stopped run leaves the earlier
run's files as they were and no file of one run lies beside a file of another."""
import os

from output_writer import SignalsHeld, way_written, write_output, written_through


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
    held, as its reader may keep it waiting."""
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
