"""Runs every command that README.md and docs/ show a user, as written.

Every code block of those pages is fenced and names its language; one that does not (an
indented block, or a fence without a word) fails the test, naming the file and the line, so
that no command goes in unchecked. Each ```sh block is run with bash, errexit and pipefail
on, in a fresh empty folder laid out like the checkout's root: a link for each top-level
entry of the source tree but `build`, `build/release` a link to the tested build tree, and
`../shared` a link to the shared data. The tested build is first installed into a
temporary prefix, whose bin/ leads the PATH of every block. The placeholders <prefix>,
<app> and <R> are filled from PLACEHOLDERS; any other one fails its block. A block is given
the files GIVEN lists for it before it runs; the blocks SKIPPED lists are not run, each for
its reason. Both tables name a block by its page and a text found in it and in no other
block of that page: an entry that finds no block fails the test, so the tables stay true.

Usage: doc_commands_test.py --source DIR --build DIR --shared DIR [--jobs N] [--limit SECONDS]
       doc_commands_test.py --self-test    (runs the runner on tests/docs/fixture)
Exits 0 when every block ran as written, 1 otherwise, 77 when a tool it needs is missing."""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
from pathlib import Path

try:
    from markdown_it import MarkdownIt
except ImportError:
    print("doc_commands_test: skipped: the Markdown parser is missing (Debian package python3-markdown-it)")
    sys.exit(77)

SKIP = 77
RUN_LANGUAGE = "sh"
SHOWN_LANGUAGES = {"text", "cpp", "cmake", "ini"}   # shown to the reader, never run
PLACEHOLDER = re.compile(r"<([A-Za-z][\w.-]*)>")


def placeholders(prefix, r_folder):
    """The one table of what the placeholders of the pages stand for."""
    return {
        "prefix": str(prefix),
        "app": f"{prefix}/lib/qova/",
        "R": r_folder,
    }


@dataclass
class Block:
    page: str       # path relative to the source root
    line: int       # 1-based line of the opening fence
    language: str
    text: str

    @property
    def where(self):
        return f"{self.page}:{self.line}"


# Files a block is given before it runs: each source writes one entry into the block's folder.
class SharedFiles:
    """The files of a folder of the shared data (or one file), copied under a name."""

    def __init__(self, path, name):
        self.path, self.name = path, name

    def give(self, folder, context):
        source = context.shared / self.path
        target = folder / self.name
        if source.is_dir():
            target.mkdir(parents=True, exist_ok=True)
            for entry in source.iterdir():
                shutil.copy(entry, target / entry.name)
        else:
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy(source, target)


class PageBlock:
    """The text of the one block of a language on a page that holds a given text."""

    def __init__(self, page, language, found_by, name):
        self.page, self.language, self.found_by, self.name = page, language, found_by, name

    def give(self, folder, context):
        blocks = [b for b in context.blocks
                  if b.page == self.page and b.language == self.language and self.found_by in b.text]
        if len(blocks) != 1:
            raise GivingFailed(f"{self.name}: {len(blocks)} ```{self.language} blocks of {self.page} "
                               f"hold {self.found_by!r}, not one")
        (folder / self.name).write_text(blocks[0].text)


class MmcifOf:
    """A structure of the shared data converted to mmCIF, as the PDB serves its entries."""

    def __init__(self, path, name):
        self.path, self.name = path, name

    def give(self, folder, context):
        converted = subprocess.run(["gemmi", "convert", str(context.shared / self.path), str(folder / self.name)],
                                   capture_output=True, text=True)
        if converted.returncode != 0:
            raise GivingFailed(f"{self.name}: gemmi convert failed: {converted.stderr.strip()}")


class GivingFailed(Exception):
    pass


DEV = "data/bench/dev"
GIVEN = {
    ("README.md", "client.cpp -L<prefix>/lib -ltupex4"): [PageBlock("README.md", "cpp", "TupexEx.h", "client.cpp")],
    ("docs/interface.md", "client.cpp -L<prefix>/lib -ltupex4"):
        [PageBlock("README.md", "cpp", "TupexEx.h", "client.cpp")],
    ("docs/interface.md", "pkg-config --cflags tupex4"): [PageBlock("README.md", "cpp", "TupexEx.h", "client.cpp")],
    ("docs/inputs-and-outputs.md", "gemmi convert entry.cif entry.pdb"): [MmcifOf(f"{DEV}/1CRN.pdb", "entry.cif")],
    ("docs/qova.md", "for t in $(cd in"): [SharedFiles("data/modelling/zinc_finger/input", "in"),
                                          SharedFiles("data/modelling/hiv_protease/input", "in")],
    ("docs/qova.md", "xargs -P4"): [SharedFiles("data/modelling/zinc_finger/input", "in"),
                                    SharedFiles("data/modelling/hiv_protease/input", "in")],
}

SKIPPED = {
    ("README.md", "./test.sh"): "the test command itself",
    ("README.md", "./example.sh"): "installs packages and builds build/release, which the test command has just built",
    ("README.md", "tupex_install_packages && cmake -S . -B build/release"):
        "the build command: builds build/release, which the test command has just built",
    ("README.md", "ctest --test-dir build/release"): "runs every test of the build, this one among them",
    ("docs/benchmarks.md", "scripts/bench_tupex4.py -j 1"): "a benchmark of minutes over every development structure",
    ("docs/benchmarks.md", "chainends_bench"): "a benchmark of a minute or more",
    ("docs/benchmarks.md", "scripts/bench_chain_breaks.py\n"): "a benchmark of minutes",
    ("docs/benchmarks.md", "scripts/bench_chain_breaks.py --glycines"): "a benchmark of minutes",
    ("docs/benchmarks.md", "scripts/bench_scaling.py frame"): "a benchmark of minutes",
    ("docs/benchmarks.md", "scripts/bench_scaling.py operators"): "a benchmark of minutes",
    ("docs/benchmarks.md", "scripts/bench_scaling.py solvent"): "a benchmark of minutes",
    ("docs/benchmarks.md", "scripts/bench_qova.py"): "a benchmark of minutes",
    ("docs/development.md", "scripts/fuzz.sh 1800"): "fuzzes every target for 30 minutes",
}


@dataclass
class Context:
    source: Path
    build: Path
    shared: Path
    prefix: Path
    placeholders: dict
    blocks: list
    limit: float


@dataclass
class Outcome:
    where: str
    passed: bool
    note: str           # "skipped (reason)", the seconds run, or what failed
    detail: str = ""    # on failure: the command and its last output


def pages_of(source):
    docs = source / "docs"
    return [source / "README.md"] + (sorted(docs.rglob("*.md")) if docs.is_dir() else [])


def read_blocks(source):
    """Every code block of the pages, and an outcome that fails for each without a language or of
    a language that is neither run nor shown as it is (```bash would go unchecked)."""
    parser = MarkdownIt("commonmark")
    blocks, unnamed = [], []
    for page in pages_of(source):
        name = page.relative_to(source).as_posix()
        for token in parser.parse(page.read_text()):
            if token.type not in ("fence", "code_block"):
                continue
            line = token.map[0] + 1
            language = token.info.split()[0] if token.info.strip() else ""
            if not language:
                kind = "an indented code block" if token.type == "code_block" else "a fenced block"
                unnamed.append(Outcome(f"{name}:{line}", False,
                                       f"{kind} without a language: fence it and name one (```sh runs)"))
            elif language != RUN_LANGUAGE and language not in SHOWN_LANGUAGES:
                unnamed.append(Outcome(f"{name}:{line}", False,
                                       f"a block of language {language!r}: commands are ```sh blocks, other "
                                       f"blocks one of {', '.join(sorted(SHOWN_LANGUAGES))}"))
            else:
                blocks.append(Block(name, line, language, token.content))
    return blocks, unnamed


def match_table(table, blocks, what):
    """The block each entry names, and an outcome that fails for an entry naming none or several."""
    found, wrong = {}, []
    for page, text in table:
        hits = [b for b in blocks if b.page == page and b.language == RUN_LANGUAGE and text in b.text]
        if len(hits) == 1:
            found[(hits[0].page, hits[0].line)] = table[(page, text)]
        else:
            state = "no ```sh block of the page holds it any more" if not hits else \
                f"{len(hits)} ```sh blocks hold it ({', '.join(b.where for b in hits)})"
            wrong.append(Outcome(page, False, f"the {what} entry {text!r}: {state}"))
    return found, wrong


def fill_placeholders(text, table):
    unknown = sorted({m.group(1) for m in PLACEHOLDER.finditer(text) if m.group(1) not in table})
    if unknown:
        raise GivingFailed("placeholder " + ", ".join(f"<{name}>" for name in unknown) +
                           " is not in the table (" + ", ".join(f"<{name}>" for name in table) + ")")
    return PLACEHOLDER.sub(lambda m: table[m.group(1)], text)


def lay_out(folder, context):
    """A fresh folder like the checkout's root, beside a link to the shared data."""
    root = folder / "root"
    (root / "build").mkdir(parents=True)
    for entry in context.source.iterdir():
        if entry.name != "build":
            (root / entry.name).symlink_to(entry)
    (root / "build" / "release").symlink_to(context.build)
    (folder / "shared").symlink_to(context.shared)
    return root


def run_block(block, number, given, context, scratch):
    folder = scratch / str(number)
    start = time.monotonic()
    try:
        command = fill_placeholders(block.text, context.placeholders)
        root = lay_out(folder, context)
        for source in given:
            source.give(root, context)
    except GivingFailed as failure:
        return Outcome(block.where, False, f"not run, FAILED: {failure}", block.text)
    log_path = folder / "output.log"
    # Temporary files too land in the block's own folder.
    (folder / "tmp").mkdir()
    environment = dict(os.environ, PATH=f"{context.prefix}/bin:{os.environ['PATH']}", TMPDIR=str(folder / "tmp"))
    with open(log_path, "wb") as log:
        process = subprocess.Popen(["bash", "-o", "errexit", "-o", "pipefail", "-c", command], cwd=root,
                                   env=environment, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        try:
            status = process.wait(timeout=context.limit)
            timed_out = False
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            status = process.wait()
            timed_out = True
    seconds = time.monotonic() - start
    if status == 0 and not timed_out:
        return Outcome(block.where, True, f"run, {seconds:.1f} s")
    last = log_path.read_text(errors="replace").splitlines()[-30:]
    reason = f"over the time limit of {context.limit:g} s" if timed_out else f"status {status}"
    return Outcome(block.where, False, f"run, {seconds:.1f} s, FAILED ({reason})",
                   command + "--- last output:\n" + "\n".join(last))


def report(outcome):
    print(f"{outcome.where} {outcome.note}", flush=True)
    if outcome.detail:
        print("    " + outcome.detail.rstrip("\n").replace("\n", "\n    "), flush=True)


def check(context, given_table, skipped_table, jobs, scratch):
    """Runs the pages' blocks; prints and returns an outcome for each block and each fault found."""
    blocks, outcomes = read_blocks(context.source)
    context.blocks = blocks
    given, wrong_given = match_table(given_table, blocks, "given-files")
    skipped, wrong_skipped = match_table(skipped_table, blocks, "not-run")
    outcomes += wrong_given + wrong_skipped
    for outcome in outcomes:
        report(outcome)
    runnable = []
    for block in blocks:
        if block.language != RUN_LANGUAGE:
            continue
        key = (block.page, block.line)
        if key in skipped:
            outcome = Outcome(block.where, True, f"skipped ({skipped[key]})")
            report(outcome)
            outcomes.append(outcome)
        else:
            runnable.append((block, given.get(key, [])))
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = [pool.submit(run_block, block, n, sources, context, scratch)
                   for n, (block, sources) in enumerate(runnable)]
        for future in futures:
            outcome = future.result()
            report(outcome)
            outcomes.append(outcome)
    return outcomes


def summary(outcomes):
    passed = sum(o.passed and not o.note.startswith("skipped") for o in outcomes)
    skipped = sum(o.note.startswith("skipped") for o in outcomes)
    failed = sum(not o.passed for o in outcomes)
    print(f"{passed} passed, {failed} failed, {skipped} skipped")
    return 0 if failed == 0 else 1


def check_pages(arguments):
    if shutil.which("cmake") is None:
        print("doc_commands_test: skipped: cmake is not on the PATH, so the build cannot be installed")
        return SKIP
    r_program = shutil.which("R")
    if r_program is None:
        print("doc_commands_test: skipped: R is not on the PATH (Debian package r-base-core), which <R> names")
        return SKIP
    with tempfile.TemporaryDirectory(prefix="doc_commands_") as scratch:
        scratch = Path(scratch)
        prefix = scratch / "prefix"
        start = time.monotonic()
        installed = subprocess.run(["cmake", "--install", str(arguments.build), "--prefix", str(prefix)],
                                   stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if installed.returncode != 0:
            print(f"cmake --install {arguments.build} failed:\n{installed.stdout}{installed.stderr}")
            return 1
        print(f"installed the build into a temporary prefix, {time.monotonic() - start:.1f} s", flush=True)
        context = Context(arguments.source.resolve(), arguments.build.resolve(), arguments.shared.resolve(),
                          prefix, placeholders(prefix, str(Path(r_program).parent) + "/"), [], arguments.limit)
        return summary(check(context, GIVEN, SKIPPED, arguments.jobs, scratch))


def self_test():
    """Runs the runner on the fixture pages and checks each outcome against the one expected."""
    fixture = Path(__file__).resolve().with_name("fixture")
    with tempfile.TemporaryDirectory(prefix="doc_commands_self_test_") as scratch:
        scratch = Path(scratch)
        source = scratch / "checkout"
        shutil.copytree(fixture / "checkout", source, symlinks=True)
        (source / "build" / "stale").mkdir(parents=True)
        build = scratch / "build"
        build.mkdir()
        (build / "built").touch()
        prefix = scratch / "prefix"
        r_folder = scratch / "r"
        for program, folder in (("hello", prefix / "bin"), ("R", r_folder)):
            folder.mkdir(parents=True)
            (folder / program).write_text(f"#!/bin/sh\necho {program}\n")
            (folder / program).chmod(0o755)
        runs = scratch / "runs"
        runs.mkdir()
        context = Context(source, build, fixture / "shared", prefix, placeholders(prefix, f"{r_folder}/"), [], 2)
        given = {
            ("README.md", "in/a.pir"): [SharedFiles("data/case/input", "in"),
                                        PageBlock("README.md", "cpp", "int main", "client.cpp")],
            ("README.md", "client.cpp is missing"): [PageBlock("README.md", "cpp", "no such text", "client.cpp")],
        }
        skipped = {
            ("README.md", "./takes-hours.sh"): "takes hours",
            ("README.md", "./gone-from-the-page.sh"): "was once shown",
        }
        outcomes = check(context, given, skipped, 2, runs)
        print("--- the fixture's outcomes above; expected:")
        expected = [  # where, passed, a text of the note or detail
            ("README.md", False, "'./gone-from-the-page.sh': no ```sh block"),
            ("README.md:8", False, "a fenced block without a language"),
            ("README.md:14", False, "an indented code block without a language"),
            ("README.md:18", True, "run"),                    # the checkout's layout and the shared data
            ("README.md:23", True, "run"),                    # a fresh folder, its own temporary folder
            ("README.md:28", True, "run"),                    # placeholders filled, prefix on the PATH
            ("README.md:35", True, "run"),                    # given files: a shared folder and a page's block
            ("README.md:40", False, "not run, FAILED: client.cpp: 0 ```cpp blocks"),
            ("README.md:52", False, "status 1"),              # errexit: a failing line fails the block
            ("README.md:57", False, "status 1"),              # pipefail
            ("README.md:61", False, "placeholder <structure> is not in the table"),
            ("README.md:65", False, "over the time limit of 2 s"),
            ("README.md:69", True, "skipped (takes hours)"),
            ("README.md:75", False, "a block of language 'bash'"),
            ("docs/guide.md:5", True, "run"),                 # a page of docs/ runs too
        ]
        faults = []
        for where, passed, text in expected:
            hits = [o for o in outcomes if o.where == where and text in o.note + o.detail]
            if len(hits) != 1 or hits[0].passed != passed:
                faults.append(f"expected {where} {'passing' if passed else 'failing'} with {text!r}")
        if len(outcomes) != len(expected):
            faults.append(f"{len(outcomes)} outcomes, expected {len(expected)}")
        if any(source.rglob("marker")):
            faults.append("a block wrote into the checkout")
        for fault in faults:
            print("self-test FAILED:", fault)
        print(f"{len(expected) + 2 - len(faults)} passed, {len(faults)} failed")
        return 1 if faults else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--self-test", action="store_true")
    parser.add_argument("--source", type=Path)
    parser.add_argument("--build", type=Path)
    parser.add_argument("--shared", type=Path)
    parser.add_argument("--jobs", type=int, default=2, help="blocks run at a time (default 2)")
    parser.add_argument("--limit", type=float, default=300, help="seconds a block may take (default 300)")
    arguments = parser.parse_args()
    if arguments.self_test:
        return self_test()
    if not (arguments.source and arguments.build and arguments.shared):
        parser.error("--source, --build and --shared are needed")
    return check_pages(arguments)


if __name__ == "__main__":
    sys.exit(main())
