"""The work of scripts/fit_parameters.py (its usage is that file's USAGE): fit the values of
Tupex4's parameter file by 2-fold cross-validation."""
import argparse
import hashlib
import json
import math
import os
import queue
import random
import re
import secrets
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import bench_tupex4_body as bench_tupex4  # run_one: one structure packed and scored
from output_checks import check_outputs, make_folder, tupex_inputs
from output_writer import write_output
from run_outputs import work_folder
from script_arguments import (decimal_number, given_first, output_path, processors, program_folder, program_path,
                              refuse, require_file, require_program, whole_number)
from script_run import at_a_limit, clock, ended_by, ended_from_outside

ROOT = bench_tupex4.ROOT
SHARED = bench_tupex4.SHARED

# Residue types with side-chain torsions and their number of chis, hydroxyl torsions
# included (the sigma boosts of chi k exist for k up to this count).
CHI_COUNT = {"ARG": 4, "ASN": 2, "ASP": 2, "CYS": 1, "GLN": 3, "GLU": 3, "HIS": 2, "ILE": 2, "LEU": 2,
             "LYS": 4, "MET": 3, "PHE": 2, "PRO": 2, "SER": 2, "THR": 2, "TRP": 2, "TYR": 3, "VAL": 1}
# Types searched first: those where most chi1 is lost, then the aromatic rings.
TYPE_ORDER = ["SER", "GLU", "LYS", "GLN", "ARG", "PHE", "TYR", "ASN", "ASP", "HIS", "THR", "MET", "CYS",
              "LEU", "ILE", "VAL", "TRP", "PRO"]
PROBABILITY_LADDER = [0.8, 0.9, 0.95, 0.98, 0.99, 1.0]
# A per-type key and the key of [Params_ALL] that multiplies it; Tupex4 checks the product
# against the per-type key's range.
MULTIPLIERS = {"cLogCoeff": "LogCoeff", "cfrmRT": "frmRT",
               **{f"cfrmSB_Chi{k}": f"frmSB_Chi{k}" for k in range(1, 5)}}

# ---- the ranges Tupex4 accepts, as data/Tupex4.ini writes them beside the keys ----

_BOUND = r"(-?[0-9.]+(?:e-?[0-9]+)?)"
_INTERVAL = re.compile(r"([\[(])\s*" + _BOUND + r"\s*,\s*" + _BOUND + r"\s*([\])])")
_NAME = r"[A-Za-z_]+?\d?(?:\.\.\d)?"
_NAMED = re.compile(r"\b(" + _NAME + r"(?:\s+and\s+" + _NAME + r")*)\s+(?=[\[(]\s*-?[0-9])")
_ONE_NAME = re.compile(r"([A-Za-z_]+?)(\d?)(?:\.\.(\d))?")


class Interval:
    """A range of numbers; an end that is None is unbounded."""

    def __init__(self, low=None, high=None, low_open=False, high_open=False):
        self.low, self.high, self.low_open, self.high_open = low, high, low_open, high_open

    def __repr__(self):
        return f"{'(' if self.low_open else '['}{self.low}, {self.high}{')' if self.high_open else ']'}"

    def holds(self, v):
        return ((self.low is None or v > self.low or (v == self.low and not self.low_open)) and
                (self.high is None or v < self.high or (v == self.high and not self.high_open)))

    def clamp(self, v):
        """v cut back to the end it passes, or None when that end is excluded."""
        if self.low is not None and v <= self.low and not self.holds(v):
            return None if self.low_open else self.low
        if self.high is not None and v >= self.high and not self.holds(v):
            return None if self.high_open else self.high
        return v

    def meet(self, other):
        low, low_open = self.low, self.low_open
        if other.low is not None and (low is None or other.low > low or (other.low == low and other.low_open)):
            low, low_open = other.low, other.low_open
        high, high_open = self.high, self.high_open
        if other.high is not None and (high is None or other.high < high or (other.high == high and other.high_open)):
            high, high_open = other.high, other.high_open
        return Interval(low, high, low_open, high_open)

    def divided(self, factor):
        """The values whose product with a positive factor lies in this range."""
        return Interval(None if self.low is None else self.low / factor,
                        None if self.high is None else self.high / factor, self.low_open, self.high_open)


def _interval(match):
    return Interval(float(match.group(2)), float(match.group(3)), match.group(1) == "(", match.group(4) == ")")


def program_ranges(text):
    """Key -> Interval from the comments of a parameter file written as data/Tupex4.ini is:
    "Range: <range>." for the keys under the comment, "<key> <range>" (also "<key>1..4"
    and "<key> and <key> <range>") for named keys; a range is "[a, b]" (a round bracket
    excludes its end), "at most b" or "any number"."""
    ranges, pending, comment = {}, None, []
    for line in text.splitlines() + [""]:
        s = line.strip()
        if s.startswith(("#", ";")):
            comment.append(s.lstrip("#;").strip())
            continue
        if comment:
            block = " ".join(comment)
            comment, pending = [], None
            for part in re.split(r"(?<=[.;])\s+", block):
                at = part.find("Range: ")
                if at >= 0:
                    said = part[at + len("Range: "):]
                    found = _INTERVAL.match(said)
                    if found:
                        pending = _interval(found)
                    elif said.startswith("at most "):
                        pending = Interval(high=float(re.match(_BOUND, said[len("at most "):]).group(1)))
                    elif said.startswith("any number"):
                        pending = Interval()
                    continue
                for named in _NAMED.finditer(part):
                    found = _INTERVAL.match(part, named.end())
                    if not found:
                        continue
                    for name in re.split(r"\s+and\s+", named.group(1)):
                        stem, first, last = _ONE_NAME.fullmatch(name).groups()
                        keys = [f"{stem}{k}" for k in range(int(first), int(last) + 1)] if last else [stem + first]
                        for key in keys:
                            ranges[key] = _interval(found)
        if s.startswith("["):
            pending = None
        elif "=" in s and pending is not None:
            ranges.setdefault(s.split("=", 1)[0].strip(), pending)
    return ranges


RANGES = program_ranges((ROOT / "data" / "Tupex4.ini").read_text())


class Param:
    """One value of the parameter file with the steps the search takes on it."""

    def __init__(self, section, key, kind, step, default, low=None, high=None):
        self.section, self.key, self.kind = section, key, kind
        self.step, self.default, self.low, self.high = step, default, low, high

    @property
    def name(self):
        prefix = self.section[len("Extra_"):] + "/" if self.section.startswith("Extra_") else ""
        return prefix + self.key

    def window(self, text):
        """The values the key may take in the file: the search's own limits within the
        range Tupex4 accepts, a per-type value's product with its multiplier included."""
        w = Interval(self.low, self.high).meet(RANGES.get(self.key, Interval()))
        if self.key in MULTIPLIERS:
            common = number(text, "Params_ALL", MULTIPLIERS[self.key], 1.0)
            if common > 0:
                w = w.meet(RANGES[self.key].divided(common))
        elif self.section == "Params_ALL":
            typed = next((t for t, c in MULTIPLIERS.items() if c == self.key), None)
            for t in CHI_COUNT if typed else []:
                own = number(text, "Extra_" + t, typed, 1.0)
                if own > 0:
                    w = w.meet(RANGES[typed].divided(own))
        return w

    @staticmethod
    def _within(values, window):
        """The values cut back to the window and rounded, those still in it."""
        out = []
        for v in values:
            v = window.clamp(v)
            if v is not None and window.holds(round_value(v)):
                out.append(round_value(v))
        return out

    def moves(self, value, text):
        """Candidate values (up, down) from the current value, the current step, each cut
        back to the key's window."""
        if self.kind == "switch":
            return [not value]
        if self.kind == "ladder":
            i = min(range(len(PROBABILITY_LADDER)), key=lambda k: abs(PROBABILITY_LADDER[k] - value))
            out = [PROBABILITY_LADDER[k] for k in (i + 1, i - 1) if 0 <= k < len(PROBABILITY_LADDER)]
            return [v for v in out if v != value]
        if self.kind == "factor":
            out = [value * self.step, value / self.step]
        else:
            out = [value + self.step, value - self.step]
        moved = []
        for v in self._within(out, self.window(text)):
            if v != value and v not in moved:
                moved.append(v)
        return moved

    def further(self, old, new, text):
        """The next value in the direction old -> new, or None."""
        if self.kind == "switch":
            return None
        if self.kind == "ladder":
            i = PROBABILITY_LADDER.index(new) if new in PROBABILITY_LADDER else None
            if i is None:
                return None
            k = i + (1 if new > old else -1)
            return PROBABILITY_LADDER[k] if 0 <= k < len(PROBABILITY_LADDER) else None
        v = new * (new / old) if self.kind == "factor" else new + (new - old)
        within = self._within([v], self.window(text))
        return within[0] if within and within[0] != new else None

    def shrink(self):
        if self.kind == "factor":
            self.step = math.sqrt(self.step)
        elif self.kind == "step":
            self.step /= 2.0


def round_value(v):
    return float(f"{v:.4g}")


def all_params():
    """Every value the search may change, in search order."""
    out = []
    for t in TYPE_ORDER[:7]:
        out += type_params(t)
    out += [
        Param("HydrogenBonds", "qq_Boost", "factor", 1.5, 40.0, low=1.0),
        Param("HydrogenBonds", "OptDistance", "step", 0.2, 2.3, low=1.5, high=3.5),
        Param("HydrogenBonds", "OptDistVar", "factor", 1.4, 0.6, low=0.1),
        Param("HydrogenBonds", "Max_H_angle", "step", 10.0, 30.0, low=5.0, high=90.0),
        Param("HydrogenBonds", "Max_O_angle", "step", 10.0, 35.0, low=5.0, high=90.0),
        Param("Params_ALL", "LogCoeff", "factor", 1.5, 1.0),
        Param("Params_ALL", "frmRT", "factor", 2.0, 1.0),
        *[Param("Params_ALL", f"frmSB_Chi{k}", "factor", 1.5, 1.0) for k in range(1, 5)],
        Param("RotLib", "Interpolation", "switch", None, True),
    ]
    for t in TYPE_ORDER[7:]:
        out += type_params(t)
    return out


def type_params(t):
    section = "Extra_" + t
    return [Param(section, "cLogCoeff", "factor", 1.5, 1.0),
            Param(section, "MaxProbabilitySum", "ladder", None, 0.95),
            Param(section, "cfrmRT", "factor", 2.0, 1.0),
            *[Param(section, f"cfrmSB_Chi{k}", "factor", 1.5, 1.0) for k in range(1, CHI_COUNT[t] + 1)]]


def select(params, selectors):
    if not selectors:
        return params
    chosen = []
    for sel in selectors.split(","):
        sel = sel.strip()
        for p in params:
            typ = p.section[len("Extra_"):] if p.section.startswith("Extra_") else None
            hit = (sel == p.name or sel == typ or (sel == "global" and typ is None)
                   or (sel == "types" and typ is not None))
            if hit and p not in chosen:
                chosen.append(p)
        if not any(sel == p.name or sel in (p.section[len("Extra_"):], "global", "types") for p in params):
            refuse(f"--params: nothing matches {sel!r}")
    return chosen


# ---- the parameter file as text: values are read and replaced in place, comments kept ----

def section_opened(line):
    """The name of the section a line opens, or None."""
    s = line.strip()
    return s[1:-1].strip() if s.startswith("[") and s.endswith("]") else None


def find_key(lines, section, key):
    current = None
    for i, line in enumerate(lines):
        s, opened = line.strip(), section_opened(line)
        if opened is not None:
            current = opened
        elif current == section and not s.startswith(("#", ";")) and "=" in s:
            if s.split("=", 1)[0].strip() == key:
                return i
    return None


def _held(lines, i):
    """What line i holds after its "=", up to a comment ("#" or ";"), as Tupex4 reads a
    number or a switch."""
    return re.split(r"[#;]", lines[i].split("=", 1)[1])[0].strip()


def _as_number(raw, section, key):
    value = float(raw) if re.fullmatch(r"[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?", raw) else float("nan")
    if not math.isfinite(value):
        raise ValueError(f"[{section}] {key} = {raw!r} is no number")
    return value


def number(text, section, key, default):
    """The number a key of the file holds, or default."""
    lines = text.splitlines()
    i = find_key(lines, section, key)
    return default if i is None else _as_number(_held(lines, i), section, key)


def get_value(text, p):
    lines = text.splitlines()
    i = find_key(lines, p.section, p.key)
    if i is None:
        return p.default
    raw = _held(lines, i)
    if p.kind == "switch":
        return raw.upper() in ("ON", "YES", "TRUE", "ENABLE", "+")
    return _as_number(raw, p.section, p.key)


def format_value(p, v):
    if p.kind == "switch":
        return "ON" if v else "OFF"
    if p.kind == "text":
        return str(v)
    return f"{v:g}"


def set_value(text, p, v, comment=None):
    lines = text.splitlines()
    i = find_key(lines, p.section, p.key)
    new = f"{p.key} = {format_value(p, v)}"
    if i is None:
        head = next(k for k, line in enumerate(lines) if section_opened(line) == p.section)
        i = head + 1
        lines.insert(i, new)
    else:
        lines[i] = new
    if comment is not None:
        if i > 0 and lines[i - 1].startswith("# Fitted"):
            lines[i - 1] = comment
        else:
            lines.insert(i, comment)
    return "\n".join(lines) + "\n"


# ---- structures and the balanced split ----

def residue_types(pdb):
    """Residue count and the number of residues of each chi-bearing type of one structure."""
    seen, counts = set(), {}
    for line in open(pdb):
        if line.startswith("ATOM") and line[12:16].strip() == "CA":
            key = (line[21], line[22:27])
            if key in seen:
                continue
            seen.add(key)
            name = line[17:20]
            counts[name] = counts.get(name, 0) + 1
    return len(seen), counts


def balanced_split(structures, seed, trials=20000):
    info = {p.stem: residue_types(p) for p in structures}
    names = sorted(info)
    total = sum(n for n, _ in info.values())
    type_total = {t: sum(c.get(t, 0) for _, c in info.values()) for t in CHI_COUNT}
    rng = random.Random(seed)
    best, best_cost = None, None
    for _ in range(trials):
        order = names[:]
        rng.shuffle(order)
        half = set(order[:len(order) // 2])
        size_a = sum(info[n][0] for n in half)
        cost = abs(2 * size_a - total) / total
        for t, tt in type_total.items():
            if tt:
                a = sum(info[n][1].get(t, 0) for n in half)
                cost += abs(2 * a - tt) / tt / len(type_total)
        if best_cost is None or cost < best_cost:
            best, best_cost = half, cost
    return sorted(best), sorted(set(names) - best), info


# ---- evaluation ----

def default_cache():
    """The user's own cache folder of evaluations: no other user's results are read."""
    base = os.environ.get("XDG_CACHE_HOME") or str(Path.home() / ".cache")
    return Path(base) / "tupex4" / "fit_parameters"


def content_digest(*paths):
    """A digest of the files' contents, in order."""
    digest = hashlib.sha256()
    for path in paths:
        with open(path, "rb") as stream:
            while chunk := stream.read(1 << 20):
                digest.update(chunk)
        digest.update(b"\0")
    return digest.hexdigest()


class NoResult(Exception):
    """A run of Tupex4 or of the scoring that a signal from outside ended, or that met a limit
    of the session (a processor-time or file-size limit, memory that ran out): no result of
    the parameters."""


def is_result(result):
    """Whether a run's result is one of the parameters: a success, or a failure whose
    programs ended by themselves or crashed. A failure stored without its status, as earlier
    versions of this script stored runs a signal from outside had ended too, is not, nor one
    a limit of the session ended, which earlier versions stored as a crash."""
    return not result["failed"] or ("status" in result and not ended_from_outside(result["status"])
                                    and not ended_from_outside(result.get("score_status"))
                                    and not met_a_limit(result))


def met_a_limit(result):
    """Whether Tupex4 failed at a limit of the session or the machine (memory, a file-size
    limit, a full disk); a failure stored with a timing line for its reason, as earlier
    versions stored one that failed once its run began (memory running out among them), may
    have."""
    error = result.get("error") or ""
    return (result.get("status") or 0) > 0 and (at_a_limit(error) or error.startswith("<Timing "))


def failure_reason(name, result):
    """What made a structure's run fail, naming the structure and the program, or None
    where the result holds no reason."""
    if not result.get("error"):
        return None
    if (result.get("status") or 0) > 0:
        return f"Tupex4 says on {name}: {result['error']}"
    program = "Tupex4" if result["status"] < 0 else "the scoring"
    return f"{program} on {name} {result['error']}"


def write_whole(path, data):
    """Writes a file of the cache under a name of its own beside it and then renames it onto
    path, so that a reader (another fit's Tupex4 run) never meets it partly written and two
    fits that store the same file at once do not meet each other's."""
    temporary = path.with_name(f"{path.name}.{secrets.token_hex(6)}.tmp")
    handle = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666)
    try:
        with os.fdopen(handle, "wb") as stream:
            stream.write(data)
        os.replace(temporary, path)
    except BaseException:
        temporary.unlink(missing_ok=True)
        raise


class Evaluator:
    """Packs and scores every structure with a parameter file; each result is cached under
    the parameter text, the program's and the library's contents and the structure's content.
    Only results of runs that ended on their own or crashed are stored or taken from the
    cache. Several fits may use one cache at once: each run works in a folder of its own,
    which only its fit removes, and every file is written whole under a name of its own
    before it takes its name."""

    def __init__(self, tupex, library, structures, cache, cpus):
        self.tupex, self.cache = tupex, cache
        self.program = content_digest(tupex, library)
        self.structure_digests = {p: content_digest(p)[:20] for p in structures}
        # Largest first, so that the longest runs do not end a batch alone.
        self.structures = sorted(structures, key=lambda p: -p.stat().st_size)
        free = queue.Queue()
        for c in cpus:
            free.put(c)
        self.pool = ThreadPoolExecutor(max_workers=len(cpus), initializer=lambda: os.sched_setaffinity(
            0, {free.get()}))
        self.runs = 0

    def folder(self, text):
        return self.cache / hashlib.sha256((self.program + "\0" + text).encode()).hexdigest()[:20]

    def result_file(self, folder, pdb):
        return folder / f"{pdb.stem}_{self.structure_digests[pdb]}.json"

    def run(self, folder, pdb):
        done = self.result_file(folder, pdb)
        if done.exists():
            cached = json.loads(done.read_text())
            if is_result(cached):
                return cached
        with work_folder(folder) as work:
            r = bench_tupex4.run_one(self.tupex, pdb, work, ["-p", str(folder / "Tupex4.ini")])
            if r["failed"] and r["status"] <= 0:  # the signal that ended Tupex4 or the scoring
                r["error"] = next((ended_by(s) for s in (r["status"], r.get("score_status")) if s and s < 0), None)
        for program, status in (("Tupex4", r["status"]), ("the scoring", r.get("score_status"))):
            if ended_from_outside(status):
                raise NoResult(f"{program} on {pdb.stem} was {ended_by(status)}")
        if r["not_kept"]:  # a limit of the session or the machine, which the log shows
            raise NoResult(f"Tupex4 on {pdb.stem} {r['not_kept']}")
        kept = {k: r.get(k) for k in ("name", "failed", "status", "error", "score_status", "counts", "per_type",
                                      "cpu_s", "wall_s")}
        write_whole(done, json.dumps(kept).encode())
        self.runs += 1
        return kept

    def evaluate(self, texts):
        """Per-structure results of every parameter text, run together in one batch."""
        folders = []
        for text in texts:
            folder = self.folder(text)
            folder.mkdir(parents=True, exist_ok=True)
            # Another fit's runs may be reading it: it is only ever replaced whole, and only
            # when it does not hold the text its folder is named by (a file cut short).
            parameters = folder / "Tupex4.ini"
            if not parameters.is_file() or parameters.read_bytes() != text.encode():
                write_whole(parameters, text.encode())
            folders.append(folder)
        jobs = [(f, p) for p in self.structures for f in folders]
        try:
            results = list(self.pool.map(lambda fp: self.run(*fp), jobs))
        except BaseException as e:
            # No further run starts, and every thread of the pool ends with its run, also one
            # whose start an interrupt cut short before the pool had counted it.
            self.pool.shutdown(wait=False, cancel_futures=True)
            if not isinstance(e, NoResult):
                raise
            sys.exit(f"{Path(sys.argv[0]).name}: {e}: that run is no result of the parameters and was not stored; "
                     "run again to go on where this run stopped")
        out = [{} for _ in texts]
        for (f, _), r in zip(jobs, results):
            out[folders.index(f)][r["name"]] = r
        return out


class Score:
    """Pooled figures of one evaluation on half A, half B and the whole set."""

    def __init__(self, results, half_a, half_b):
        self.failed = sorted(n for n, r in results.items() if r["failed"])
        # The reason on the first that failed with one.
        self.reason = next(filter(None, (failure_reason(n, results[n]) for n in self.failed)), None)
        self.a, self.b = pooled(results, half_a), pooled(results, half_b)
        self.all = pooled(results, half_a + half_b)
        self.types = per_type(results)

    def failure(self):
        """The structures the parameters fail on, and the first reason."""
        return f"fails on {' '.join(self.failed)}" + (f"; {self.reason}" if self.reason else "")

    @staticmethod
    def objective(fig):
        return fig["chi1"] + fig["chi1+2"]


def pooled(results, names):
    sums = {"chi1": [0, 0], "chi1+2": [0, 0]}
    for n in names:
        r = results[n]
        if r["failed"]:
            continue
        for k in sums:
            sums[k][0] += r["counts"][k][0]
            sums[k][1] += r["counts"][k][1]
    return {k: 100.0 * ok / tot if tot else 0.0 for k, (ok, tot) in sums.items()}


def per_type(results):
    sums = {}
    for r in results.values():
        if r["failed"]:
            continue
        for t, c in r["per_type"].items():
            s = sums.setdefault(t, {"chi1": [0, 0], "chi1+2": [0, 0]})
            for k in s:
                s[k][0] += c[k][0]
                s[k][1] += c[k][1]
    return sums


def fig_text(fig):
    return f"{fig['chi1']:.2f}/{fig['chi1+2']:.2f}"


def type_loss(score, start, limit):
    """Residue types whose chi1 on the whole set falls more than limit points below the start."""
    worse = []
    for t, c in start.types.items():
        ok, n = c["chi1"]
        new_ok, new_n = score.types.get(t, {"chi1": [0, 0]})["chi1"]
        if n and new_n and 100.0 * (ok / n - new_ok / new_n) > limit:
            worse.append(t)
    return worse


def choose(current, candidates, start, limit):
    """The candidate kept by the cross-validation rule, or None."""
    obj = Score.objective
    best_a = max(candidates, key=lambda c: obj(c[1].a))
    best_b = max(candidates, key=lambda c: obj(c[1].b))
    if obj(best_a[1].a) <= obj(current.a) or obj(best_b[1].b) <= obj(current.b):
        return None  # fitted on one half, the current value stays
    if obj(best_a[1].b) <= obj(current.b) or obj(best_b[1].a) <= obj(current.a):
        return None  # the fit on one half does not carry over to the other
    picks = sorted({id(best_a): best_a, id(best_b): best_b}.values(),
                   key=lambda c: -(obj(c[1].a) + obj(c[1].b)))
    for value, score in picks:
        if not score.failed and not type_loss(score, start, limit):
            return value, score
    return None


def main(usage):
    parser = argparse.ArgumentParser(description=usage, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--start", type=Path, default=ROOT / "data" / "Tupex4.ini", help="parameter file to start from")
    parser.add_argument("--out", type=output_path, default=Path("Tupex4.fitted.ini"), help="fitted parameter file")
    parser.add_argument("--dir", type=Path, default=SHARED / "data" / "bench" / "dev")
    parser.add_argument("--tupex", type=program_path, default=ROOT / "build" / "release" / "Tupex4")
    parser.add_argument("--cpus", type=processors, default=sorted(os.sched_getaffinity(0))[:6],
                        help="processors, one run on each (e.g. 0-5 or 1,3,5); default the processors this "
                             "process may use, at most six")
    parser.add_argument("--seed", type=int, default=33, help="seed of the split into halves")
    parser.add_argument("--params", help="values to search (see above); default all")
    parser.add_argument("--rounds", type=whole_number, default=3, help="rounds of the search (0: the start is "
                                                                      "only scored)")
    parser.add_argument("--stop-after", type=decimal_number, help="minutes after which no new value is tried, "
                                                                   "a pause by Ctrl-Z left out (0: the start is only "
                                                                   "scored)")
    parser.add_argument("--cache", type=output_path, default=default_cache(), help="folder of cached evaluations")
    parser.add_argument("--max-type-loss", type=decimal_number, default=1.0)
    args = parser.parse_args()

    began = clock()
    library = program_folder(args.tupex) / "bbDepRotLib.bin"  # as Tupex4 finds it, through links
    structures = sorted(args.dir.glob("*.pdb"))

    def require_structures():
        if len(structures) < 2:
            refuse(f"too few *.pdb in {args.dir}")

    given_first(parser, args, [("tupex", lambda: (require_program(args.tupex),
                                                   require_file(library, "the rotamer library beside --tupex"))),
                               ("start", lambda: require_file(args.start, "the starting parameter file")),
                               ("dir", require_structures)])
    check_outputs([("--start", args.start), ("the rotamer library", library),
                   *tupex_inputs("--tupex", args.tupex),
                   ("the scoring script", bench_tupex4.SCORER), ("--dir", args.dir),
                   *[("the structure", pdb) for pdb in structures]],
                  # Each folder of the cache is named by a digest of the program and of the parameter text
                  # it holds, so that text is only ever rewritten with itself (a --start taken from it
                  # included) and the results beside it are the script's own: only the cache is checked.
                  [("--out", args.out, "file"), ("--cache", args.cache, "folder", [])])
    cpus = args.cpus
    params = select(all_params(), args.params)
    try:
        shipped = args.start.read_text()
    except UnicodeDecodeError:
        refuse(f"--start {args.start} is no text file: start from a parameter file such as data/Tupex4.ini")
    # The fit writes the library's path and the values it searches into their sections.
    lib_param = Param("RotLib", "FilePath", "text", None, None)
    missing = {p.section for p in [lib_param, *(params if args.rounds else [])]} - {
        section_opened(line) for line in shipped.splitlines()}
    if missing:
        refuse(f"--start {args.start} has no section {', '.join(f'[{name}]' for name in sorted(missing))}, where "
               "the fit writes the rotamer library's path and the values it searches: start from a whole "
               "parameter file such as data/Tupex4.ini")
    try:  # every value the search starts from, and every multiplier its windows read
        for p in params if args.rounds else []:
            p.moves(get_value(shipped, p), shipped)
    except ValueError as e:
        refuse(f"--start {args.start}: {e}")
    make_folder(args.cache, "--cache")

    half_a, half_b, info = balanced_split(structures, args.seed)
    for label, half in (("A", half_a), ("B", half_b)):
        print(f"half {label}: {len(half)} structures, {sum(info[n][0] for n in half)} residues: {' '.join(half)}")


    def runnable(text):  # the run copies name the library by its absolute path
        return set_value(text, lib_param, library)

    evaluator = Evaluator(args.tupex, library, structures, args.cache, cpus)

    def score_of(texts):
        return [Score(r, half_a, half_b) for r in evaluator.evaluate([runnable(t) for t in texts])]

    current_text = shipped
    start = current = score_of([current_text])[0]
    if start.failed:
        sys.exit(f"the starting file {start.failure()}")
    print(f"start: A {fig_text(start.a)}  B {fig_text(start.b)}  all {fig_text(start.all)}  (chi1/chi1+2 %)")
    sys.stdout.flush()

    accepted, originals = [], {}
    obj = Score.objective
    for rnd in range(1, args.rounds + 1):
        changed = False
        for p in params:
            if args.stop_after is not None and clock() - began > 60 * args.stop_after:
                break
            value = get_value(current_text, p)
            moves = p.moves(value, current_text)
            moved = False
            while moves:
                cands = [set_value(current_text, p, v) for v in moves]
                scores = score_of(cands)
                for v, score in zip(moves, scores):
                    if score.failed:
                        print(f"round {rnd}: {p.name} {format_value(p, value)} -> {format_value(p, v)} "
                              f"{score.failure()}")
                pick = choose(current, list(zip(moves, scores)), start, args.max_type_loss)
                if pick is None:
                    break
                new, score = pick
                originals.setdefault(p, value)
                print(f"round {rnd} step {len(accepted) + 1}: {p.name} {format_value(p, value)} -> "
                      f"{format_value(p, new)}   A {fig_text(current.a)} -> {fig_text(score.a)}   "
                      f"B {fig_text(current.b)} -> {fig_text(score.b)}   all {fig_text(current.all)} -> "
                      f"{fig_text(score.all)}")
                sys.stdout.flush()
                accepted.append((p, value, new, current, score))
                current_text, current, moved, changed = set_value(current_text, p, new), score, True, True
                further = p.further(value, new, current_text)
                moves, value = ([further] if further is not None else []), new
            if not moved:
                p.shrink()
        if not changed:
            break

    # One comment line per changed key: its starting value and what it gained on each half.
    final = current_text
    for p, was in originals.items():
        now = get_value(final, p)
        if now == was:
            continue
        gain_a = sum(obj(s.a) - obj(c.a) for q, _, _, c, s in accepted if q is p)
        gain_b = sum(obj(s.b) - obj(c.b) for q, _, _, c, s in accepted if q is p)
        final = set_value(final, p, now, f"# Fitted from {format_value(p, was)}: chi1 + chi1+2 "
                                         f"{gain_a:+.2f} on one half of the development set, {gain_b:+.2f} on the other.")
    write_output(args.out, final, "--out")

    print()
    print(f"accepted steps: {len(accepted)}; Tupex4 runs: {evaluator.runs}; "
          f"time {(clock() - began) / 60:.1f} min")
    print(f"start:  A {fig_text(start.a)}  B {fig_text(start.b)}  all {fig_text(start.all)}")
    print(f"fitted: A {fig_text(current.a)}  B {fig_text(current.b)}  all {fig_text(current.all)}")
    print(f"\n{'type':5s} {'n chi1':>7s} {'chi1 before':>12s} {'after':>7s} {'chi1+2 before':>14s} {'after':>7s}")
    for t in sorted(start.types):
        b, a = start.types[t], current.types.get(t, start.types[t])

        def pct(c):
            return f"{100.0 * c[0] / c[1]:.1f}" if c[1] else "-"
        print(f"{t:5s} {b['chi1'][1]:7d} {pct(b['chi1']):>12s} {pct(a['chi1']):>7s} "
              f"{pct(b['chi1+2']):>14s} {pct(a['chi1+2']):>7s}")
    print(f"fitted parameter file: {args.out}")
    evaluator.pool.shutdown()
    return 0


if __name__ == "__main__":
    __import__("script_start").refuse_body()
