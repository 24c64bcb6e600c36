#!/usr/bin/env python3
"""What the scripts' start of a program costs, against a plain start and against older scripts.

Usage:
  benchmarks/program_start.py [--starts N] [--older FOLDER] [--rounds N] [-j N ...]
                              [--dir FOLDER] [--tupex PROGRAM]

Starts /bin/true N times (default 200) by the scripts' run_program and as many times by
subprocess.run with start_new_session=True, one after the other in turn, and prints the
median of each and their ratio, once through the launcher the build makes
(build/release/program_launcher) and once through the fallback that sets the program up
in Python.

With --older, a checkout of older scripts (such as `git worktree add ../older 0970c2b`,
which finds ../shared as this checkout does), runs scripts/bench_tupex4.py of the older
checkout and of this one in turn, --rounds times each (default 3), with each -j given
(default 1 and 8), both on the same --tupex (default this checkout's
build/release/Tupex4) and --dir (default ../shared/data/bench/dev), and prints, per -j,
the median whole run (wall time of the script) and the median of the script's own "median
time, 100-500 residues: wall" figure of each, and their ratios (this checkout's over the
older one's).
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.dont_write_bytecode = True  # no compiled copy of the scripts in the source tree
sys.path.insert(0, str(ROOT / "scripts"))
import script_run  # noqa: E402

MEDIAN_WALL = re.compile(r"^median time, 100-500 residues: wall ([0-9.]+) s", re.MULTILINE)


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


def bench_run(checkout, jobs, tupex, structures):
    """The whole run's wall time of checkout's bench_tupex4.py and its median wall figure."""
    began = time.perf_counter()
    done = subprocess.run([sys.executable, str(checkout / "scripts" / "bench_tupex4.py"), "-j", str(jobs),
                           "--tupex", str(tupex), "--dir", str(structures)],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    took = time.perf_counter() - began
    figure = MEDIAN_WALL.search(done.stdout)
    if done.returncode != 0 or figure is None:
        sys.exit(f"program_start.py: {checkout}'s bench_tupex4.py -j {jobs} failed (status {done.returncode}):\n"
                 f"{done.stderr[-2000:]}")
    return took, float(figure.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--starts", type=int, default=200, help="starts of each kind")
    parser.add_argument("--older", type=Path, help="checkout of the older scripts to compare bench_tupex4.py with")
    parser.add_argument("--rounds", type=int, default=3, help="runs of each checkout's bench_tupex4.py per -j")
    parser.add_argument("-j", type=int, nargs="+", default=[1, 8], help="structures run at once")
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
              f"ratio {ours / plain:.2f}")
    script_run._launcher = launcher

    if args.older is None:
        return 0
    for jobs in args.j:
        runs = {ROOT: [], args.older: []}
        for _ in range(args.rounds):
            for checkout in (args.older, ROOT):
                runs[checkout].append(bench_run(checkout, jobs, args.tupex.resolve(), args.dir.resolve()))
        (new_whole, new_wall), (old_whole, old_wall) = (
            [statistics.median(figures) for figures in zip(*runs[checkout])] for checkout in (ROOT, args.older))
        print(f"-j {jobs}: whole run {new_whole:.2f} s against {old_whole:.2f} s (ratio {new_whole / old_whole:.3f}), "
              f"median wall {new_wall:.3f} s against {old_wall:.3f} s (ratio {new_wall / old_wall:.3f})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
