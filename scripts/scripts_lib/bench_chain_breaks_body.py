"""The work of scripts/bench_chain_breaks.py (its usage is that file's USAGE): processor time
of Tupex4 as chain breaks grow."""
import argparse
import re
import subprocess
from pathlib import Path

from output_checks import check_outputs, make_folder, tupex_inputs
from run_outputs import put_in_place, scratch_folder, work_folder
from script_arguments import output_path, positive_ints, program_path, refuse, require_program
from script_run import UNKNOWN, no_result, peak_text, run_program

ROOT = Path(__file__).resolve().parents[2]  # the checkout, above scripts/scripts_lib/
SOURCE = ROOT.parent / "shared" / "data" / "bench" / "dev" / "2ISK.pdb"
SHIFT = 200.0
NUMBERING = 300
TIMING = re.compile(r'<Timing tag = "(\w+)"  duration = "([0-9.]+)" />')


def residues_of(path):
    grouped, last = [], None
    for line in path.read_text().splitlines():
        if not line.startswith("ATOM  ") or len(line) < 54:
            continue
        position = line[21:27]
        if position != last:
            grouped.append([])
        grouped[-1].append(line)
        last = position
    return grouped


def write_copies(residues, copies, pocket, glycines, path):
    """Writes the copies into path, or ends the script naming the file and the system's
    reason (a full disk), leaving no part of it."""
    try:
        with open(path, "w") as out:
            for copy in range(copies):
                for index, residue in enumerate(residues):
                    if pocket and index % 2 == 1:
                        continue
                    for line in residue:
                        if glycines and line[12:16] not in (" N  ", " CA ", " C  ", " O  "):
                            continue
                        name = "GLY" if glycines else line[17:20]
                        number = int(line[22:26]) + copy * NUMBERING
                        x = float(line[30:38]) + copy * SHIFT
                        out.write(f"{line[:17]}{name}{line[20:22]}{number:4d}{line[26:30]}{x:8.3f}{line[38:]}\n")
            out.write("END\n")
    except OSError as e:
        Path(path).unlink(missing_ok=True)
        refuse(f"the structure {path} cannot be written: {e.strerror}")
    return sum(1 for index in range(len(residues)) if not pocket or index % 2 == 0) * copies


def written(copies, index, whole, glycines):
    """The names of the files written for a count of copies and the program of that index, in
    the order they take their places: the structure, the program's log and its model."""
    stem = f"copies{copies}{'' if whole else '_pocket'}{'_glycines' if glycines else ''}"
    return f"{stem}.pdb", f"{stem}.p{index}.log", f"{stem}.p{index}.model.pdb"


def run(tupex, pdb, model, log):
    with open(log, "wb") as sink:
        ran = run_program([str(tupex), "-i", str(pdb), "-o", str(model)], stdout=sink, stderr=subprocess.STDOUT)
    phases = {}
    text = Path(log).read_text(errors="replace")
    for tag, duration in TIMING.findall(text):
        phases[tag] = phases.get(tag, 0.0) + float(duration)
    return {"status": ran.status, "cpu": ran.cpu_s, "peak": peak_text(ran.peak_mb, ran.peak_upper_bound),
            "phases": phases, "not_kept": no_result(ran.status, text)}


def main(usage):
    parser = argparse.ArgumentParser(description=usage, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tupex", type=program_path, action="append",
                        help="program to run (may be given several times)")
    parser.add_argument("--copies", type=positive_ints, default="1,2,4,8,16")
    parser.add_argument("--whole", action="store_true", help="keep every residue of the copies")
    parser.add_argument("--glycines", action="store_true", help="keep only the backbone, named GLY")
    parser.add_argument("--keep", type=output_path, help="folder for the inputs, models and logs")
    args = parser.parse_args()
    programs = args.tupex or [ROOT / "build" / "release" / "Tupex4"]
    for tupex in programs:
        require_program(tupex)
    programs = [tupex.resolve() for tupex in programs]
    check_outputs([*[entry for program in programs for entry in tupex_inputs("--tupex", program)],
                   ("the structure", SOURCE)],
                  [("--keep", args.keep, "folder",
                    [name for index in range(len(programs)) for copies in args.copies
                     for name in written(copies, index, args.whole, args.glycines)])])
    counts = args.copies
    residues = residues_of(SOURCE)

    with scratch_folder() as scratch:
        folder = Path(args.keep or scratch)
        make_folder(folder, "--keep")
        print(f"{'program':<40} {'copies':>6} {'residues':>8} {'loading_s':>9} {'adding_s':>9} {'cpu_s':>8} "
              f"{'growth':>6} {'peak_MB':>8} status")
        failed = False
        for index, program in enumerate(programs):
            previous = None
            for copies in counts:
                # The structure, the model and the log replace the earlier ones together once
                # the run has ended on its own; a run that is no result of its own (ended from
                # outside, at a limit of the session) leaves them as they were.
                names = written(copies, index, args.whole, args.glycines)
                with work_folder(folder) as work:
                    pdb, log, model = (work / name for name in names)
                    count = write_copies(residues, copies, not args.whole, args.glycines, pdb)
                    result = run(program, pdb, model, log)
                    if result["not_kept"] is None:
                        put_in_place(work, folder, names)
                growth = ""
                if previous is not None and previous[0] * 2 == copies and previous[1] and result["cpu"] is not None:
                    growth = f"{result['cpu'] / previous[1]:.1f}"
                cpu = UNKNOWN if result["cpu"] is None else f"{result['cpu']:.2f}"
                previous = (copies, result["cpu"])
                failed = failed or result["status"] != 0
                phases, status = result["phases"], result["status"]
                if result["not_kept"] is not None:
                    status = f"{status} ({result['not_kept']}: its files were not kept)"
                print(f"{str(program)[-40:]:<40} {copies:>6} {count:>8} {phases.get('Loading_PDB_file', 0):>9.3f} "
                      f"{phases.get('Adding_residues', 0):>9.3f} {cpu:>8} {growth:>6} "
                      f"{result['peak']:>8s} {status}", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    __import__("script_start").refuse_body()
