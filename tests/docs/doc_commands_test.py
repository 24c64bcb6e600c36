"""Runs the commands that README.md and docs/ show a user, as written, and checks what the
pages say they print.

Every code block of those pages is fenced and names its language; one that does not (an
indented block, or a fence without a word) fails the test, naming the file and the line, so
that no command goes in unchecked. Each ```sh block is run with bash, errexit and pipefail
on, in a fresh folder laid out like the checkout's root: a copy of the source tree but
`build`, `build/release` a copy of the tested build tree (its object files left out), and
`../shared` a link to the shared data; nothing a block writes reaches the checkout or the
tested build. The tested build is first installed, from a copy of its own, into a
temporary prefix. The blocks of a page run in order, each with the PATH the blocks before
it left, as a reader's shell keeps it; the README runs first, and each page of docs/ starts
with the PATH it leaves. A ```text output block after a ```sh block is what that block
prints (its notation is told above ExpectedLine). The placeholders <prefix>, <app> and <R> are
filled from PLACEHOLDERS; any other one fails its block. The tables say which files a block
is given (GIVEN) and must leave (LEAVES), which blocks are not run and why (SKIPPED), which
run only part of a script (RUN_INSTEAD), which need a build option (BUILT_WITH), and how each
message docs/messages.md quotes is made (MESSAGES). They name a block by its page and a text
found in it and in no other block of that page: an entry that finds no block fails the
test, so the tables stay true.

Usage: doc_commands_test.py --source DIR --build DIR --shared DIR [--jobs N] [--limit SECONDS]
       doc_commands_test.py --self-test    (runs the runner on tests/docs/fixture)
Exits 0 when every block run did what its page says, 1 otherwise, 77 when a tool it needs is missing;
stopped by SIGINT, SIGTERM or SIGHUP, it ends the running blocks, removes its folders and
ends by that signal."""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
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
OUTPUT_LANGUAGE, OUTPUT_WORD = "text", "output"      # ```text output: the output of the ```sh block before it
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
    output: "Block" = None   # the ```text output block that follows a ```sh block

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
    ("docs/qova.md", "for a in"): [SharedFiles("data/modelling/zinc_finger/input", "in"),
                                          SharedFiles("data/modelling/hiv_protease/input", "in")],
    ("docs/qova.md", "xargs -P4"): [SharedFiles("data/modelling/zinc_finger/input", "in"),
                                    SharedFiles("data/modelling/hiv_protease/input", "in")],
}

SKIPPED = {
    ("README.md", "./test.sh"): "the test command itself",
    ("README.md", "tupex_install_packages && cmake -S . -B build/release"):
        "the build command: builds build/release, which the test command has just built",
    ("README.md", "ctest --test-dir build/release"): "runs every test of the build, this one among them",
    ("docs/benchmarks.md", "scripts/bench_tupex4.py -j 1"): "a benchmark of minutes over every development structure",
    ("docs/benchmarks.md", "-DTUPEX_BENCHMARKS=ON"):
        "builds build/release again with the benchmarks; the benchmark blocks run when the tested build has them",
    ("docs/benchmarks.md", "chainends_bench"): "a benchmark of a minute or more",
    ("docs/benchmarks.md", "scripts/bench_chain_breaks.py\n"): "a benchmark of minutes",
    ("docs/benchmarks.md", "scripts/bench_chain_breaks.py --glycines"): "a benchmark of minutes",
    ("docs/benchmarks.md", "scripts/bench_scaling.py frame"): "a benchmark of minutes",
    ("docs/benchmarks.md", "scripts/bench_qova.py"): "a benchmark of minutes",
    ("docs/benchmarks.md", "benchmarks/program_start.py --older"):
        "adds a worktree of the repository and runs a benchmark of minutes over every development structure",
    ("docs/development.md", "scripts/fuzz.sh 1800"): "fuzzes every target for 30 minutes",
}


class Unchecked:
    """A message not checked, and why."""

    def __init__(self, reason):
        self.reason = reason


class ScriptTail:
    """In place of a block that runs a script of the checkout: the script's lines after the one
    holding a text, what the script does once the steps the test cannot repeat (installing
    packages, building the tested build) are done."""

    def __init__(self, script, after, reason):
        self.script, self.after, self.reason = script, after, reason

    def command(self, root):
        lines = (root / self.script).read_text().splitlines()
        hits = [n for n, line in enumerate(lines) if self.after in line]
        if len(hits) != 1:
            raise GivingFailed(f"{len(hits)} lines of {self.script} hold {self.after!r}, not one")
        return "\n".join(lines[hits[0] + 1:]) + "\n"

    def __str__(self):
        return f"the lines of {self.script} after the one holding {self.after!r}: {self.reason}"


RUN_INSTEAD = {
    ("README.md", "./example.sh"): ScriptTail("example.sh", "cmake --build build/release",
                                              "its packages and build are the tested build's"),
}

# Files a block must leave, beside its status 0 and its output: what the page says it makes.
LEAVES = {
    ("docs/qova.md", "for a in"): ["out/1zaaB.pdb", "out/1hviA.pdb", "out/tmp2.pdb"],
    ("docs/qova.md", "xargs -P4"): ["out/1zaaB/1zaaB.pdb", "out/1hviA/1hviA.pdb"],
}

# The messages the page quotes, each found by a text of its table row's first cell, with a
# command that makes the program print it (led by "!" where the program fails, as errors do),
# or the reason it is not checked. The command runs as a block of that page does, and its
# output must hold the quote.
MESSAGES_PAGE = "docs/messages.md"
DEV_1AKI = f"../shared/{DEV}/1AKI.pdb"
MESSAGES = {
    "Missing input file": "! Tupex4 -o model.pdb",
    "Can't read \"1AKI.pdb\"": "! Tupex4 -i 1AKI.pdb -o model.pdb",
    "is an mmCIF file": f"gemmi convert {DEV_1AKI} entry.cif && ! Tupex4 -i entry.cif -o model.pdb",
    "is gzip-compressed": f"gzip -c {DEV_1AKI} > 1AKI.pdb.gz && ! Tupex4 -i 1AKI.pdb.gz -o model.pdb",
    "The run would write nothing": f"! Tupex4 -i {DEV_1AKI}",
    "is the same file as": f"cp {DEV_1AKI} in.pdb && ! Tupex4 -i in.pdb -o in.pdb",
    "there is none (or an empty one)": Unchecked("it names a copy of the program in /opt/bin and the "
                                                "configured installation prefix, outside the test's folders"),
    "Can't locate configuration file \"nope.ini\"": f"! Tupex4 -i {DEV_1AKI} -o model.pdb -p nope.ini",
    "the rotamer library named in": f"cp <prefix>/bin/Tupex4.ini my.ini && ! Tupex4 -i {DEV_1AKI} -o model.pdb -p my.ini",
    "holds 4 letters": f"echo KVFG > seq.txt && ! Tupex4 -i {DEV_1AKI} -o model.pdb -s seq.txt",
    "unknown key qq_Bost": "{ cat <prefix>/bin/Tupex4.ini && printf '[Params_ALL]\\nqq_Bost = 40\\n'; } > my.ini && "
                           f"ln -s <prefix>/bin/bbDepRotLib.bin . && Tupex4 -i {DEV_1AKI} -o model.pdb -p my.ini",
    "backbone is incomplete": "awk '!(substr($0, 1, 4) == \"ATOM\" && substr($0, 13, 4) == \" O  \" && "
                              f"substr($0, 23, 4) == \"  10\")' {DEV_1AKI} > gap.pdb && Tupex4 -i gap.pdb -o model.pdb",
    "are not amino acids": f"ln -s ../shared/{DEV}/1KX5.pdb . && Tupex4 -i 1KX5.pdb -o model.pdb",
    "is a modified amino acid": f"ln -s ../shared/{DEV}/7AZ6.pdb . && Tupex4 -i 7AZ6.pdb -o model.pdb",
    "Edge decomposition thresold": f"Tupex4 -i ../shared/{DEV}/2ISK.pdb -o model.pdb",
    "Cumulative energy mismatch": f"Tupex4 -i ../shared/{DEV}/1KX5.pdb -o model.pdb",
    "does not exist: /tmp/out/": Unchecked("it names /tmp/out/, outside the test's folders"),
    "another qova run is using": "mkdir out && ! flock out qova ../shared/data/modelling/elastase/input/ 1bmaA.pir "
                                 "1bmaA out/ <app> <R> 0 d",
    "the output folder holds": "mkdir out && echo mine > out/1bmaA.pdb && ! qova ../shared/data/modelling/elastase/input/ "
                               "1bmaA.pir 1bmaA out/ <app> <R> 0 d",
    "R failed, the positions cannot be drawn": Unchecked("it names Debian's R without its MASS package, which the "
                                                         "test's R has"),
}

# A block holding the text runs only in a build configured with the CMake option on; in
# another it is reported as not run, saying so.
BUILT_WITH = {"build/release/benchmarks/": "TUPEX_BENCHMARKS"}


@dataclass
class Tables:
    given: dict
    skipped: dict
    run_instead: dict
    leaves: dict
    built_with: dict
    messages_page: str
    messages: dict


TABLES = Tables(GIVEN, SKIPPED, RUN_INSTEAD, LEAVES, BUILT_WITH, MESSAGES_PAGE, MESSAGES)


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
    note: str           # "not run (reason)", the seconds run, or what failed
    detail: str = ""    # on failure: the command and its last output
    run: bool = True


def pages_of(source):
    docs = source / "docs"
    return [source / "README.md"] + (sorted(docs.rglob("*.md")) if docs.is_dir() else [])


def read_blocks(source):
    """Every code block of the pages, each ```sh block with the ```text output block that
    follows it, if any; and an outcome that fails for each block without a language or of a
    language that is neither run nor shown as it is (```bash would go unchecked), and for an
    output block that follows no ```sh block."""
    parser = MarkdownIt("commonmark")
    blocks, unnamed = [], []
    for page in pages_of(source):
        name = page.relative_to(source).as_posix()
        previous = None
        for token in parser.parse(page.read_text()):
            if token.type not in ("fence", "code_block"):
                continue
            line = token.map[0] + 1
            words = token.info.split()
            language = words[0] if words else ""
            if not language:
                kind = "an indented code block" if token.type == "code_block" else "a fenced block"
                unnamed.append(Outcome(f"{name}:{line}", False,
                                       f"{kind} without a language: fence it and name one (```sh runs)"))
            elif language != RUN_LANGUAGE and language not in SHOWN_LANGUAGES:
                unnamed.append(Outcome(f"{name}:{line}", False,
                                       f"a block of language {language!r}: commands are ```sh blocks, other "
                                       f"blocks one of {', '.join(sorted(SHOWN_LANGUAGES))}"))
            elif words == [OUTPUT_LANGUAGE, OUTPUT_WORD]:
                if previous is None or previous.language != RUN_LANGUAGE or previous.output is not None:
                    unnamed.append(Outcome(f"{name}:{line}", False,
                                           f"a ```{OUTPUT_LANGUAGE} {OUTPUT_WORD} block that follows no ```sh "
                                           f"block: it shows the output of the ```sh block before it"))
                else:
                    previous.output = Block(name, line, OUTPUT_LANGUAGE, token.content)
            else:
                previous = Block(name, line, language, token.content)
                blocks.append(previous)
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


def message_blocks(source, page, table):
    """A block for each message the page's tables quote (the first cell of a row, in
    backquotes), running the command the table gives, with the quote its output must hold; the
    outcome of each message left unchecked; and one that fails for a quote without an entry
    and for an entry that finds no quote or several."""
    rows = []
    if (source / page).is_file():
        for number, line in enumerate((source / page).read_text().splitlines(), 1):
            quoted = re.match(r"\|\s*`([^`]+)`", line)
            if quoted:
                rows.append((number, quoted.group(1)))
    blocks, outcomes, covered = [], [], set()
    for text, entry in table.items():
        hits = [row for row in rows if text in row[1]]
        if len(hits) != 1:
            outcomes.append(Outcome(page, False, f"the messages entry {text!r}: {len(hits)} quotes hold it, not one"))
            continue
        (number, quote), = hits
        covered.add(number)
        if isinstance(entry, Unchecked):
            outcomes.append(Outcome(f"{page}:{number}", True, f"not run (the message: {entry.reason})", run=False))
        else:
            blocks.append((Block(page, number, RUN_LANGUAGE, entry + "\n"), quote))
    outcomes += [Outcome(f"{page}:{number}", False, f"the message {quote!r} has no entry in the messages table")
                 for number, quote in rows if number not in covered]
    return blocks, outcomes


def fill_placeholders(text, table):
    unknown = sorted({m.group(1) for m in PLACEHOLDER.finditer(text) if m.group(1) not in table})
    if unknown:
        raise GivingFailed("placeholder " + ", ".join(f"<{name}>" for name in unknown) +
                           " is not in the table (" + ", ".join(f"<{name}>" for name in table) + ")")
    return PLACEHOLDER.sub(lambda m: table[m.group(1)], text)


# The output blocks' notation: a line "..." (or a note "[... what is left out ...]") stands for
# any lines, "..." within a line for any text, "{LOW to HIGH}" for a number in that range.
# Blank lines and blanks at the ends of lines are not compared.
ELIDED_LINES = re.compile(r"\.\.\.|\[\.\.\..*\.\.\.\]")
NUMBER = r"[-+]?(?:\d+\.?\d*|\.\d+)"
IN_LINE = re.compile(rf"(\.\.\.|\{{{NUMBER} to {NUMBER}\}})")
RANGE = re.compile(rf"\{{({NUMBER}) to ({NUMBER})\}}")
# A number in a range is a whole number: elided text right before it ends in none of a
# number's characters (so it took no digit, sign or point of it), and elided text right
# after it starts with no digit or point.
ENDS_BEFORE_A_NUMBER = r"(?<![-+\d.])"
STARTS_AFTER_A_NUMBER = r"(?![\d.])"


class ExpectedLine:
    def __init__(self, text):
        self.text = text
        self.elides = ELIDED_LINES.fullmatch(text) is not None
        # Literal texts and the markers between them; elisions in a row are one.
        parts = [part for part in IN_LINE.split(text) if part]
        parts = [part for at, part in enumerate(parts) if not (part == "..." and parts[at - 1:at] == ["..."])]
        pattern, self.ranges = "", []
        for at, part in enumerate(parts):
            bounds = RANGE.fullmatch(part)
            if part == "...":
                after = at > 0 and RANGE.fullmatch(parts[at - 1])
                before = at + 1 < len(parts) and RANGE.fullmatch(parts[at + 1])
                pattern += f"(?:{STARTS_AFTER_A_NUMBER if after else ''}.*{ENDS_BEFORE_A_NUMBER if before else ''})?"
            elif bounds:
                pattern += f"({NUMBER})"
                self.ranges.append((float(bounds.group(1)), float(bounds.group(2))))
            else:
                pattern += re.escape(part)
        self.pattern = re.compile(pattern)

    def matches(self, line):
        found = self.pattern.fullmatch(line)
        return found is not None and all(low <= float(value) <= high
                                         for value, (low, high) in zip(found.groups(), self.ranges))


def compared_lines(text):
    return [line.rstrip() for line in text.splitlines() if line.strip()]


def output_differs(expected_text, output):
    """Why the output does not match the output block, or None when it does."""
    expected = [ExpectedLine(line) for line in compared_lines(expected_text)]
    actual = compared_lines(output)
    # reach[i][j]: the first i expected lines match the first j lines of the output
    reach = [[False] * (len(actual) + 1) for _ in range(len(expected) + 1)]
    reach[0][0] = True
    for i, line in enumerate(expected):
        for j in range(len(actual) + 1):
            if line.elides:
                reach[i + 1][j] = reach[i][j] or (j > 0 and reach[i + 1][j - 1])
            else:
                reach[i + 1][j] = j > 0 and reach[i][j - 1] and line.matches(actual[j - 1])
    if reach[len(expected)][len(actual)]:
        return None
    matched = max(i for i in range(len(expected) + 1) if any(reach[i]))
    if matched == len(expected):
        return "the output goes on after the last line shown"
    before = f"after {expected[matched - 1].text!r}" if matched else "at its start"
    return f"no line of the output {before} matches {expected[matched].text!r}"


def holds_quote(output, quote):
    """Whether the output holds the quote, read as a line of an output block with elided text
    around it, and any run of blanks and line breaks in either for one blank (a table cell
    quotes a message on one line)."""
    return ExpectedLine("..." + " ".join(quote.split()) + "...").matches(" ".join(output.split()))


def copy_build(build, target):
    """A copy of a build tree to write into. Object files are left out, as no block reads
    them. CMake's install scripts name the build tree by its absolute path (installing
    writes its manifest there): the copy's name the copy."""
    shutil.copytree(build, target, symlinks=True, ignore=shutil.ignore_patterns("*.o"))
    tree = re.compile(re.escape(str(build.resolve())) + r'(?=[/"])')
    for script in target.rglob("cmake_install.cmake"):
        script.write_text(tree.sub(lambda _: str(target), script.read_text()))


def built_with(build, option):
    """Whether the build was configured with the CMake option on."""
    cache = build / "CMakeCache.txt"
    values = re.findall(rf"^{re.escape(option)}:\w+=(.*)$", cache.read_text(), re.M) if cache.is_file() else []
    return bool(values) and values[-1].strip().upper() in ("ON", "1", "TRUE", "YES", "Y")


def lay_out(folder, context):
    """A fresh folder like the checkout's root, beside a link to the shared data: copies of
    the source tree and of the build, so that a block writes into neither."""
    root = folder / "root"
    shutil.copytree(context.source, root, symlinks=True, ignore=lambda where, names:
                    {".git", "build"} & set(names) if Path(where) == context.source else set())
    copy_build(context.build, root / "build" / "release")
    (folder / "shared").symlink_to(context.shared)
    return root


@dataclass
class Plan:
    """What the tables say of one block."""
    given: list
    instead: object = None
    leaves: list = None
    quote: str = None   # a message the output must hold


class Stop:
    """The signal that stopped the runner, if any: SIGINT (the terminal's Ctrl-C, to the whole
    process group), SIGTERM or SIGHUP (ctest's, to the runner alone). A block runs in a session
    of its own, out of reach of those signals, so the runner passes the stop on: it ends the
    running blocks, starts no further block or page, removes its folders, and then ends by
    the signal."""

    SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)

    def __init__(self):
        self.signal = None

    def catch(self):
        """Catches the stopping signals but those the runner was started ignoring (a
        background job's SIGINT, SIGHUP under nohup), which stay ignored."""
        for number in self.SIGNALS:
            if signal.getsignal(number) != signal.SIG_IGN:
                signal.signal(number, self.note)

    def note(self, number, frame):
        if self.signal is None:
            self.signal = number

    @property
    def reason(self):
        return f"stopped by {signal.Signals(self.signal).name}"

    def end_by_it(self):
        """Ends the runner by the signal that stopped it, as it would have had it not been
        caught; should the signal not end it, a status saying it was stopped."""
        print(f"doc_commands_test: {self.reason}", flush=True)
        signal.signal(self.signal, signal.SIG_DFL)
        os.kill(os.getpid(), self.signal)
        return 128 + self.signal


STOP = Stop()
GRACE = 2.0   # seconds a block has to end on SIGTERM before its processes get SIGKILL
POLL = 0.1    # seconds between looks at a running block, for a stop


def group_runs(group):
    """Whether a process of the process group still runs (a zombie left to be reaped does not)."""
    for entry in Path("/proc").iterdir():
        try:
            stat = (entry / "stat").read_text() if entry.name.isdigit() else ""
        except OSError:
            continue
        fields = stat[stat.rfind(")") + 2:].split()   # after the command's name: state, parent, group
        if len(fields) > 2 and fields[2] == str(group) and fields[0] != "Z":
            return True
    return False


def end_block(process):
    """Ends a block's process group: SIGTERM, then SIGKILL to what still runs after the grace.
    The block's shell is reaped only then, so that its id names the group throughout."""
    os.killpg(process.pid, signal.SIGTERM)
    deadline = time.monotonic() + GRACE
    while time.monotonic() < deadline and group_runs(process.pid):
        time.sleep(0.05)
    os.killpg(process.pid, signal.SIGKILL)
    return process.wait()


def wait_for_block(process, limit):
    """The block's status, and why it was ended, if it was: over the time limit, or stopped."""
    deadline = time.monotonic() + limit
    while STOP.signal is None:
        try:
            return process.wait(timeout=max(0, min(POLL, deadline - time.monotonic()))), None
        except subprocess.TimeoutExpired:
            if time.monotonic() >= deadline:
                return end_block(process), f"over the time limit of {limit:g} s"
    return end_block(process), STOP.reason


# The block's PATH when it ends, for the next block of the page: a reader's shell keeps it.
KEEP_PATH = 'trap \'printf %s "$PATH" > "$DOC_BLOCK_PATH_FILE"\' EXIT\n'


def run_block(block, number, plan, context, scratch, path):
    """Runs one block with the PATH given; returns its outcome and the PATH it leaves."""
    folder = scratch / str(number)
    start = time.monotonic()
    try:
        root = lay_out(folder, context)
        command = plan.instead.command(root) if plan.instead else block.text
        command = fill_placeholders(command, context.placeholders)
        expected = fill_placeholders(block.output.text, context.placeholders) if block.output else None
        for source in plan.given:
            source.give(root, context)
    except GivingFailed as failure:
        return Outcome(block.where, False, f"not run, FAILED: {failure}", block.text), path
    if STOP.signal is not None:   # came while the folder was laid out
        return Outcome(block.where, False, f"not run ({STOP.reason})"), path
    log_path, path_file = folder / "output.log", folder / "path"
    # Temporary files too land in the block's own folder.
    (folder / "tmp").mkdir()
    environment = dict(os.environ, PATH=path, TMPDIR=str(folder / "tmp"), DOC_BLOCK_PATH_FILE=str(path_file))
    with open(log_path, "wb") as log:
        process = subprocess.Popen(["bash", "-o", "errexit", "-o", "pipefail", "-c", KEEP_PATH + command], cwd=root,
                                   env=environment, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        status, ended = wait_for_block(process, context.limit)
    seconds = time.monotonic() - start
    shutil.rmtree(root / "build" / "release", ignore_errors=True)   # the copy of the build is large
    if path_file.is_file():
        path = path_file.read_text()
    output = log_path.read_text(errors="replace")
    missing = [name for name in plan.leaves or [] if not (root / name).is_file() or (root / name).stat().st_size == 0]
    if ended:
        reason = ended
    elif status != 0:
        reason = f"status {status}"
    elif missing:
        reason = "it left no " + ", ".join(missing)
    elif expected is not None and (differs := output_differs(expected, output)):
        reason = f"its output is not the one shown at {block.output.where}: {differs}"
    elif plan.quote and not holds_quote(output, plan.quote):
        reason = f"its output does not hold the message quoted there: {plan.quote!r}"
    else:
        return Outcome(block.where, True, f"run, {seconds:.1f} s" + (f" ({plan.instead})" if plan.instead else "")), path
    last = "\n".join(output.splitlines()[-30:])
    return Outcome(block.where, False, f"run, {seconds:.1f} s, FAILED ({reason})",
                   command + "--- last output:\n" + last), path


REPORTING = threading.Lock()


def report(outcome):
    with REPORTING:
        print(f"{outcome.where} {outcome.note}", flush=True)
        if outcome.detail:
            print("    " + outcome.detail.rstrip("\n").replace("\n", "\n    "), flush=True)


def run_page(blocks, plans, context, scratch, path):
    """Runs the ```sh blocks of one page in order, as a reader goes down the page: each with
    the PATH the blocks before it left. Returns their outcomes and the PATH at the page's end."""
    outcomes = []
    for number, block in blocks:
        if STOP.signal is not None:
            break
        plan = plans.get((block.page, block.line))
        if isinstance(plan, Outcome):
            outcome = plan
        else:
            outcome, path = run_block(block, number, plan, context, scratch, path)
        report(outcome)
        outcomes.append(outcome)
    return outcomes, path


def plan_blocks(blocks, tables, context):
    """For each ```sh block, its Plan, or the Outcome of a block that is not run."""
    given, wrong = match_table(tables.given, blocks, "given-files")
    skipped, wrong_skipped = match_table(tables.skipped, blocks, "not-run")
    instead, wrong_instead = match_table(tables.run_instead, blocks, "run-instead")
    leaves, wrong_leaves = match_table(tables.leaves, blocks, "files-left")
    plans = {}
    for block in blocks:
        key = (block.page, block.line)
        lacking = [(text, option) for text, option in tables.built_with.items()
                   if text in block.text and not built_with(context.build, option)]
        if key in skipped:
            plans[key] = Outcome(block.where, True, f"not run ({skipped[key]})", run=False)
        elif lacking:
            text, option = lacking[0]
            plans[key] = Outcome(block.where, True, f"not run (it runs {text}, and the tested build was "
                                 f"configured without -D{option}=ON)", run=False)
        else:
            plans[key] = Plan(given.get(key, []), instead.get(key), leaves.get(key))
    return plans, wrong + wrong_skipped + wrong_instead + wrong_leaves


def check(context, tables, jobs, scratch):
    """Runs the pages' blocks; prints and returns an outcome for each block and each fault
    found. The README runs first: the PATH it leaves is the one a reader of docs/ has (the
    README says to keep it), and each page of docs/ starts from it."""
    blocks, outcomes = read_blocks(context.source)
    context.blocks = blocks
    runnable = [b for b in blocks if b.language == RUN_LANGUAGE]
    plans, wrong = plan_blocks(runnable, tables, context)
    messages, unchecked = message_blocks(context.source, tables.messages_page, tables.messages)
    for block, quote in messages:
        plans[(block.page, block.line)] = Plan([], quote=quote)
        runnable.append(block)
    outcomes += wrong + unchecked
    for outcome in outcomes:
        report(outcome)
    pages = {}
    for number, block in enumerate(runnable):
        pages.setdefault(block.page, []).append((number, block))
    readme_outcomes, path = run_page(pages.pop("README.md", []), plans, context, scratch, os.environ.get("PATH", os.defpath))
    outcomes += readme_outcomes
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for page_outcomes, _ in pool.map(lambda page: run_page(page, plans, context, scratch, path), pages.values()):
            outcomes += page_outcomes
    return outcomes


def summary(outcomes):
    passed = sum(o.passed and o.run for o in outcomes)
    not_run = sum(not o.run for o in outcomes)
    failed = sum(not o.passed for o in outcomes)
    print(f"{passed} passed, {failed} failed, {not_run} not run")
    return 0 if failed == 0 else 1


def install(build, copy, prefix):
    """Installs the build into the prefix from a copy of the build tree, where the install
    writes its manifest."""
    start = time.monotonic()
    copy_build(build, copy)
    installed = subprocess.run(["cmake", "--install", str(copy), "--prefix", str(prefix)],
                               stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if installed.returncode != 0:
        print(f"cmake --install {copy} (a copy of {build}) failed:\n{installed.stdout}{installed.stderr}")
        return False
    print(f"installed the build into a temporary prefix, {time.monotonic() - start:.1f} s", flush=True)
    return True


def check_pages(source, build, shared, r_folder, tables, jobs, limit, scratch):
    """Installs the build, then runs the pages' blocks; returns the outcomes, None when the
    install failed."""
    prefix = scratch / "prefix"
    if not install(build, scratch / "installed-build", prefix):
        return None
    runs = scratch / "blocks"
    runs.mkdir()
    context = Context(source.resolve(), build.resolve(), shared.resolve(), prefix,
                      placeholders(prefix, r_folder), [], limit)
    return check(context, tables, jobs, runs)


def main_check(arguments):
    if shutil.which("cmake") is None:
        print("doc_commands_test: skipped: cmake is not on the PATH, so the build cannot be installed")
        return SKIP
    r_program = shutil.which("R")
    if r_program is None:
        print("doc_commands_test: skipped: R is not on the PATH (Debian package r-base-core), which <R> names")
        return SKIP
    with tempfile.TemporaryDirectory(prefix="doc_commands_") as scratch:
        outcomes = check_pages(arguments.source, arguments.build, arguments.shared, str(Path(r_program).parent) + "/",
                               TABLES, arguments.jobs, arguments.limit, Path(scratch))
        return 1 if outcomes is None else summary(outcomes)


def fixture_build(build, source):
    """The fixture's build tree, with the install script CMake would write: it names the
    tree by its absolute path and writes the install's manifest there."""
    shutil.copytree(source, build)
    (build / "cmake_install.cmake").write_text(
        f'file(INSTALL DESTINATION "${{CMAKE_INSTALL_PREFIX}}/bin" TYPE PROGRAM FILES "{build}/hello")\n'
        f'file(WRITE "{build}/install_manifest.txt" "${{CMAKE_INSTALL_PREFIX}}/bin/hello")\n')


def line_matches(shown, printed):
    return ExpectedLine(shown).matches(printed)


def quote_held(shown, printed):
    return holds_quote(printed, shown)


# The notation's rules at the edges of a number in a range, which a fixture block would
# show one failure at a time: how the page's text is read, the page's text, what a program
# prints, and whether that is what the page shows.
NOTATION_CASES = [
    # elided text takes none of the number's digits, sign or point, before or after it
    (line_matches, "energy ...{1 to 9}", "energy 1234", False),
    (line_matches, "energy ...{1 to 9}", "energy is 4", True),
    (line_matches, "energy ...{1 to 2}", "energy 1.5", True),
    (line_matches, "energy ...{1 to 2}", "energy -1.5", False),
    (line_matches, "energy ...{-2 to 2}", "energy -1.5", True),
    (line_matches, "energy ...{1 to 9}", "energy .5", False),
    (line_matches, "{1 to 9}... s", "1234 s", False),
    (line_matches, "{1 to 1.2}... s", "1.5 s", False),
    (line_matches, "{1 to 2}... s", "1.5 kcal s", True),
    # a sign or point the page writes itself is no part of the number
    (line_matches, "x-...{1 to 2}", "x-1.5", True),
    (line_matches, "{1 to 2}.txt", "1.txt", True),
    # elided text between plain texts takes any text, figures too
    (line_matches, "took ... s", "took 0.123 s", True),
    # a quoted message lies within the output, as if elided text stood around it
    (quote_held, "{1 to 9} residues", "read 1234 residues", False),
    (quote_held, "{1 to 9} residues", "read 4 residues", True),
    (quote_held, "energy {1 to 2}", "the energy 5 at the end", False),
]


def notation_faults():
    return [f"{how.__name__}({shown!r}, {printed!r}) is {not accepted}, expected {accepted}"
            for how, shown, printed, accepted in NOTATION_CASES if how(shown, printed) != accepted]


# How a stop reaches the runner: the terminal's Ctrl-C goes to its whole process group,
# ctest's signal to the runner alone.
STOPPING = [(signal.SIGINT, os.killpg), (signal.SIGTERM, os.kill), (signal.SIGHUP, os.kill)]


def stop_faults(scratch, build, shared, r_folder):
    """Starts the runner on the fixture checkout tests/docs/fixture/stopped and stops it with
    each signal of STOPPING while the first block of a page of docs/ runs, one page at a
    time: it must end by the signal soon after the grace, leaving no process of the block,
    no block or page started after it, and none of its folders. Returns a fault for each
    signal it did not stop so."""
    faults = []
    for number, send in STOPPING:
        if STOP.signal is not None:
            break
        name = signal.Signals(number).name
        folder = scratch / f"stopped-by-{name}"
        temporary, mark = folder / "tmp", folder / "group"
        temporary.mkdir(parents=True)
        environment = dict(os.environ, PATH=f"{r_folder}:{os.environ.get('PATH', os.defpath)}",
                           TMPDIR=str(temporary), DOC_STOP_MARK=str(mark))
        with open(folder / "output.log", "wb") as log:
            runner = subprocess.Popen([sys.executable, __file__, "--source", str(Path(__file__).with_name("fixture") /
                                       "stopped"), "--build", str(build), "--shared", str(shared), "--jobs", "1"],
                                      env=environment, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                      start_new_session=True)
        wrong = []
        try:
            deadline = time.monotonic() + 60
            while not (mark.is_file() and mark.read_text()) and runner.poll() is None and time.monotonic() < deadline:
                time.sleep(POLL)
            if not (mark.is_file() and mark.read_text()):
                wrong.append("its block did not start")
            else:
                send(runner.pid, number)
                sent = time.monotonic()
                try:
                    runner.wait(timeout=GRACE + 10)
                    seconds = time.monotonic() - sent
                except subprocess.TimeoutExpired:
                    seconds = None
                group = int(mark.read_text())
                if seconds is None:
                    wrong.append(f"it still ran {GRACE + 10:g} s after the signal")
                if runner.returncode is not None and runner.returncode != -number:
                    wrong.append(f"it ended with {runner.returncode}, not by the signal, after {seconds:.1f} s")
                if group_runs(group):
                    wrong.append(f"its block's process group {group} still runs")
                    os.killpg(group, signal.SIGKILL)
                wrong += [f"{what} started" for suffix, what in (("next-block", "the next block"),
                                                                  ("next-page", "the next page"))
                          if Path(f"{mark}.{suffix}").exists()]
                wrong += [f"it left {entry}" for entry in temporary.iterdir()]
        finally:
            if runner.poll() is None:
                runner.kill()
                runner.wait()
        if wrong:
            last = (folder / "output.log").read_text(errors="replace").splitlines()[-15:]
            faults.append(f"the runner stopped by {name}: " + "; ".join(wrong) + "; its last output:\n" + "\n".join(last))
    return faults


def self_test():
    """Runs the runner on the fixture pages and checks each outcome against the one expected,
    the notation's rules on the cases of NOTATION_CASES, and a stopped runner on the fixture
    page of STOPPING."""
    if shutil.which("cmake") is None:
        print("doc_commands_test: skipped: cmake is not on the PATH, so the fixture build cannot be installed")
        return SKIP
    fixture = Path(__file__).resolve().with_name("fixture")
    with tempfile.TemporaryDirectory(prefix="doc_commands_self_test_") as scratch:
        scratch = Path(scratch)
        source = scratch / "checkout"
        shutil.copytree(fixture / "checkout", source, symlinks=True)
        (source / "build" / "stale").mkdir(parents=True)
        build = scratch / "build"
        fixture_build(build, fixture / "tested-build")
        before = {path: path.stat().st_mtime_ns for tree in (source, build) for path in tree.rglob("*")}
        r_folder = scratch / "r"
        r_folder.mkdir()
        (r_folder / "R").write_text("#!/bin/sh\necho R\n")
        (r_folder / "R").chmod(0o755)
        tables = Tables(
            given={
                ("README.md", "in/a.pir"): [SharedFiles("data/case/input", "in"),
                                            PageBlock("README.md", "cpp", "int main", "client.cpp")],
                ("README.md", "client.cpp is missing"): [PageBlock("README.md", "cpp", "no such text", "client.cpp")],
            },
            skipped={
                ("README.md", "./takes-hours.sh"): "takes hours",
                ("README.md", "./gone-from-the-page.sh"): "was once shown",
            },
            run_instead={("README.md", "./setup-and-greet.sh"): ScriptTail("setup-and-greet.sh", "exit 1", "builds")},
            leaves={("README.md", "in/a.pir"): ["out/a.pdb"], ("README.md", "out/empty.pdb"): ["out/empty.pdb"]},
            built_with=BUILT_WITH, messages_page="docs/messages.md",
            messages={"Greeting": "echo Greeting: && scripts/greet.sh && echo and more", "Farewell": "echo Farewell: ciao",
                      "Printed elsewhere": Unchecked("printed elsewhere"), "Vanished": "true"})
        outcomes = check_pages(source, build, fixture / "shared", f"{r_folder}/", tables, 2, 2, scratch)
        print("--- the fixture's outcomes above; expected:")
        expected = [  # where, passed, a text of the note or detail
            ("README.md", False, "'./gone-from-the-page.sh': no ```sh block"),
            ("README.md:8", False, "a fenced block without a language"),
            ("README.md:14", False, "an indented code block without a language"),
            ("README.md:19", True, "run"),        # the checkout's layout and the shared data, no prefix on the PATH
            ("README.md:27", True, "run"),        # a fresh folder, its own temporary folder, an install
            ("README.md:35", False, "status 127"),                      # a wrong folder on the PATH
            ("README.md:41", True, "run"),        # the PATH set, placeholders filled
            ("README.md:48", True, "run"),        # the PATH kept; given files, a file left
            ("README.md:55", False, "not run, FAILED: client.cpp: 0 ```cpp blocks"),
            ("README.md:59", False, "it left no out/empty.pdb"),        # an empty file is none
            ("README.md:71", False, "status 1"),                        # errexit: a failing line fails the block
            ("README.md:76", False, "status 1"),                        # pipefail
            ("README.md:80", False, "placeholder <structure> is not in the table"),
            ("README.md:84", False, "over the time limit of 2 s"),
            ("README.md:88", True, "not run (takes hours)"),
            ("README.md:92", True, "configured without -DTUPEX_BENCHMARKS=ON"),
            ("README.md:96", True, "run"),                              # the script's lines after the build
            ("README.md:106", True, "run"),                             # the output as shown
            ("README.md:117", False, "at its start matches '3 residues, energy {1.4 to 1.6}'"),
            ("README.md:125", False, "at its start matches '3 residues, energy {1.4 to 1.6}'"),
            ("README.md:133", False, "at its start matches 'first'"),
            ("README.md:142", False, "follows no ```sh block"),
            ("README.md:148", False, "a block of language 'bash'"),
            ("docs/guide.md:5", True, "run"),     # a page of docs/ runs too, with the README's PATH
            ("docs/messages.md", False, "the messages entry 'Vanished': 0 quotes hold it"),
            ("docs/messages.md:7", True, "run"),
            ("docs/messages.md:8", False, "does not hold the message quoted there: 'Farewell: bye'"),
            ("docs/messages.md:9", True, "not run (the message: printed elsewhere)"),
            ("docs/messages.md:10", False, "has no entry in the messages table"),
        ]
        faults = []
        for where, passed, text in expected:
            hits = [o for o in outcomes or [] if o.where == where and text in o.note + o.detail]
            if len(hits) != 1 or hits[0].passed != passed:
                faults.append(f"expected {where} {'passing' if passed else 'failing'} with {text!r}")
        if len(outcomes or []) != len(expected):
            faults.append(f"{len(outcomes or [])} outcomes, expected {len(expected)}")
        after = {path: path.stat().st_mtime_ns for tree in (source, build) for path in tree.rglob("*")}
        if after != before:
            faults.append("a block wrote into the checkout or the tested build: " +
                          ", ".join(sorted(str(path) for path in set(after) ^ set(before)) or "files changed"))
        faults += notation_faults() + stop_faults(scratch, build, fixture / "shared", r_folder)
        for fault in faults:
            print("self-test FAILED:", fault)
        print(f"{len(expected) + 2 + len(NOTATION_CASES) + len(STOPPING) - len(faults)} passed, {len(faults)} failed")
        return 1 if faults else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--self-test", action="store_true")
    parser.add_argument("--source", type=Path)
    parser.add_argument("--build", type=Path)
    parser.add_argument("--shared", type=Path)
    parser.add_argument("--jobs", type=int, default=2, help="pages of docs/ run at a time, after the README (default 2)")
    parser.add_argument("--limit", type=float, default=300, help="seconds a block may take (default 300)")
    arguments = parser.parse_args()
    if not arguments.self_test and not (arguments.source and arguments.build and arguments.shared):
        parser.error("--source, --build and --shared are needed")
    STOP.catch()
    status = self_test() if arguments.self_test else main_check(arguments)
    return status if STOP.signal is None else STOP.end_by_it()


if __name__ == "__main__":
    sys.exit(main())
