"""The check of a script's outputs before the run: every output (a file or a folder it
fills) against every file and folder the script reads, against the others, and against
what the system will let the script write there; a call that fails it is refused with one
sentence and status 2, before anything is written."""
import errno
import os
from pathlib import Path

from output_writer import way_written, written_through
from script_arguments import program_folder, refuse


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


def _in_the_way(folder, name, made_folders):
    """What already in a folder output stops the script from writing one of its names
    there, as (path, what the script would do with it, what is there), or None: a file (or
    a link that leads nowhere) where the script makes a folder on the way to the name, a
    folder where it writes a file, anything but a folder of its own (a link to one
    included, which is not emptied) where it empties and refills a sub-folder, and where it
    writes a file through a link or a file's other names (see written_through), a link the
    system cannot follow (a loop), a link into no folder or one where no file can be made,
    and a file the system will not open for writing. made_folders: the folders on the way
    already looked at, each looked at once."""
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
    elif written_through(last):
        reason = _refused_by_system(last)  # a loop of links, which no write could follow
        if reason:
            return last, "written", f"a link the system cannot follow ({reason})"
        if not os.path.exists(last):  # a link to a file yet to be made
            into = os.path.dirname(os.path.realpath(last))
            if not os.path.isdir(into):
                return last, "written", "a link into no folder"
            reason = _cannot_make_in(into)
            if reason:
                return last, "written", f"a link into a folder that cannot be written ({reason})"
        else:
            if os.path.isfile(last):
                reason = _refused_by_system(last, opened=True)
            else:  # a pipe or device, which opening for a check could keep waiting
                reason = None if os.access(last, os.W_OK) else os.strerror(errno.EACCES)
            if reason:
                linked = "a link to a file" if os.path.islink(last) else "a file with other names (hard links)"
                return last, "written", f"{linked} that cannot be written ({reason})"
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
    Refused: an output of the wrong kind (a folder named as a file, a file as a folder), a
    file in a folder that does not exist (and is no folder output) or cannot be written, a
    file, pipe or device that cannot be written, an output that is an input however spelt
    (links, hard links, ./ and ..), a file or folder in a folder read whole (also one a folder
    output is filled with, through a link), a folder where one of the names the script writes
    is an input or a sub-folder it empties holds one, a file output that is one of the files a
    folder output is filled with or lies in a sub-folder it empties, two outputs that are one
    path, a name of a descriptor that is not open or open only for reading, and a name the
    system refuses (too long); a file is judged as it will be written (see way_written), and a
    name the script writes in a folder output where something of the wrong kind is (see
    _in_the_way). Any other content of a folder output is left alone, so an input elsewhere in
    it is safe.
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
    whole_below = {}  # the folders read whole, by real path
    for what, given, real in whole_reals:
        whole_below.setdefault(real, (what, given))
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
            way, descriptor, _ = way_written(path)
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
                # Through a link (to a file or on the way to it), a name may lie in a folder read whole.
                inside = next((whole_below[real] for real in _and_above(written_place.real) if real in whole_below),
                              None)
                if inside is not None:
                    refuse(f"{what} {path} would have {written} written, which lies in {inside[0]} {inside[1]}, "
                           "read with every folder below it: name another folder; nothing was written")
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
    and the installation lay them out: its parameter file and the rotamer library, beside
    the file a link to the program leads to."""
    folder = program_folder(program)
    return [(what, program), (f"the parameter file beside {what}", folder / "Tupex4.ini"),
            (f"the rotamer library beside {what}", folder / "bbDepRotLib.bin")]


def make_folder(path, what):
    """Makes an output folder (and the folders above it) unless it exists."""
    try:
        Path(path).mkdir(parents=True, exist_ok=True)
    except OSError as e:
        refuse(f"{what} {path} cannot be made: {e.strerror}")
