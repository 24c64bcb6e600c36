"""The work of scripts/bench_tupex4.py (its usage is that file's USAGE): accuracy and speed of
Tupex4 on a folder of crystal structures."""
import argparse
import json
import math
import os
import statistics
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from output_checks import check_outputs, make_folder, tupex_inputs
from output_writer import write_output
from run_outputs import put_in_place, temporary_folder, work_folder
from script_arguments import given_first, output_path, positive_int, program_path, refuse, require_program
from script_run import clock, error_line, no_result, peak_text, run_program

ROOT = Path(__file__).resolve().parents[2]  # the checkout, above scripts/scripts_lib/
SHARED = ROOT.parent / "shared"
SCORER = SHARED / "tools" / "score_sidechains.py"


def written(pdb):
    """The names of the files run_one writes for a structure, in the order they take their
    places: its log and its model."""
    return pdb.stem + ".log", pdb.name


def run_one(tupex, pdb, out_dir, extra):
    """Packs and scores one structure, in any thread. A run or scoring that a signal ended
    is the structure's failure, with the negative status; a stopping signal the script
    received itself stops it instead (run_program raises Stopped). The model and the log
    replace the earlier ones in out_dir together once the run has ended on its own, also
    when it failed or crashed; a run ended from outside, or that met a limit of the session
    or the machine, is no result of its own (not_kept says why), which leaves the earlier ones
    as they were. A failed run's error is Tupex4's error line."""
    with work_folder(out_dir) as work:
        log, model = (work / name for name in written(pdb))
        start = clock()
        with open(log, "wb") as sink:
            # The program by its path, which a word without a folder ("./Tupex4" as pathlib
            # gives it) would not be: the system would look for it on the PATH.
            ran = run_program([os.path.abspath(tupex), "-i", str(pdb), "-o", str(model), *extra],
                              stdout=sink, stderr=subprocess.STDOUT)
        status = ran.status
        wall = clock() - start
        text = log.read_text(errors="replace")
        not_kept = no_result(status, text)
        if not_kept is None:
            put_in_place(work, out_dir, written(pdb))
    log, model = (out_dir / name for name in written(pdb))
    result = {"name": pdb.stem, "wall_s": wall, "cpu_s": ran.cpu_s,
              "peak_mb": ran.peak_mb, "peak_mb_upper_bound": ran.peak_upper_bound, "status": status,
              "log": str(log) if not_kept is None else None, "not_kept": not_kept}
    if status > 0:
        result["error"] = error_line(text)
    if result["status"] != 0 or not model.exists():
        result["failed"] = True
        return result
    scored = run_program([sys.executable, str(SCORER), str(pdb), str(model), "--json"], capture=True)
    if scored.status != 0:
        result.update(failed=True, score_status=scored.status, score_error=scored.stderr.strip())
        return result
    score = json.loads(scored.stdout)
    result.update(failed=False, residues=score["residues_reference"], counts=score["counts"],
                  rmsd=score["rmsd"], rmsd_atoms=score["rmsd_atoms"], per_type=score["per_type"])
    return result


def percent(ok_n):
    ok, n = ok_n
    return f"{100.0 * ok / n:6.2f}" if n else "   n/a"


def main(usage):
    parser = argparse.ArgumentParser(description=usage.splitlines()[0])
    parser.add_argument("-j", type=positive_int, default=1, help="structures run at once")
    parser.add_argument("--dir", type=Path, default=SHARED / "data" / "bench" / "dev")
    parser.add_argument("--tupex", type=program_path, default=ROOT / "build" / "release" / "Tupex4")
    parser.add_argument("--keep", type=output_path, help="folder that keeps the models and logs")
    parser.add_argument("--json", type=output_path, help="file that receives every figure")
    parser.add_argument("extra", nargs="*", help="options passed to Tupex4 (after --)")
    args = parser.parse_args()

    structures = sorted(args.dir.glob("*.pdb"))

    def require_structures():
        if not structures:
            refuse(f"no *.pdb in {args.dir}")

    given_first(parser, args, [("tupex", lambda: require_program(args.tupex)), ("dir", require_structures)])
    check_outputs([*tupex_inputs("--tupex", args.tupex), ("the scoring script", SCORER), ("--dir", args.dir),
                   *[("the structure", pdb) for pdb in structures],
                   *[("the Tupex4 option", word) for word in args.extra if Path(word).exists()]],
                  [("--json", args.json, "file"),
                   ("--keep", args.keep, "folder", [name for pdb in structures for name in written(pdb)])])
    out_dir = args.keep or Path(temporary_folder())
    make_folder(out_dir, "--keep")

    with ThreadPoolExecutor(max_workers=args.j) as pool:
        results = list(pool.map(lambda p: run_one(args.tupex, p, out_dir, args.extra), structures))

    print(f"{'structure':10s} {'res':>5s} {'chi1 %':>7s} {'chi1+2 %':>8s} {'RMSD':>6s} {'wall s':>7s} {'cpu s':>7s} "
          f"{'peak MB':>8s}")
    pooled = {"chi1": [0, 0], "chi1+2": [0, 0]}
    sq, atoms = 0.0, 0
    for r in results:
        if r["failed"]:
            if r["log"]:
                print(f"{r['name']:10s} FAILED (status {r['status']}, see {r['log']})")
            else:
                print(f"{r['name']:10s} FAILED (status {r['status']}, {r['not_kept']}: its model and log were not "
                      "kept)")
            continue
        for k in pooled:
            pooled[k][0] += r["counts"][k][0]
            pooled[k][1] += r["counts"][k][1]
        if r["rmsd"] is not None:
            sq += r["rmsd"] ** 2 * r["rmsd_atoms"]
            atoms += r["rmsd_atoms"]
        rmsd = f"{r['rmsd']:6.3f}" if r["rmsd"] is not None else "   n/a"
        print(f"{r['name']:10s} {r['residues']:5d} {percent(r['counts']['chi1']):>7s} "
              f"{percent(r['counts']['chi1+2']):>8s} {rmsd} {r['wall_s']:7.2f} {r['cpu_s']:7.2f} "
              f"{peak_text(r['peak_mb'], r['peak_mb_upper_bound'], 1):>8s}")

    done = [r for r in results if not r["failed"]]
    failures = len(results) - len(done)
    mid = [r["wall_s"] for r in done if 100 <= r["residues"] <= 500]
    largest = max(done, key=lambda r: r["residues"]) if done else None
    print()
    print(f"structures: {len(results)}, failures: {failures}")
    print(f"pooled chi1 within 40 deg:   {percent(pooled['chi1'])} %  ({pooled['chi1'][0]}/{pooled['chi1'][1]})")
    print(f"pooled chi1+2 within 40 deg: {percent(pooled['chi1+2'])} %  ({pooled['chi1+2'][0]}/{pooled['chi1+2'][1]})")
    if atoms:
        print(f"pooled side-chain RMSD:      {math.sqrt(sq / atoms):.3f} A over {atoms} atoms")
    if mid:
        cpu = [r["cpu_s"] for r in done if 100 <= r["residues"] <= 500]
        print(f"median time, 100-500 residues: wall {statistics.median(mid):.3f} s, "
              f"processor {statistics.median(cpu):.3f} s ({len(mid)} structures)")
    if done:
        # A run whose peak is not known (its launcher was killed) is passed over; one that
        # ended well has its own.
        most = max((r for r in results if r["peak_mb"] is not None), key=lambda r: r["peak_mb"])
        print(f"total wall time: {sum(r['wall_s'] for r in results):.1f} s, "
              f"largest peak memory: {peak_text(most['peak_mb'], most['peak_mb_upper_bound'])} MB")
    if largest:
        print(f"largest structure: {largest['name']} ({largest['residues']} residues) wall "
              f"{largest['wall_s']:.2f} s, processor {largest['cpu_s']:.2f} s, "
              f"{peak_text(largest['peak_mb'], largest['peak_mb_upper_bound'])} MB")
    if args.json:
        write_output(args.json, json.dumps(results, indent=1) + "\n", "--json")
    if not args.keep:
        print(f"models and logs: {out_dir}")
    return 1 if failures else 0


if __name__ == "__main__":
    __import__("script_start").refuse_body()
