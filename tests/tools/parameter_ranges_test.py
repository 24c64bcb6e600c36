"""Tupex4 accepts for each key of its parameter file the range that data/Tupex4.ini writes
beside the key. Every key whose comment gives a range (of the per-type sections, one
type's) is set, in a copy of the build's parameter file, just past each finite end of
that range and to each end it excludes; the run on crambin must end with status 1 and a
message that names the line and the key and states the same range, number for number.
The ranges are read by the fitting script's own parser.

Usage: parameter_ranges_test.py TUPEX4 BUILD_PARAMETER_FILE"""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts" / "scripts_lib"))
import fit_parameters_body as fit  # noqa: E402

SKIP = 77  # the test's SKIP_RETURN_CODE
program, build_file = Path(sys.argv[1]).resolve(), Path(sys.argv[2])
structure = fit.SHARED / "data" / "bench" / "dev" / "1CRN.pdb"
if not structure.exists():
    print(f"skipped: the input structure {structure} is missing")
    sys.exit(SKIP)


def shipped_keys(text):
    """(section, key) of every number the file gives; of the per-type sections only the first."""
    keys, section, typed = [], None, None
    for line in text.splitlines():
        s = line.strip()
        if s.startswith("[") and s.endswith("]"):
            section = s[1:-1].strip()
            if section.startswith("Extra_") and typed is None:
                typed = section
        elif "=" in s and not s.startswith(("#", ";")):
            if section.startswith("Extra_") and section != typed:
                continue
            key, value = (part.strip() for part in s.split("=", 1))
            try:
                float(value)
            except ValueError:
                continue  # a switch or a path
            keys.append((section, key))
    return keys


def refused_values(r):
    """Values the range refuses: just past each finite end, and each end it excludes."""
    values = []
    for end, excluded, outward in ((r.low, r.low_open, -1), (r.high, r.high_open, 1)):
        if end is not None:
            values.append(end + outward * max(1.0, abs(end)) * 1e-6)
            if excluded:
                values.append(end)
    return [f"{v:.10g}" for v in values]


def printed_range(text):
    """The Interval of a range as the program words it ("from a to b", "above a and at most
    b", "at most b", ...), or None for any other text."""
    found = re.fullmatch(r"from (\S+) to (\S+)", text)
    if found:
        return fit.Interval(float(found.group(1)), float(found.group(2)))
    r = fit.Interval()
    for part in text.split(" and "):
        words, _, number = part.rpartition(" ")
        if words in ("at least", "above"):
            r.low, r.low_open = float(number), words == "above"
        elif words in ("at most", "below"):
            r.high, r.high_open = float(number), words == "below"
        else:
            return None
    return r


def same(a, b):
    return (a.low, a.high, a.low_open, a.high_open) == (b.low, b.high, b.low_open, b.high_open)


shipped = (fit.ROOT / "data" / "Tupex4.ini").read_text()
build_text = build_file.read_text()
failures, rows = [], 0
with tempfile.TemporaryDirectory(prefix="parameter_ranges_") as scratch:
    folder = Path(scratch)
    parameters = folder / "Tupex4.ini"
    for section, key in shipped_keys(shipped):
        expected = fit.RANGES.get(key)
        if expected is None:
            failures.append(f"[{section}] {key}: data/Tupex4.ini gives no range beside the key")
            continue
        for value in refused_values(expected):
            rows += 1
            what = f"[{section}] {key} = {value} (data/Tupex4.ini: {expected})"
            text = fit.set_value(build_text, fit.Param(section, key, "text", None, None), value)
            parameters.write_text(text)
            line = fit.find_key(text.splitlines(), section, key) + 1
            run = subprocess.run([str(program), "-i", str(structure), "-o", str(folder / "model.pdb"),
                                  "-p", str(parameters)], cwd=folder, capture_output=True, text=True, timeout=60)
            error = next((s for s in run.stderr.splitlines() if s.startswith("Error:")), "")
            if run.returncode != 1 or f", line {line}, [{section}] {key}: " not in error:
                failures.append(f"{what}: status {run.returncode}, expected 1 with an error naming line {line} "
                                f"and the key; standard error: {run.stderr.strip()!r}")
                continue
            said = re.search(r"(?:the value must be|takes a number) (.*)$", error)
            printed = printed_range(said.group(1)) if said else None
            if printed is None or not same(printed, expected):
                failures.append(f"{what}: the program states {said.group(1) if said else error!r}")

for line in failures:
    print(line)
print(f"{rows} refused values checked, {len(failures)} failures")
sys.exit(1 if failures else 0)
