"""The work of scripts/bench_qova.py (its usage is that file's USAGE): processor time of qova
as its inputs grow, and whether two builds give the same models."""
import argparse
import json
import os
import random
import subprocess
from pathlib import Path

from output_checks import check_outputs, make_folder
from output_writer import write_output
from run_outputs import put_in_place, temporary_folder, work_folder
from script_arguments import given_first, output_path, program_folder, program_path, require_program
from script_run import UNKNOWN, clock, no_result, run_program

ROOT = Path(__file__).resolve().parents[2]  # the checkout, above scripts/scripts_lib/
DEV = ROOT.parent / "shared" / "data" / "bench" / "dev"

THREE_TO_ONE = {
    "ALA": "A", "ARG": "R", "ASN": "N", "ASP": "D", "CYS": "C", "GLN": "Q", "GLU": "E", "GLY": "G",
    "HIS": "H", "ILE": "I", "LEU": "L", "LYS": "K", "MET": "M", "PHE": "F", "PRO": "P", "SER": "S",
    "THR": "T", "TRP": "W", "TYR": "Y", "VAL": "V",
}

# Structures (file, chain) joined in order for a target of about the named length.
PIECES = {
    "116": [("1AKI", "A")],
    "232": [("1AKI", "A"), ("4LZT", "A")],
    "449": [("2SRC", "A")],
    "925": [("2SRC", "A"), ("7TAA", "A")],
    "1850": [("2SRC", "A"), ("7TAA", "A"), ("2SRC", "A"), ("7TAA", "A")],
}
BREAK_PIECES = [("2ISK", c) for c in "ABCDEFGH"] + [("2REG", "A"), ("2REG", "B"), ("4RDL", "A"), ("4RDL", "B")]


def residues_of(code, chain):
    """The chain's standard residues with a C-alpha, each a list of (name, atom line), first
    alternate location only, up to the chain's end."""
    residues, current, key = [], None, None
    for line in (DEV / f"{code}.pdb").read_text().splitlines():
        if line.startswith("ENDMDL"):
            break
        if not line.startswith("ATOM") or line[21] != chain or line[16] not in " A":
            continue
        name = line[17:20]
        if name not in THREE_TO_ONE or line[12:16].strip().startswith("H"):
            continue
        k = line[22:27]
        if k != key:
            key, current = k, []
            residues.append((name, current))
        current.append(line)
    return [(n, atoms) for n, atoms in residues if any(a[12:16] == " CA " for a in atoms)]


def joined(pieces):
    """The residues of the pieces, each piece moved 100 A further along x than the one before."""
    out = []
    for i, (code, chain) in enumerate(pieces):
        for name, atoms in residues_of(code, chain):
            out.append((name, [(a, 100.0 * i) for a in atoms]))
    return out


def template_text(residues, rng, noise, moved_in_8):
    lines, serial = [], 0
    for number, (name, atoms) in enumerate(residues, start=1):
        for line, shift in atoms:
            serial += 1
            x, y, z = (float(line[30:38]) + shift, float(line[38:46]), float(line[46:54]))
            spread = noise if (number - 1) % 8 < moved_in_8 else 0.0
            x, y, z = (v + rng.gauss(0.0, spread) for v in (x, y, z))
            lines.append(f"ATOM  {serial:5d} {line[12:16]} {name} {number:5d}    {x:8.3f}{y:8.3f}{z:8.3f}  1.00  0.00")
    return "\n".join(lines) + "\nEND\n"


def pieces_of(residues):
    """The shifts of the structures joined into a target, in order."""
    return sorted({shift for _, atoms in residues for _, shift in atoms})


def template_ids(residues, templates):
    """The names of a case's templates: one per joined piece when templates is 0."""
    if templates == 0:
        return [f"dm{t:02d}A" for t in range(len(pieces_of(residues)))]
    return [f"tm{t:02d}A" for t in range(templates)]


def case_files(residues, templates):
    """The names, relative to the case's folder, of what a case writes, in the order they take
    their places: its templates, its alignment, qova's log, and its output folder (ending in
    "/"), made anew by each run."""
    return [*(f"{tid}.atm" for tid in template_ids(residues, templates)), "case.pir", "qova.log", "out/"]


def make_case(folder, residues, templates, noise, moved_in_8, seed):
    seq = "".join(THREE_TO_ONE[name] for name, _ in residues)
    n = len(seq)
    rng = random.Random(seed)
    pir = []
    if templates == 0:  # one template per joined piece, each covering its own stretch: one domain each
        for tid, shift in zip(template_ids(residues, 0), pieces_of(residues)):
            mine = [(name, atoms) for name, atoms in residues if atoms[0][1] == shift]
            (folder / f"{tid}.atm").write_text(template_text(mine, rng, noise, moved_in_8))
            row = "".join(THREE_TO_ONE[name] if atoms[0][1] == shift else "-" for name, atoms in residues)
            pir += [f"C;query_length:{n} template:{tid} alignment:bench", f">P1;{tid}",
                    f"structureX:{tid}:1: :{len(mine)}: :bench::-1.00:-1.00", row + "*", ""]
    else:
        for tid in template_ids(residues, templates):
            (folder / f"{tid}.atm").write_text(template_text(residues, rng, noise, moved_in_8))
            pir += [f"C;query_length:{n} template:{tid} alignment:bench", f">P1;{tid}",
                    f"structureX:{tid}:1: :{n}: :bench::-1.00:-1.00", seq + "*", ""]
    pir += [f"C;query_length:{n} target:targ", ">P1;targ", f"sequence:targ:1: :{n}: :bench::-1.00:-1.00",
            seq + "*", ""]
    (folder / "case.pir").write_text("\n".join(pir) + "\n")
    return n


# What each kind of case takes after its underscore, in words and as a test.
SIZES = ", ".join(sorted(PIECES, key=int))
CASE_KINDS = {
    "grow": (f"N one of {SIZES}", lambda n: n in PIECES),
    "single": (f"N one of {SIZES}", lambda n: n in PIECES),
    "domains": (f"N one of {SIZES}", lambda n: n in PIECES),
    "templates": ("K a whole number from 1 on", lambda k: k.isdigit() and int(k) >= 1),
    "unfixed": ("K from 0 to 8", lambda k: k.isdigit() and int(k) <= 8),
    "breaks": (f"B from 1 to {len(BREAK_PIECES)}", lambda b: b.isdigit() and 1 <= int(b) <= len(BREAK_PIECES)),
}


def unknown_cases(names):
    """The names that are no case, and a sentence naming the valid ones."""
    def known(name):
        kind, _, size = name.partition("_")
        return kind in CASE_KINDS and CASE_KINDS[kind][1](size)
    valid = "; ".join(f"{kind}_{words.split()[0]} with {words}" for kind, (words, _) in CASE_KINDS.items())
    return [n for n in names if not known(n)], f"the cases are {valid}"


def case_pieces(name):
    """The structures (file, chain) a case joins into its target, in order."""
    kind, size = name.split("_")
    if kind == "templates":
        return PIECES["116"]
    if kind == "unfixed":
        return PIECES["449"]
    if kind == "breaks":
        return BREAK_PIECES[: int(size)]
    return PIECES[size]


def cases(names):
    made = {}
    for name in names:
        kind, size = name.split("_")
        residues = joined(case_pieces(name))
        if kind == "grow":
            made[name] = (residues, 3, 0.35, 8)
        elif kind == "single":
            made[name] = (residues, 1, 0.35, 8)
        elif kind == "templates":
            made[name] = (residues, int(size), 0.35, 8)
        elif kind == "unfixed":
            made[name] = (residues, 3, 0.35, int(size))
        elif kind == "domains":
            made[name] = (residues, 0, 0.0, 8)
        elif kind == "breaks":
            made[name] = (residues, 1, 0.0, 8)
    return made


def run_case(qova, app, r_dir, folder, kept_in):
    """Runs qova on the case written in folder, a work folder whose files then move to
    kept_in: its log names the case's files (qova names its templates by their absolute
    paths) where they are kept, as a run in kept_in would have."""
    out = folder / "out"
    out.mkdir()
    start = clock()
    with open(folder / "qova.log", "wb") as sink:
        ran = run_program([str(qova), f"{folder}/", "case.pir", "targ", f"{out}/", f"{app}/", f"{r_dir}/", "0", "d"],
                          stdout=sink, stderr=subprocess.STDOUT, cwd=str(folder))
    wall = clock() - start
    logged = (folder / "qova.log").read_bytes()
    (folder / "qova.log").write_bytes(logged.replace(os.fsencode(folder), os.fsencode(kept_in)))
    log = logged.decode(errors="replace")
    unfixed = sum(1 for l in log.splitlines() if l.startswith("currently checking: "))
    loops = sum(1 for l in log.splitlines() if l.startswith("loop:"))
    return {"status": ran.status, "cpu_s": ran.cpu_s, "wall_s": wall,
            "checks": unfixed, "loops": loops}


def program_folder_of(qova, build):
    """qova's program folder laid out with the qova found, through links to it, as Tupex4
    finds its parameter file beside its own file: <prefix>/lib/qova beside an installation's
    <prefix>/bin/qova, <build>/app beside a build's <build>/pipeline/qova; this checkout's
    build's for a qova with neither (a copy of the program alone)."""
    home = program_folder(qova).resolve().parent
    return next((folder for folder in (home / "lib" / "qova", home / "app") if folder.is_dir()), build / "app")


def model_files(out):
    return sorted(p for p in out.rglob("*.pdb") if p.is_file())


def main(usage):
    parser = argparse.ArgumentParser(description=usage, formatter_class=argparse.RawDescriptionHelpFormatter)
    build = ROOT / "build" / "release"
    parser.add_argument("--qova", type=program_path, default=build / "pipeline" / "qova")
    parser.add_argument("--app", help="qova's program folder; default the one installed or built with the qova run")
    parser.add_argument("--r", default=str(build / "tests" / "pipeline" / "fake_r"))
    parser.add_argument("--cases", default="grow_116,grow_232,grow_449,grow_925,templates_2,templates_4,"
                                           "templates_8,breaks_1,breaks_2,breaks_4,breaks_8")
    parser.add_argument("--work", type=output_path, default=None)
    parser.add_argument("--compare", default=None)
    parser.add_argument("--json", type=output_path, default=None)
    args = parser.parse_args()
    app = args.app if args.app is not None else str(program_folder_of(args.qova, build))
    unknown, valid = unknown_cases(args.cases.split(","))
    if unknown:
        parser.exit(2, f"bench_qova.py: no case {', '.join(map(repr, unknown))}: {valid}\n")

    def require(path, what, present):
        if not present(path):
            built = Path(os.path.realpath(path)).is_relative_to(build.resolve())  # a loop of links too
            parser.exit(2, f"bench_qova.py: {path}, {what}, is missing"
                           f"{': build it first (cmake --build build/release)' if built else ''}\n")

    def require_qova():
        # A name without a folder, found on neither the PATH nor here, or a link that leads to no program.
        if os.sep not in str(args.qova) or os.path.islink(args.qova):
            require_program(args.qova)
        require(args.qova, "the qova program", os.path.isfile)

    given_first(parser, args, [("qova", require_qova),
                               ("app", lambda: require(app, "qova's program folder", os.path.isdir)),
                               ("r", lambda: require(args.r, "the folder of R's stand-in", os.path.isdir)),
                               ("compare", lambda: require(args.compare or ".", "the folder to compare with",
                                                           os.path.isdir))])
    made = cases(args.cases.split(","))
    check_outputs([("--qova", args.qova), ("--app", app), ("--r", args.r), ("--compare", args.compare)],
                  [("--work", args.work, "folder",
                    [f"{name}/{file}" for name, (residues, templates, *_) in made.items()
                     for file in case_files(residues, templates)]),
                   ("--json", args.json, "file")],
                  # qova's program folder and R's are read with every folder below them, and so
                  # are the earlier run's models of a case and the development structures, which
                  # the cases are made from and the other benchmarks read.
                  whole=[("--app", app), ("--r", args.r), ("the development structures", DEV),
                         *[("the folder of --compare's models", Path(args.compare) / name / "out")
                           for name in made if args.compare]])
    work = Path(args.work or temporary_folder()).resolve()
    make_folder(work, "--work")
    results = []
    print(f"{'case':14s} {'residues':>8s} {'templ':>5s} {'loops':>5s} {'checks':>7s} {'cpu s':>8s} {'wall s':>8s}"
          f" {'status':>6s} {'models':>8s}")
    for name, (residues, templates, noise, moved_in_8) in made.items():
        folder = work / name
        # The case's inputs, log and models replace the earlier ones together once its run
        # has ended on its own; a run ended from outside leaves them as they were.
        with work_folder(work) as case_work:
            n = make_case(case_work, residues, templates, noise, moved_in_8, seed=56)
            r = run_case(Path(args.qova).resolve(), Path(app).resolve(), Path(args.r).resolve(), case_work,
                         folder)
            not_kept = no_result(r["status"])
            if not_kept is None:
                put_in_place(case_work, folder, case_files(residues, templates))
        r.update(case=name, residues=n, templates=templates)
        same = "-"
        if args.compare and not_kept is None:
            other = Path(args.compare).resolve() / name / "out"
            mine = model_files(folder / "out")
            theirs = model_files(other)
            rel = lambda files, base: [str(p.relative_to(base)) for p in files]
            differ = [p for p in mine if run_program(["cmp", "-s", str(p), str(other / p.relative_to(folder / "out"))]).status]
            same = "same" if rel(mine, folder / "out") == rel(theirs, other) and not differ else f"{len(differ)} differ"
            r["models"] = same
        cpu = UNKNOWN if r["cpu_s"] is None else f"{r['cpu_s']:.2f}"
        print(f"{name:14s} {n:8d} {templates:5d} {r['loops']:5d} {r['checks']:7d} {cpu:>8} {r['wall_s']:8.2f}"
              f" {r['status']:6d} {same:>8s}" + ("" if not_kept is None else f"  qova {not_kept}: the case's files "
                                                 "were not kept"), flush=True)
        results.append(r)
    if args.json:
        write_output(args.json, json.dumps(results, indent=1) + "\n", "--json")
    print(f"inputs, models and logs: {work}")


if __name__ == "__main__":
    __import__("script_start").refuse_body()
