"""The fitting script's steps stay within the ranges Tupex4 accepts, read from the shipped
parameter file: every key the search steps has its range there, a step past a range's end
is cut back to it, and a per-type value keeps its product with its multiplier in range."""
import sys
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
import fit_parameters as fit  # noqa: E402

shipped = (fit.ROOT / "data" / "Tupex4.ini").read_text()
failures = []


def expect(what, got, wanted):
    if got != wanted:
        failures.append(f"{what}: {got!r}, expected {wanted!r}")


def param(section, key):
    return next(p for p in fit.all_params() if p.section == section and p.key == key)


expect("stepped keys without a range in data/Tupex4.ini",
       [p.name for p in fit.all_params() if p.kind != "switch" and p.key not in fit.RANGES], [])

boost = param("HydrogenBonds", "qq_Boost")
frm_rt = param("Params_ALL", "frmRT")
ser_rt = param("Extra_SER", "cfrmRT")
slow = fit.set_value(shipped, frm_rt, 0.04)
cases = [
    ("qq_Boost 800 steps up to the range's end", boost.moves(800, shipped), [1000.0, 533.3]),
    ("qq_Boost at the range's end steps only down", boost.moves(1000, shipped), [666.7]),
    ("qq_Boost 600 -> 800 goes on to the range's end", boost.further(600, 800, shipped), 1000.0),
    ("OptDistance 3.4 steps up to the search's own limit", param("HydrogenBonds", "OptDistance").moves(3.4, shipped), [3.5, 3.2]),
    ("SER cfrmRT 0.015 steps down to 0.01", ser_rt.moves(0.015, shipped), [0.03, 0.01]),
    # 0.25 times frmRT 0.04 is the smallest product Tupex4 takes: SER's cfrmRT goes no lower.
    ("SER cfrmRT under frmRT 0.04", ser_rt.moves(0.25, slow), [0.5]),
    # frmRT's window keeps SER's 0.25 and PHE's 2 in range.
    ("frmRT 0.05 steps down to 0.04", frm_rt.moves(0.05, shipped), [0.1, 0.04]),
]
for what, got, wanted in cases:
    expect(what, got, wanted)

for line in failures:
    print(line)
sys.exit(1 if failures else 0)
