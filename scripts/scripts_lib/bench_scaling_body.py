"""The work of scripts/bench_scaling.py (its usage is that file's USAGE): how Tupex4's
processor time grows with a static frame, with symmetry operators and with solvent."""
import argparse
import math
import subprocess
import sys
from pathlib import Path

from run_outputs import scratch_folder
from script_arguments import given_first, positive_int, program_path, require_file, require_program
from script_run import peak_text, run_program

ROOT = Path(__file__).resolve().parents[2]  # the checkout, above scripts/scripts_lib/
SHARED = ROOT.parent / "shared"
DEV = SHARED / "data" / "bench" / "dev"


def run(tupex, args, workdir):
    """Runs Tupex4; returns (processor seconds, peak MB as printed, exit status, log tail)."""
    log = workdir / "run.log"
    with open(log, "wb") as sink:
        ran = run_program([str(tupex), *args], stdout=sink, stderr=subprocess.STDOUT, cwd=workdir)
    text = log.read_text(errors="replace")
    failed = ran.status != 0 or "Error" in text
    return ran.cpu_s, peak_text(ran.peak_mb, ran.peak_upper_bound), failed, text[-300:]


def atom_lines(pdb):
    return [line for line in Path(pdb).read_text().splitlines() if line.startswith(("ATOM", "HETATM"))]


def copies_of(pdb, count, spacing=100.0):
    """The structure's ATOM records, copied count times along x, each copy its own chain."""
    chains = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    out, positions = [], []
    for c in range(count):
        for line in atom_lines(pdb):
            if not line.startswith("ATOM"):
                continue
            x, y, z = float(line[30:38]) + c * spacing, float(line[38:46]), float(line[46:54])
            # One copy keeps its own chains.
            chain = line[21] if count == 1 else chains[c % 26]
            out.append(f"{line[:21]}{chain}{line[22:30]}{x:8.3f}{y:8.3f}{z:8.3f}{line[54:]}")
            positions.append((x, y, z))
    return out, positions


def water_shell(positions, shell, spacing=3.1, closest=2.8):
    """Oxygen positions on a grid, farther than `closest` from every atom, within `shell` of one."""
    cell = max(shell, closest)
    grid = {}
    for p in positions:
        grid.setdefault(tuple(int(math.floor(v / cell)) for v in p), []).append(p)

    def nearest(q):
        key = tuple(int(math.floor(v / cell)) for v in q)
        best = float("inf")
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                for dz in (-1, 0, 1):
                    for p in grid.get((key[0] + dx, key[1] + dy, key[2] + dz), ()):
                        d = (p[0] - q[0]) ** 2 + (p[1] - q[1]) ** 2 + (p[2] - q[2]) ** 2
                        best = min(best, d)
        return math.sqrt(best)

    lo = [min(p[i] for p in positions) - shell for i in range(3)]
    hi = [max(p[i] for p in positions) + shell for i in range(3)]
    steps = [int((hi[i] - lo[i]) / spacing) + 1 for i in range(3)]
    waters = []
    for i in range(steps[0]):
        for j in range(steps[1]):
            for k in range(steps[2]):
                q = (lo[0] + i * spacing, lo[1] + j * spacing, lo[2] + k * spacing)
                # Keys of occupied cells hold every atom within `cell`.
                d = nearest(q)
                if closest < d <= shell:
                    waters.append(q)
    return waters


def write_frame(path, waters):
    lines = []
    for n, (x, y, z) in enumerate(waters):
        lines.append(f"HETATM{(n + 1) % 100000:5d}  O   HOH W{(n + 1) % 10000:4d}    {x:8.3f}{y:8.3f}{z:8.3f}  1.00  0.00"
                     f"           O")
    path.write_text("\n".join(lines) + "\nEND\n")


def frame(args, workdir):
    failures = 0
    print(f"{'case':34s} {'waters':>7s}" + "".join(f" {t.parent.parent.parent.name[:14]:>14s}" for t in args.tupex))
    for copies in args.copies:
        lines, positions = copies_of(args.pdb, copies)
        structure = workdir / f"copies{copies}.pdb"
        structure.write_text("\n".join(lines) + "\nEND\n")
        for shell in args.shell:
            waters = []
            per_copy = len(positions) // copies
            for c in range(copies):
                waters += water_shell(positions[c * per_copy:(c + 1) * per_copy], shell)
            frame_file = workdir / f"shell{copies}_{shell}.pdb"
            write_frame(frame_file, waters)
            for with_frame in (False, True):
                if not with_frame and shell != args.shell[0]:
                    continue
                options = ["-i", structure.name, "-o", "model.pdb"] + (["-f", frame_file.name] if with_frame else [])
                figures = []
                for tupex in args.tupex:
                    cpu, peak, failed, tail = run(tupex, options, workdir)
                    figures.append("failed" if failed else f"{cpu:7.2f}s {peak:>5s}MB")
                    if failed:
                        failures += 1
                        print(tail, file=sys.stderr)
                name = f"{Path(args.pdb).stem} x{copies}" + (f" shell {shell} A" if with_frame else " no frame")
                print(f"{name:34s} {len(waters) if with_frame else 0:7d}" + "".join(f" {f:>14s}" for f in figures),
                      flush=True)
    return failures


def packed_rotation(vector):
    """Angle, polar and azimuthal angle (degrees) and matrix of a rotation vector (radians)."""
    angle = math.sqrt(sum(x * x for x in vector))
    n = [x / angle for x in vector]
    c, s = math.cos(angle), math.sin(angle)
    cross = [[0, -n[2], n[1]], [n[2], 0, -n[0]], [-n[1], n[0], 0]]
    matrix = [[(c if i == j else 0.0) + (1 - c) * n[i] * n[j] + s * cross[i][j] for j in range(3)] for i in range(3)]
    return math.degrees(angle), math.degrees(math.acos(n[2])), math.degrees(math.atan2(n[1], n[0])), matrix


def packed_operators(count):
    """Lines of `count` distinct operators packed as tightly as the 0.001 rule allows."""
    side = math.ceil((count / 27) ** (1 / 3))
    lines = []
    for n in range(count):
        r, u = divmod(n, 27)
        i, j, k = r // (side * side), r // side % side, r % side
        angle, polar, azimuth, matrix = packed_rotation([0.03 + i * 0.00075, 0.02 + j * 0.00075, 0.04 + k * 0.00075])
        back = [0.0011 * (u // 9), 0.0011 * (u // 3 % 3), 0.0011 * (u % 3)]
        shift = [sum(matrix[a][b] * back[b] for b in range(3)) for a in range(3)]
        lines.append("x " + " ".join(f"{v:.15g}" for v in (angle, polar, azimuth, *shift)) + "\n")
    return lines


def operators(args, workdir):
    failures = 0
    print(f"{'operators':>10s}" + "".join(f" {t.parent.parent.parent.name[:14]:>14s}" for t in args.tupex))
    for count in args.count:
        path = workdir / f"operators{count}.txt"
        axes = -(-count // 30)
        with open(path, "w") as out:
            if args.packed:
                out.writelines(packed_operators(count))
            for n in range(0 if args.packed else count):
                if args.turned:
                    # Angle, then the axis's polar and azimuthal angles (a Fibonacci sphere).
                    polar = math.degrees(math.acos(1 - 2 * (n % axes + 0.5) / axes))
                    azimuth = (n % axes) * 137.50776405 % 360
                    out.write(f"x {2 + 4 * (n // axes) / 30:.5f} {polar:.5f} {azimuth:.5f} 0 0 0\n")
                else:
                    # Translations 1 A apart on a 64 x 64 x 16 grid, 2000 A and more away.
                    out.write(f"x 0 0 0 {2000 + n % 64} {2000 + (n // 64) % 64} {2000 + n // 4096}\n")
        figures = []
        for tupex in args.tupex:
            cpu, peak, failed, tail = run(tupex, ["-i", str(Path(args.pdb).resolve()), "-o", "model.pdb",
                                                  "-%", path.name], workdir)
            failed = failed and not ((args.turned or args.packed) and "onto the structure itself" in tail)
            figures.append("failed" if failed else f"{cpu:7.2f}s {peak:>5s}MB")
            if failed:
                failures += 1
                print(tail, file=sys.stderr)
        print(f"{count:10d}" + "".join(f" {f:>14s}" for f in figures), flush=True)
    return failures


def solvent(args, workdir):
    failures = 0
    print(f"{'case':34s}" + "".join(f" {t.parent.parent.parent.name[:14]:>14s}" for t in args.tupex))
    structure = [line for line in Path(args.pdb).read_text().splitlines()
                 if not line.startswith(("HETATM", "END", "MASTER", "CONECT"))]
    chains = "WXYZBCDEFGHIJKLMNOPQRSTUV"
    for count in args.waters:
        for record in ("ATOM", "HETATM"):
            lines = list(structure)
            for n in range(count):
                x, y, z = 200 + (n % 50) * 3.1, 200 + (n // 50 % 50) * 3.1, 200 + (n // 2500) * 3.1
                lines.append(f"{record:6s}{(n + 1) % 100000:5d}  O   HOH {chains[n // 9999]}{n % 9999 + 1:4d}    "
                             f"{x:8.3f}{y:8.3f}{z:8.3f}  1.00  0.00           O")
            path = workdir / f"solvent{count}_{record}.pdb"
            path.write_text("\n".join(lines) + "\nEND\n")
            figures = []
            for tupex in args.tupex:
                cpu, peak, failed, tail = run(tupex, ["-i", path.name, "-o", "model.pdb"], workdir)
                figures.append("failed" if failed else f"{cpu:7.2f}s {peak:>5s}MB")
                if failed:
                    failures += 1
                    print(tail, file=sys.stderr)
            name = f"{Path(args.pdb).stem} + {count} waters as {record}"
            print(f"{name:34s}" + "".join(f" {f:>14s}" for f in figures), flush=True)
    return failures


def main(usage):
    parser = argparse.ArgumentParser(description=usage.splitlines()[0])
    sub = parser.add_subparsers(dest="case", required=True)
    f = sub.add_parser("frame")
    f.add_argument("--pdb", default=str(DEV / "2ISK.pdb"))
    f.add_argument("--copies", type=positive_int, nargs="+", default=[1])
    f.add_argument("--shell", type=float, nargs="+", default=[11.0])
    o = sub.add_parser("operators")
    o.add_argument("--pdb", default=str(DEV / "1CRN.pdb"))
    o.add_argument("--count", type=positive_int, nargs="+", default=[8192, 16384, 32768, 65535])
    layout = o.add_mutually_exclusive_group()
    layout.add_argument("--turned", action="store_true")
    layout.add_argument("--packed", action="store_true")
    w = sub.add_parser("solvent")
    w.add_argument("--pdb", default=str(DEV / "1AKI.pdb"))
    w.add_argument("--waters", type=positive_int, nargs="+", default=[12500, 25000, 50000, 100000])
    for p in (f, o, w):
        p.add_argument("--tupex", type=program_path, nargs="+", default=[ROOT / "build" / "release" / "Tupex4"])
    args = parser.parse_args()
    given_first({"frame": f, "operators": o, "solvent": w}[args.case], args,
                [("tupex", lambda: [require_program(t) for t in args.tupex]),
                 ("pdb", lambda: require_file(args.pdb, "the structure"))])
    args.tupex = [t.resolve() for t in args.tupex]
    with scratch_folder() as workdir:
        failures = {"frame": frame, "solvent": solvent, "operators": operators}[args.case](args, workdir)
    return 1 if failures else 0


if __name__ == "__main__":
    __import__("script_start").refuse_body()
