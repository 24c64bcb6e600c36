"""The fitting script's steps stay within the ranges Tupex4 accepts, read from the shipped
parameter file: every key the search steps has its range there, a step past a range's end
is cut back to it, and a per-type value keeps its product with its multiplier in range. Its
cache finds a result only under the same inputs, and takes a stored run as a result only
when no signal from outside or limit of the session ended it. A failed run's reason is
Tupex4's error line."""
import os
import subprocess
import sys
import tempfile
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts" / "scripts_lib"))
import fit_parameters_body as fit  # noqa: E402
import script_run  # noqa: E402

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

# A cached evaluation is found again only for the same parameter text, program, library and
# structure contents: a rebuilt program or a changed structure of the same name runs anew.
with tempfile.TemporaryDirectory() as scratch:
    scratch = Path(scratch)
    files = {name: scratch / name for name in ("Tupex4", "other_Tupex4", "bbDepRotLib.bin", "other_lib.bin",
                                               "dev/1CRN.pdb", "changed/1CRN.pdb")}
    for path in files.values():
        path.parent.mkdir(exist_ok=True)
        path.write_text(str(path))

    def place(program, library, structure, text="[RotLib]\n"):
        evaluator = fit.Evaluator(files[program], files[library], [files[structure]], scratch / "cache",
                                  [min(os.sched_getaffinity(0))])
        evaluator.pool.shutdown()
        return evaluator.result_file(evaluator.folder(text), files[structure])

    first = place("Tupex4", "bbDepRotLib.bin", "dev/1CRN.pdb")
    expect("the same inputs find the same result", place("Tupex4", "bbDepRotLib.bin", "dev/1CRN.pdb"), first)
    for what, other in [
        ("another program", place("other_Tupex4", "bbDepRotLib.bin", "dev/1CRN.pdb")),
        ("another library", place("Tupex4", "other_lib.bin", "dev/1CRN.pdb")),
        ("another structure of the same name", place("Tupex4", "bbDepRotLib.bin", "changed/1CRN.pdb")),
        ("another parameter text", place("Tupex4", "bbDepRotLib.bin", "dev/1CRN.pdb", "[RotLib]\n\n")),
    ]:
        expect(f"{what} finds the first result", other == first, False)

# A stored run is a result of its parameters when its programs ended on their own or
# crashed (a signal of their own fault), whichever program it was; not when a signal from
# outside or a limit of the session ended one (earlier versions stored a limit's as a
# crash), nor a failure stored without its status by earlier versions.
for what, stored, wanted in [
    ("a success", {"failed": False}, True),
    ("a failure of Tupex4", {"failed": True, "status": 1}, True),
    ("a failure stored without its status", {"failed": True}, False),
    ("Tupex4 ended by SIGSEGV", {"failed": True, "status": -11}, True),
    ("Tupex4 ended by SIGTRAP", {"failed": True, "status": -5}, True),
    ("Tupex4 ended by SIGXCPU", {"failed": True, "status": -24}, False),
    ("Tupex4 ended by SIGXFSZ", {"failed": True, "status": -25}, False),
    ("Tupex4 ended by SIGKILL", {"failed": True, "status": -9}, False),
    ("Tupex4 refusing its parameters", {"failed": True, "status": 1, "error": "Error: OptDistance: 'abc'"}, True),
    ("Tupex4 out of memory", {"failed": True, "status": 2, "error": "Error: Memory ran out: the run needs"}, False),
    ("Tupex4 at a file-size limit", {"failed": True, "status": 2,
                                     "error": "Error: Can't write the output file m.pdb (File too large)"}, False),
    ("Tupex4 failed with a timing line stored as reason", {"failed": True, "status": 2,
                                                          "error": '<Timing tag = "Tupex4_Execution" />'}, False),
    ("Tupex4 ended by SIGINT", {"failed": True, "status": -2}, False),
    ("the scoring ended by SIGABRT", {"failed": True, "status": 0, "score_status": -6}, True),
    ("the scoring ended by SIGTERM", {"failed": True, "status": 0, "score_status": -15}, False),
]:
    expect(f"{what} is a result", fit.is_result(stored), wanted)

# A failed run's reason is Tupex4's error line, also when the timing line of the whole run
# follows it (a run that fails once begun) or the place of an assertion does; a log without
# one gives its last line that is no timing line.
timing = '\n<Timing tag = "Tupex4_Execution"  duration = "0.767" />\n'
for what, log, wanted in [
    ("an error before the run began", "\nError: OptDistance: 'abc' is not a number\n",
     "Error: OptDistance: 'abc' is not a number"),
    ("an error with a timing line after it", '\n<Timing tag = "Resolving_Disulfide_Bonds"  duration = "0.001" />\n\n\n'
     "Error: Memory ran out: the run needs more memory than the system gives it\n" + timing,
     "Error: Memory ran out: the run needs more memory than the system gives it"),
    ("an assertion's error",
     '\n\nError: Buffer overflow\nAssertion of "n < 4" faild.\nfile "Residue" line 9\n' + timing,
     "Error: Buffer overflow"),
    ("a log without an error line", "packing\nthe run stopped early\n" + timing, "the run stopped early"),
    ("an empty log", "", ""),
]:
    expect(f"the reason of {what}", script_run.error_line(log), wanted)

# The default cache is the user's own, never one folder of the shared temporary folder.
for environment, wanted in [({"XDG_CACHE_HOME": "/home/u/cache"}, "/home/u/cache/tupex4/fit_parameters"),
                            ({"XDG_CACHE_HOME": "", "HOME": "/home/u"}, "/home/u/.cache/tupex4/fit_parameters")]:
    saved = dict(os.environ)
    os.environ.update(environment)
    expect(f"default cache with {environment}", str(fit.default_cache()), wanted)
    os.environ.clear()
    os.environ.update(saved)

# --help gives the rules and the selectors of --params.
shown = subprocess.run([sys.executable, str(fit.ROOT / "scripts" / "fit_parameters.py"), "--help"],
                       capture_output=True, text=True)
for text in ("2-fold cross-validation", "Selectors for --params", '"types" (all per-type values)'):
    expect(f"--help shows {text!r}", (shown.returncode, text in shown.stdout), (0, True))

for line in failures:
    print(line)
sys.exit(1 if failures else 0)
