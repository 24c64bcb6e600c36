"""The work of benchmarks/program_start.py (its usage is that file's USAGE): what the scripts'
start of a program costs, against a plain start and against older scripts."""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

if __name__ == "__main__":  # run by itself: refused as a script's body is, before it imports the scripts' modules
    sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "scripts" / "scripts_lib"))
    __import__("script_start").refuse_body(os.curdir)  # its entry is beside it

import script_run  # noqa: E402
from script_arguments import positive_int, refuse  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
MEDIAN_WALL = re.compile(r"^median time, 100-500 residues: wall ([0-9.]+) s", re.MULTILINE)
CALLS_IN_A_ROW = 10


def start_ratio(starts):
    """The medians of a run_program start and of a plain start of /bin/true, taken in turn."""
    ours, plain = [], []
    for _ in range(starts):
        began = time.perf_counter()
        script_run.run_program(["/bin/true"])
        ours.append(time.perf_counter() - began)
        began = time.perf_counter()
        subprocess.run(["/bin/true"], start_new_session=True, check=True)
        plain.append(time.perf_counter() - began)
    return statistics.median(ours), statistics.median(plain)


def script_output(checkout, words, scratch, said):
    """What checkout's script (words: its name in scripts/ and its arguments) prints, with the
    temporary folder ($TMPDIR) scratch; a run that fails ends the benchmark, saying as said."""
    done = script_run.run_program([sys.executable, str(checkout / "scripts" / words[0]), *words[1:]], capture=True,
                                  env=dict(os.environ, TMPDIR=str(scratch)))
    if done.status != 0:
        sys.exit(f"program_start.py: {checkout}'s {said} failed (status {done.status}):\n{done.stderr[-2000:]}")
    return done.stdout


def calls_in_a_row(checkout, words, scratch, said):
    """The wall time of CALLS_IN_A_ROW calls of checkout's script, one after the other."""
    began = time.perf_counter()
    for _ in range(CALLS_IN_A_ROW):
        script_output(checkout, words, scratch, said)
    return time.perf_counter() - began


def bench_run(checkout, jobs, tupex, structures, scratch):
    """The whole run's wall time of checkout's bench_tupex4.py and its median wall figure."""
    said = f"bench_tupex4.py -j {jobs}"
    began = time.perf_counter()
    output = script_output(checkout, ["bench_tupex4.py", "-j", str(jobs), "--tupex", str(tupex), "--dir",
                                      str(structures)], scratch, said)
    took = time.perf_counter() - began
    figure = MEDIAN_WALL.search(output)
    if figure is None:  # the script prints it only over such structures
        refuse(f"--dir {structures} holds no structure of 100 to 500 residues, whose median wall time is compared "
               f"({checkout}'s {said} printed none)")
    return took, float(figure.group(1))


def ratios(label, runs, older):
    """The medians of this checkout's figures and the older one's, and their ratio, said after label."""
    new, old = statistics.median(runs[ROOT]), statistics.median(runs[older])
    return f"{label} {new:.3f} s against {old:.3f} s (ratio {new / old:.3f})"


def main(usage):
    parser = argparse.ArgumentParser(description=usage.splitlines()[0])
    parser.add_argument("--starts", type=positive_int, default=200, help="starts of each kind")
    parser.add_argument("--older", type=Path, help="checkout of the older scripts to compare with")
    parser.add_argument("--rounds", type=positive_int, default=3, help="runs of each checkout's calls")
    parser.add_argument("-j", type=positive_int, nargs="+", default=[1, 8], help="structures run at once")
    parser.add_argument("--dir", type=Path, default=ROOT.parent / "shared" / "data" / "bench" / "dev")
    parser.add_argument("--tupex", type=Path, default=ROOT / "build" / "release" / "Tupex4")
    args = parser.parse_args()

    launcher = script_run._launcher
    for route in ("launcher", "fallback"):
        if route == "launcher" and launcher is None:
            print("launcher: not built (build/release/program_launcher is missing)")
            continue
        script_run._launcher = launcher if route == "launcher" else None
        ours, plain = start_ratio(args.starts)
        print(f"{route}: run_program {ours * 1e3:.2f} ms, plain start {plain * 1e3:.2f} ms, "
              f"ratio {ours / plain:.2f}", flush=True)
    script_run._launcher = launcher

    if args.older is None:
        return 0
    structures = sorted(args.dir.glob("*.pdb"), key=lambda pdb: pdb.stat().st_size)
    if not structures:
        refuse(f"no *.pdb in {args.dir}")
    checkouts = (args.older, ROOT)
    with tempfile.TemporaryDirectory(prefix="program_start_") as scratch, script_run.removed_on_stop(scratch):
        for jobs in args.j:
            runs = {checkout: [] for checkout in checkouts}
            for _ in range(args.rounds):
                for checkout in checkouts:
                    runs[checkout].append(bench_run(checkout, jobs, args.tupex.resolve(), args.dir.resolve(), scratch))
            whole, wall = ({checkout: [run[index] for run in runs[checkout]] for checkout in checkouts}
                           for index in (0, 1))
            print(f"-j {jobs}: " + ratios("whole run", whole, args.older) + ", "
                  + ratios("median wall", wall, args.older), flush=True)
        short_calls = [
            # what is printed, the script and its arguments
            ("bench_tupex4.py --help", ["bench_tupex4.py", "--help"]),
            (f"far_copies.py OUT {structures[0].name} --copies 2",
             ["far_copies.py", str(Path(scratch) / "copies.pdb"), str(structures[0]), "--copies", "2"]),
        ]
        for said, words in short_calls:
            runs = {checkout: [] for checkout in checkouts}
            for _ in range(args.rounds):
                for checkout in checkouts:
                    runs[checkout].append(calls_in_a_row(checkout, words, scratch, said))
            print(ratios(f"{CALLS_IN_A_ROW} calls of {said} in a row:", runs, args.older), flush=True)
    return 0
