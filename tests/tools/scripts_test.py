"""The scripts the README names, called as a newcomer calls them: --help and wrong arguments
answered by their usage or a one-sentence refusal without a traceback, and nothing built or
written; the set-up's install waits for a package lock another package manager holds, in
any language, and stops at once, without a second password prompt, where sudo is missing or
refuses; any Python 3 older than 3.9 is refused before anything runs; a script's usage
shows under python3 -OO, and imported by pydoc, where the script does not run; the benchmark of
the scripts' costs leaves nothing of the scripts it ran and refuses structures without its
figure in a sentence; a program named
without a folder is found on the PATH, or refused as found nowhere; a program reached through
links is taken where they lead, with the files beside it (qova's program folder too), and one
whose link leads nowhere is refused; no output of a Python script is one
of its inputs however spelt, and no file it writes into a folder output is one or lies,
through a link, in a folder read whole, or meets a loop of links, while a folder output that
holds inputs elsewhere in it is served; far_copies.py replaces no existing file but its own earlier output, and gives
every chain or segment of every copy a letter of its own.
The Python scripts run on one processor, whichever this process may use.

Usage: scripts_test.py DEVELOPMENT_STRUCTURES_FOLDER [TUPEX4]"""
import ast
import io
import itertools
import os
import re
import resource
import shutil
import stat
import subprocess
import sys
import tempfile
import tokenize
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SCRIPTS = ROOT / "scripts"
# The Python scripts a user runs, each a short file that starts its body (script_start.run).
ENTRY_SCRIPTS = ["bench_chain_breaks", "bench_qova", "bench_scaling", "bench_tupex4", "far_copies", "fit_parameters"]
DEV = Path(sys.argv[1])
TUPEX4 = sys.argv[2] if len(sys.argv) > 2 else None
failures = []


def expect(what, got, wanted):
    if got != wanted:
        failures.append(f"{what}: {got!r}, expected {wanted!r}")


scratch = Path(tempfile.mkdtemp(prefix="scripts_test_"))
try:
    # A stand-in cmake first on the path: a script that starts a build leaves its mark.
    stand_ins = scratch / "bin"
    stand_ins.mkdir()
    marks = scratch / "started"
    (stand_ins / "cmake").write_text(f"#!/bin/sh\necho cmake >> '{marks}'\nexit 1\n")
    (stand_ins / "cmake").chmod(stat.S_IRWXU)
    # The scripts' default cache and their folders of models and logs go into the scratch
    # folder, so that the rows run alike whoever runs them and whatever HOME says, and leave
    # nothing behind.
    (scratch / "temporary").mkdir()
    environment = dict(os.environ, PATH=f"{stand_ins}:{os.environ['PATH']}", XDG_CACHE_HOME=str(scratch / "cache"),
                       TMPDIR=str(scratch / "temporary"))

    def run(command, cwd=scratch, processors=None, path=None):
        """Runs the command, on the given processors when named, with the given folder first
        on the PATH when named."""
        done = subprocess.run(command, capture_output=True, text=True, cwd=cwd,
                              env=dict(environment, PATH=f"{path}:{environment['PATH']}") if path else environment,
                              preexec_fn=processors and (lambda: os.sched_setaffinity(0, processors)))
        return done.returncode, done.stdout + done.stderr

    # A script's defaults hold on any machine: the Python scripts run on one processor, the
    # last this process may use, as on a machine or container of one processor.
    one_processor = {max(os.sched_getaffinity(0))}

    # --- the shell scripts: usage on --help and on a wrong argument, no build started ---
    shell_rows = [
        # script, arguments, status, words in the output
        ("scripts/fuzz.sh", ["--help"], 0, "Usage: scripts/fuzz.sh"),
        ("scripts/fuzz.sh", ["-n"], 2, "unknown option -n"),
        ("scripts/fuzz.sh", ["ten"], 2, "the seconds per target, ten, are not a whole number above 0"),
        ("scripts/fuzz.sh", ["10", "pdb_fle"], 2, "no fuzz target pdb_fle; the targets are"),
        # Names that are folders but no target, and a number bash would wrap round.
        ("scripts/fuzz.sh", ["10", ""], 2, "no fuzz target ; the targets are"),
        ("scripts/fuzz.sh", ["10", ".."], 2, "no fuzz target ..; the targets are"),
        ("scripts/fuzz.sh", ["99999999999999999999"], 2, "are not a whole number above 0 of at most nine digits"),
        ("scripts/tsan_check.sh", ["--help"], 0, "Usage: scripts/tsan_check.sh"),
        ("scripts/tsan_check.sh", ["missing.pdb"], 2, "missing.pdb is not a file"),
        ("scripts/install_check.sh", ["--help"], 0, "Usage: scripts/install_check.sh"),
        ("scripts/install_check.sh", ["-h"], 0, "Usage: scripts/install_check.sh"),
        ("scripts/install_check.sh", [str(scratch)], 2, "(it holds no tupex4.pc)"),
        ("test.sh", ["--help"], 0, "Usage: ./test.sh"),
        ("example.sh", ["extra"], 2, "no arguments are taken, not extra"),
    ]
    for script, arguments, status, words in shell_rows:
        code, output = run([str(ROOT / script), *arguments])
        expect(f"{script} {' '.join(arguments)}", (code, words in output, "Usage:" in output, marks.exists()),
               (status, True, True, False))

    # --- the set-up's install (example.sh, test.sh) while another package manager holds a
    # lock, with stand-ins of dpkg-query (every package missing), apt-get and sudo, so that
    # no lock of this machine is taken: apt-get is told to wait for the package system's
    # lock, and a run refused the lists' lock, which apt-get does not wait for, is tried
    # again, which is said once, also where apt-get speaks another language to its caller; a
    # lock held past the wait ends the set-up there; an update that fails otherwise (one
    # package source that cannot be reached) is said, and the install goes on; a caller who
    # is not root (a stand-in id) goes through sudo, and sudo missing or refusing ends the
    # set-up at its first call ---
    packaging = scratch / "packaging"
    packaging.mkdir()
    calls = packaging / "calls"
    (packaging / "dpkg-query").write_text("#!/bin/sh\nexit 1\n")
    # sudo refuses with the message SUDO_REFUSES (not every refusal begins "sudo: "), or
    # warns with SUDO_WARNS and runs the command.
    (packaging / "sudo").write_text(
        f'#!/bin/sh\necho sudo >> "{calls}"\n'
        'if [ -n "${SUDO_REFUSES-}" ]; then echo "$SUDO_REFUSES" >&2; exit 1; fi\n'
        '[ -z "${SUDO_WARNS-}" ] || echo "$SUDO_WARNS" >&2\n'
        'exec "$@"\n')
    (packaging / "apt-get").write_text(
        f'#!/bin/bash\necho "$*" >> "{calls}"\n'
        'case "$*" in\n'
        # One package source fails (UPDATE_FAILS): real apt-get updates the others and ends
        # with status 100.
        '  *update) if [ -n "${UPDATE_FAILS-}" ]; then\n'
        '      echo "W: Failed to fetch http://packages.third-party.invalid/dists/stable/InRelease" >&2\n'
        '      echo "E: Some index files failed to download. They have been ignored, or old ones used instead." >&2\n'
        '      exit 100; fi;;&\n'
        # The lock is refused once, or for good where it is held (LOCK_HELD).
        f'  *update) [ -z "${{LOCK_HELD-}}" ] && [ -e "{calls}.refused" ] && exit 0; touch "{calls}.refused"\n'
        # In German, as its translations answer, unless the C locale rules its messages.
        '    if [[ ${LANGUAGE-} == de* || ${LC_ALL-} != C && ${LC_ALL:-${LC_MESSAGES:-${LANG-}}} == de* ]]; then\n'
        '      echo "E: Sperre /var/lib/apt/lists/lock konnte nicht erlangt werden. Sie wird von Prozess 1'
        ' (apt-get) gehalten" >&2; exit 100; fi\n'
        '    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)" >&2; exit 100;;\n'
        '  *missing-package) echo "E: Unable to locate package missing-package" >&2; exit 100;;\n'
        'esac\n')
    for stand_in in packaging.iterdir():
        stand_in.chmod(stat.S_IRWXU)
    # The caller, root or not, told by a stand-in id whoever runs the test; a caller on a
    # machine without sudo has a PATH of the stand-ins and the few real tools the set-up uses
    # before it calls sudo, so that no real sudo is found.
    for caller, uid in [("root", 0), ("user", 1000)]:
        (scratch / caller).mkdir()
        (scratch / caller / "id").write_text(f"#!/bin/sh\necho {uid}\n")
        (scratch / caller / "id").chmod(stat.S_IRWXU)
    without_sudo = scratch / "without_sudo"
    without_sudo.mkdir()
    for tool in ("dpkg-query", "apt-get"):
        (without_sudo / tool).symlink_to(packaging / tool)
    for tool in ("bash", "dirname", "grep"):
        (without_sudo / tool).symlink_to(shutil.which(tool))
    callers = {"root": f"{scratch / 'root'}:{packaging}:{environment['PATH']}",
               "user": f"{scratch / 'user'}:{packaging}:{environment['PATH']}",
               "user without sudo": f"{scratch / 'user'}:{without_sudo}"}
    waiting = "Waiting up to 10 minutes for the package lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)"
    update_failed = "updating the package lists failed; installing from the lists this machine has"
    needs_sudo = "the set-up needs root or sudo to install the missing packages: hello\n"
    install_rows = [
        # the caller, the packages, the caller's language and the stand-ins' settings, the
        # status, the sudo and apt-get calls (each apt-get told to wait for the package
        # system's lock), whether the wait is said, whether the failed update is said, whether
        # the need of root or sudo is said; the first update is refused the lock
        ("root", "hello", {}, 0, ["update", "update", "install -y --no-install-recommends hello"], True, False, False),
        ("root", "hello", {"LANG": "de_DE.UTF-8", "LANGUAGE": "de"}, 0,
         ["update", "update", "install -y --no-install-recommends hello"], True, False, False),
        ("root", "missing-package", {}, 100,
         ["update", "update", "install -y --no-install-recommends missing-package"], True, False, False),
        # A lock held past the wait (here 3 seconds, which a whole-second clock may shorten to
        # 2 but never to none, so that the update is tried again once, after the 5 s pause):
        # the lists are not updated, and nothing is installed, nor waited for again.
        ("root", "hello", {"LOCK_HELD": "1", "LOCK_WAIT_S": "3"}, 100, ["update", "update"], False, False, False),
        # One package source fails to update: the install goes on from the lists there are,
        # and fails by itself, with apt-get's message, where a package is not in them.
        ("root", "hello", {"UPDATE_FAILS": "1"}, 0, ["update", "install -y --no-install-recommends hello"], False,
         True, False),
        ("root", "missing-package", {"UPDATE_FAILS": "1"}, 100,
         ["update", "install -y --no-install-recommends missing-package"], False, True, False),
        # Through sudo, which warns on standard error and runs apt-get: the failed update is
        # apt-get's, and the install goes on.
        ("user", "hello", {"UPDATE_FAILS": "1", "SUDO_WARNS": "sudo: unable to resolve host box"}, 0,
         ["sudo", "update", "sudo", "install -y --no-install-recommends hello"], False, True, False),
        # sudo missing, or refusing (its last wrong password; a user it does not know, said
        # without "sudo: "): the set-up stops at once, with sudo's message, asking no password
        # again.
        ("user without sudo", "hello", {}, 127, [], False, False, True),
        ("user", "hello", {"SUDO_REFUSES": "sudo: 3 incorrect password attempts"}, 1, ["sudo"], False, False, True),
        ("user", "hello", {"SUDO_REFUSES": "bob is not in the sudoers file."}, 1, ["sudo"], False, False, True),
    ]
    unlocalised = {name: value for name, value in environment.items()
                   if not name.startswith("LC_") and name not in ("LANG", "LANGUAGE")}
    for caller, packages, language, status, wanted_calls, said, update_said, sudo_said in install_rows:
        # Called as the README's build command calls it, in a list of commands joined by &&.
        done = subprocess.run(["bash", "-c", "source scripts/setup.sh && TUPEX_LOCK_WAIT_S=${LOCK_WAIT_S:-600} && "
                               f"TUPEX_PACKAGES=({packages}) && tupex_install_packages"],
                              capture_output=True, text=True, cwd=ROOT,
                              env=dict(unlocalised, PATH=callers[caller], **language))
        made = calls.read_text().splitlines() if calls.exists() else []
        expect(f"the set-up's install of {packages} by {caller} {language}",
               (done.returncode, done.stderr.count(waiting), [re.sub(r"-o DPkg::Lock::Timeout=\d+ ", "", call, count=1)
                                                              for call in made],
                done.stderr.count(update_failed), "Unable to locate package" in done.stderr,
                done.stderr.count(needs_sudo), done.stderr.count(language.get("SUDO_REFUSES", "sudo refused"))),
               (status, 1 if said else 0, wanted_calls, 1 if update_said else 0, packages == "missing-package",
                1 if sudo_said else 0, 1 if "SUDO_REFUSES" in language else 0))
        calls.unlink(missing_ok=True)
        Path(f"{calls}.refused").unlink(missing_ok=True)

    # --- bench_qova.py: a case it does not know is refused, naming the valid ones ---
    for cases in ["nonsense_3", "singel_925", "single_129", "grow", "grow_116,unfixed_9", ""]:
        code, output = run([sys.executable, str(SCRIPTS / "bench_qova.py"), "--cases", cases,
                            "--work", str(scratch / "bench")])
        expect(f"bench_qova.py --cases {cases!r}",
               (code, "the cases are grow_N" in output, "Traceback" in output, (scratch / "bench").exists()),
               (2, True, False, False))

    # --- the Python scripts: a wrong argument refused in a sentence before any run ---
    crambin_folder = scratch / "structures"
    crambin_folder.mkdir()
    shutil.copyfile(DEV / "1CRN.pdb", crambin_folder / "1CRN.pdb")
    (scratch / "start.ini").write_text((ROOT / "data" / "Tupex4.ini").read_text())
    (scratch / "not_executable").write_text("#!/bin/sh\n")
    (scratch / "alone").write_text("#!/bin/sh\n")
    (scratch / "alone").chmod(stat.S_IRWXU)
    (scratch / "dangling_program").symlink_to("no_such_program")
    (scratch / "looping_program").symlink_to("looping_program")
    python_rows = [
        # script, arguments, status, words in the output
        ("bench_scaling.py", ["frame", "--pdb", "missing.pdb"], 2, "the structure missing.pdb is missing"),
        ("bench_scaling.py", ["operators", "--count", "0"], 2, "'0' is not a whole number above 0"),
        ("bench_chain_breaks.py", ["--tupex", "missing/Tupex4"], 2, "missing/Tupex4 is missing: build it first"),
        ("bench_chain_breaks.py", ["--copies", "1,two"], 2, "'two' is not a whole number above 0"),
        ("fit_parameters.py", ["--cpus", "first"], 2, "'first' is no list of processors"),
        # Counts and times that would run as another value does (-j 0 as -j 1, --rounds -1 as
        # --rounds 0, --stop-after -1 as --stop-after 0) or never end (--stop-after nan).
        ("bench_tupex4.py", ["-j", "0"], 2, "'0' is not a whole number above 0"),
        ("bench_tupex4.py", ["-j", "-1"], 2, "'-1' is not a whole number above 0"),
        ("fit_parameters.py", ["--rounds", "-1"], 2, "'-1' is not a whole number from 0 on"),
        ("fit_parameters.py", ["--stop-after", "nan"], 2, "'nan' is not a number from 0 on"),
        ("fit_parameters.py", ["--stop-after", "-1"], 2, "'-1' is not a number from 0 on"),
        ("fit_parameters.py", ["--max-type-loss", "nan"], 2, "'nan' is not a number from 0 on"),
        ("fit_parameters.py", ["--max-type-loss", "-1"], 2, "'-1' is not a number from 0 on"),
        ("far_copies.py", ["out.pdb", "structures/1CRN.pdb", "--spacing", "0"], 2, "'0' is not a number above 0"),
        ("bench_tupex4.py", ["--tupex", ""], 2, "argument --tupex: an empty word names no program"),
        ("bench_qova.py", ["--qova", ""], 2, "argument --qova: an empty word names no program"),
        ("scripts_lib/bench_tupex4_body.py", ["--help"], 2,
         f"this is the body of {SCRIPTS / 'bench_tupex4.py'}: run that script"),
        ("scripts_lib/far_copies_body.py", ["out.pdb", "structures/1CRN.pdb"], 2,
         f"this is the body of {SCRIPTS / 'far_copies.py'}"),
        # A program that cannot be run, by its path or by a name in the current folder, and the
        # fit's rotamer library missing beside a program named in the current folder.
        ("bench_tupex4.py", ["--tupex", "./not_executable"], 2, "not_executable cannot be run: it is not executable"),
        ("bench_scaling.py", ["frame", "--tupex", "not_executable"], 2,
         "not_executable cannot be run: it is not executable"),
        ("fit_parameters.py", ["--tupex", "./alone"], 2, "the rotamer library beside --tupex bbDepRotLib.bin is missing"),
        # A link that leads to no program: nowhere, or into a loop of links.
        ("bench_tupex4.py", ["--tupex", "./dangling_program"], 2,
         "dangling_program is a link that leads to no program (No such file or directory)"),
        ("fit_parameters.py", ["--tupex", "./looping_program"], 2,
         "looping_program is a link that leads to no program (Too many levels of symbolic links)"),
        ("bench_qova.py", ["--qova", "./looping_program"], 2,
         "looping_program is a link that leads to no program (Too many levels of symbolic links)"),
        # A program named without a folder, found neither in the current folder nor on the PATH.
        *[(script, [*before, option, "Tupex4_nowhere"], 2,
           "Tupex4_nowhere is on neither the PATH nor in the current folder: build it")
          for script, before, option in [("bench_tupex4.py", [], "--tupex"), ("bench_scaling.py", ["frame"], "--tupex"),
                                         ("bench_chain_breaks.py", [], "--tupex"), ("fit_parameters.py", [], "--tupex"),
                                         ("bench_qova.py", [], "--qova")]],
    ]
    for script, arguments, status, words in python_rows:
        code, output = run([sys.executable, str(SCRIPTS / script), *arguments], processors=one_processor)
        expect(f"{script} {' '.join(arguments)}", (code, words in output, "Traceback" in output), (status, True, False))
    # A body run by itself names its script as the user reaches it from where they are.
    body_rows = [
        # folder, body, the script it names
        (ROOT, "scripts/scripts_lib/bench_tupex4_body.py", "scripts/bench_tupex4.py"),
        (SCRIPTS / "scripts_lib", "./far_copies_body.py", "../far_copies.py"),
        (ROOT, "benchmarks/program_start_body.py", "benchmarks/program_start.py"),
    ]
    for folder, body, script in body_rows:
        code, output = run([sys.executable, body, "--help"], cwd=folder)
        expect(f"{body} run by itself in {folder}", (code, output),
               (2, f"{Path(body).name}: this is the body of {script}: run that script\n"))
    expect("files beside the structure after the refusals", sorted(p.name for p in crambin_folder.iterdir()),
           ["1CRN.pdb"])

    # A Python older than the scripts need is refused in a sentence before anything runs,
    # --help included: each script's own file (and the benchmark of the scripts' costs), and the
    # module it imports before the check, use nothing that Python 3.0's grammar lacks (checked
    # here by the parser's oldest grammar, and for f-strings, which a newer parser lets through
    # at any version, by the tokens), and a run under every older Python on this machine says
    # so with status 2.
    entries = [SCRIPTS / f"{name}.py" for name in ENTRY_SCRIPTS] + [ROOT / "benchmarks" / "program_start.py"]
    for source in entries + [SCRIPTS / "scripts_lib" / "script_start.py"]:
        try:
            ast.parse(source.read_text(), filename=source.name, feature_version=(3, 0))
            tokens = list(tokenize.generate_tokens(io.StringIO(source.read_text()).readline))
            f_strings = [token.start[0] for token in tokens if token.type == getattr(tokenize, "FSTRING_START", None)
                         or token.type == tokenize.STRING and "f" in re.match("[a-zA-Z]*", token.string)[0].lower()]
            expect(f"lines of {source.name} with an f-string", f_strings, [])
        except SyntaxError as error:
            failures.append(f"{source.name} is no Python 3.0: {error}")
    pyenv = Path(os.environ.get("PYENV_ROOT") or Path.home() / ".pyenv")
    older_pythons = []
    for minor in range(0, 9):
        found = sorted(pyenv.glob(f"versions/3.{minor}.*/bin/python3.{minor}")) + [shutil.which(f"python3.{minor}")]
        for python in filter(None, found):
            version = subprocess.run([python, "-c", "import sys; print('.'.join(map(str, sys.version_info[:3])))"],
                                     capture_output=True, text=True)
            if version.returncode == 0:
                older_pythons.append((python, version.stdout.strip()))
                break
    if not older_pythons:
        print("no Python older than 3.9 on this machine (pyenv's or python3.X on the PATH): "
              "the scripts were not run under one")
    for (python, version), script in itertools.product(older_pythons, entries):
        done = subprocess.run([python, str(script), "--help"], capture_output=True, text=True, cwd=scratch,
                              env=environment)
        expect(f"{script.name} on Python {version}", (done.returncode, done.stdout, done.stderr),
               (2, "", f"{script.name}: needs Python 3.9 or newer; this is Python {version}\n"))

    # A script's usage is its file's USAGE rather than a docstring: printed on --help under
    # python3 -OO, which drops docstrings; and shown by pydoc (a documentation tool), which
    # imports the file, where the script does not run.
    before = sorted(scratch.iterdir())
    for script, call in itertools.product(entries, (["-OO", "SCRIPT", "--help"], ["-m", "pydoc", "SCRIPT"])):
        code, output = run([sys.executable, *(str(script) if word == "SCRIPT" else word for word in call)])
        first_line = re.search(r'"""(.*)', script.read_text())[1]  # which --help may wrap
        expect(f"python3 {' '.join(script.name if word == 'SCRIPT' else word for word in call)}",
               (code, " ".join(first_line.split()) in " ".join(output.split()), "Traceback" in output,
                "problem in" in output), (0, True, False, False))
    expect("files after the calls of pydoc", sorted(scratch.iterdir()), before)

    # The inputs a call names are checked before the defaults it leaves: a copy of the scripts
    # and the shipped parameter file, in a checkout with neither a build nor the shared data
    # beside it, refuses the input named.
    bare_scripts = scratch / "bare" / "checkout" / "scripts"
    shutil.copytree(SCRIPTS, bare_scripts, ignore=shutil.ignore_patterns("__pycache__"))
    (bare_scripts.parent / "data").mkdir()
    shutil.copyfile(ROOT / "data" / "Tupex4.ini", bare_scripts.parent / "data" / "Tupex4.ini")
    (scratch / "empty").mkdir()
    given_rows = [
        # script, arguments, words of the refusal
        ("bench_scaling.py", ["frame", "--pdb", "missing.pdb"], "the structure missing.pdb is missing"),
        ("bench_scaling.py", ["solvent", "--pdb", "empty"], "the structure empty is a folder"),
        ("bench_tupex4.py", ["--dir", "empty"], "no *.pdb in empty"),
        ("fit_parameters.py", ["--start", "missing.ini"], "the starting parameter file missing.ini is missing"),
        ("fit_parameters.py", ["--dir", "empty"], "too few *.pdb in empty"),
        ("bench_qova.py", ["--compare", "missing", "--cases", "grow_116"], "missing, the folder to compare with, is missing"),
    ]
    for script, arguments, words in given_rows:
        code, output = run([sys.executable, str(bare_scripts / script), *arguments], processors=one_processor)
        expect(f"{script} {' '.join(arguments)} without a build", (code, words in output, "Traceback" in output),
               (2, True, False))

    # --- every output of the Python scripts: one that is an input, a folder where a file the
    # script writes is an input or that lies in a folder read whole, or one of the wrong kind,
    # is refused in a sentence before anything runs; the inputs stay as they were ---
    (crambin_folder / "1AKI.pdb").write_bytes((DEV / "1AKI.pdb").read_bytes())
    (stand_ins / "Tupex4").write_text(f"#!/bin/sh\necho Tupex4 >> '{marks}'\nexit 1\n")
    (stand_ins / "Tupex4").chmod(stat.S_IRWXU)
    (stand_ins / "bbDepRotLib.bin").write_text("library")
    (scratch / "notes.txt").write_text("notes\n")
    (scratch / "params.ini").write_text("[RotLib]\n")
    (scratch / "no_library.ini").write_text("".join(line for line in (ROOT / "data" / "Tupex4.ini").open()
                                                    if not line.startswith("[RotLib]")))
    # A starting file that is no text, and one whose multiplier of a searched value is no number.
    (scratch / "binary.ini").write_bytes(b"[RotLib]\n\xff\xfe\x00\x9c\n")
    (scratch / "word.ini").write_text((ROOT / "data" / "Tupex4.ini").read_text().replace("frmRT = 1.0", "frmRT = abc", 1))
    # A folder output holding something of the wrong kind where the script writes: a file
    # where a case's folder goes, a folder where a log goes, a link where a folder is emptied.
    for clash in ("clash_file", "clash_folder", "clash_link"):
        (scratch / clash).mkdir()
    (scratch / "clash_file" / "grow_116").write_text("the user's\n")
    (scratch / "clash_folder" / "1CRN.log").mkdir()
    (scratch / "clash_link" / "grow_116").mkdir()
    (scratch / "clash_link" / "grow_116" / "out").symlink_to(scratch / "app")
    for folder in ("app", "r", "earlier"):
        (scratch / folder).mkdir()
    (scratch / "linked.pdb").symlink_to(crambin_folder / "1CRN.pdb")
    (scratch / "linked_structures").symlink_to(crambin_folder)
    (scratch / "dangling.json").symlink_to(scratch / "no_folder" / "figures.json")
    os.link(crambin_folder / "1CRN.pdb", scratch / "hard.pdb")
    # Folders where a model bench_tupex4.py writes would land on a structure, by a link and
    # by a hard link, and an earlier run of bench_qova.py with its models' folder.
    (scratch / "mirror").mkdir()
    (scratch / "mirror" / "1CRN.pdb").symlink_to(crambin_folder / "1CRN.pdb")
    (scratch / "copies").mkdir()
    os.link(crambin_folder / "1AKI.pdb", scratch / "copies" / "1AKI.pdb")
    (scratch / "earlier" / "grow_116" / "out").mkdir(parents=True)
    # Folders where a file the scripts write through a link would go into no folder, or into
    # qova's program folder, which the runs read whole.
    (scratch / "dangling_keep").mkdir()
    (scratch / "dangling_keep" / "1CRN.log").symlink_to(scratch / "no_folder" / "1CRN.log")
    (scratch / "linked_work" / "grow_116").mkdir(parents=True)
    (scratch / "linked_work" / "grow_116" / "qova.log").symlink_to(scratch / "app" / "qova.log")
    # A folder where a file the scripts write through a link would meet a loop of links, and
    # one where bench_qova.py would write a template through a link into the development
    # structures it reads: those of the bare checkout, a copy of the shared ones beside it.
    (scratch / "loops").mkdir()
    (scratch / "loops" / "loop_a").symlink_to("loop_b")
    (scratch / "loops" / "loop_b").symlink_to("loop_a")
    (scratch / "loop_keep").mkdir()
    (scratch / "loop_keep" / "1CRN.log").symlink_to(Path("..", "loops", "loop_a"))
    bare_structures = bare_scripts.parents[1] / "shared" / "data" / "bench" / "dev"
    bare_structures.mkdir(parents=True)
    shutil.copyfile(DEV / "1AKI.pdb", bare_structures / "1AKI.pdb")
    shutil.copyfile(DEV / "1CRN.pdb", bare_structures / "1CRN.pdb")  # which no case named here reads
    (scratch / "structure_work" / "grow_116").mkdir(parents=True)
    (scratch / "structure_work" / "grow_116" / "tm01A.atm").symlink_to(bare_structures / "1AKI.pdb")
    inputs = {path: path.read_bytes() for path in [*crambin_folder.iterdir(), scratch / "start.ini",
                                                     scratch / "notes.txt", scratch / "params.ini",
                                                     scratch / "clash_file" / "grow_116", bare_structures / "1AKI.pdb",
                                                     bare_structures / "1CRN.pdb"]}
    # The stand-in named through a chain of links, whose files lie beside the last.
    (scratch / "chain").mkdir()
    (scratch / "chain" / "Tupex4").symlink_to(Path("..", "bin", "Tupex4"))
    (scratch / "links").mkdir()
    (scratch / "links" / "Tupex4").symlink_to(scratch / "chain" / "Tupex4")
    bench = ["bench_tupex4.py", "--dir", "structures", "--tupex", "bin/Tupex4"]
    fit = ["fit_parameters.py", "--start", "start.ini", "--dir", "structures", "--tupex", "bin/Tupex4"]
    breaks = ["bench_chain_breaks.py", "--tupex", "bin/Tupex4"]
    qova = ["bench_qova.py", "--qova", "bin/Tupex4", "--app", "app", "--r", "r", "--cases", "grow_116"]
    output_rows = [
        # call, words of the refusal
        (bench + ["--json", "structures/1CRN.pdb"], "--json structures/1CRN.pdb is also the structure"),
        (bench + ["--json", "./structures/../structures/1AKI.pdb"], "is also the structure"),
        (bench + ["--json", str(crambin_folder / "1CRN.pdb")], "is also the structure"),
        (bench + ["--json", "linked.pdb"], "--json linked.pdb is also the structure"),
        (bench + ["--json", "hard.pdb"], "--json hard.pdb is also the structure"),
        (bench + ["--json", "bin/Tupex4"], "--json bin/Tupex4 is also --tupex bin/Tupex4"),
        # The files Tupex4 reads beside itself.
        (bench + ["--json", "bin/bbDepRotLib.bin"], "is also the rotamer library beside --tupex bin/bbDepRotLib.bin"),
        (bench + ["--json", "bin/Tupex4.ini"], "is also the parameter file beside --tupex bin/Tupex4.ini"),
        (bench[:-1] + ["links/Tupex4", "--json", "bin/Tupex4.ini"],
         f"is also the parameter file beside --tupex {stand_ins.resolve()}/Tupex4.ini"),
        (fit[:-1] + ["links/Tupex4", "--out", "bin/bbDepRotLib.bin"],
         f"is also the rotamer library {stand_ins.resolve()}/bbDepRotLib.bin"),
        (bench + ["--json", "params.ini", "--", "-p", "params.ini"], "is also the Tupex4 option params.ini"),
        (bench + ["--keep", "./structures"], "--keep structures is also --dir structures"),
        (bench + ["--keep", "linked_structures"], "--keep linked_structures is also --dir structures"),
        (bench + ["--keep", "mirror"],
         "--keep mirror would have mirror/1CRN.pdb written, which is the structure structures/1CRN.pdb"),
        (bench + ["--keep", "copies"],
         "--keep copies would have copies/1AKI.pdb written, which is the structure structures/1AKI.pdb"),
        (bench + ["--keep", "notes.txt"], "--keep notes.txt is no folder"),
        (bench + ["--json", "structures"], "--json structures is a folder"),
        (bench + ["--json", "no_folder/figures.json"], "the folder of --json no_folder/figures.json does not exist"),
        (bench + ["--json", "dangling.json"], "the folder of --json dangling.json does not exist"),
        (bench + ["--json", "fresh", "--keep", "fresh"], "--json fresh and --keep fresh are one path"),
        # A file output that is one of the files a folder output is filled with.
        (bench + ["--keep", "fresh", "--json", "fresh/1CRN.pdb"],
         "--json fresh/1CRN.pdb is also fresh/1CRN.pdb, which --keep fresh is filled with"),
        (bench + ["--keep", "fresh", "--json", "./fresh/../fresh/1AKI.log"], "which --keep fresh is filled with"),
        (fit + ["--out", "structures/1CRN.pdb"], "--out structures/1CRN.pdb is also the structure"),
        (fit + ["--out", "./start.ini"], "--out start.ini is also --start start.ini"),
        (fit + ["--out", "bin/bbDepRotLib.bin"], "is also the rotamer library bin/bbDepRotLib.bin"),
        (fit + ["--cache", "structures"], "--cache structures is also --dir structures"),
        (fit + ["--cache", "notes.txt"], "--cache notes.txt is no folder"),
        (fit + ["--out", "fresh", "--cache", "fresh"], "--out fresh and --cache fresh are one path"),
        # A starting file without the sections the fit writes into.
        (fit + ["--start", "notes.txt"], "--start notes.txt has no section [Extra_ARG], "),
        (fit + ["--start", "no_library.ini"], "--start no_library.ini has no section [RotLib], where the fit writes"),
        (fit + ["--start", "params.ini"], "--start params.ini has no section [Extra_ARG], "),
        (fit + ["--start", "binary.ini"], "--start binary.ini is no text file"),
        (fit + ["--start", "word.ini"], "--start word.ini: [Params_ALL] frmRT = 'abc' is no number"),
        (breaks + ["--keep", "notes.txt"], "--keep notes.txt is no folder"),
        (qova + ["--work", "app"], "--work app is also --app app"),
        (qova + ["--work", "earlier", "--compare", "earlier"], "--work earlier is also --compare earlier"),
        (qova + ["--work", "earlier", "--compare", "earlier/grow_116/out"],
         "--work earlier would have earlier/grow_116/out emptied and refilled, and --compare "
         "earlier/grow_116/out is there"),
        (qova + ["--work", "earlier/grow_116/out/again", "--compare", "earlier"],
         "--work earlier/grow_116/out/again lies in the folder of --compare's models earlier/grow_116/out"),
        (qova + ["--json", "bin/Tupex4"], "--json bin/Tupex4 is also --qova bin/Tupex4"),
        # A file in the folders the runs read whole: R's and qova's programs.
        (qova + ["--json", "r/R"], "--json r/R lies in --r r, read with every folder below it"),
        (qova + ["--json", "app/figures.json"], "--json app/figures.json lies in --app app"),
        (qova + ["--work", "notes.txt"], "--work notes.txt is no folder"),
        (qova + ["--work", "clash_file"],
         "--work clash_file would have clash_file/grow_116 made as a folder, and a file is there"),
        (qova + ["--work", "clash_link"],
         "--work clash_link would have clash_link/grow_116/out emptied and refilled, and a link is there"),
        (bench + ["--keep", "clash_folder"],
         "--keep clash_folder would have clash_folder/1CRN.log written, and a folder is there"),
        (bench + ["--keep", "dangling_keep"],
         "--keep dangling_keep would have dangling_keep/1CRN.log written, and a link into no folder is there"),
        (bench + ["--keep", "loop_keep"],
         "--keep loop_keep would have loop_keep/1CRN.log written, and a link the system cannot follow (Too many "
         "levels of symbolic links) is there"),
        ([str(bare_scripts / "bench_qova.py"), *qova[1:], "--work", "structure_work"],
         "--work structure_work would have structure_work/grow_116/tm01A.atm written, which lies in the development "
         f"structures {bare_structures.resolve()}, read with every folder below it: name another folder"),
        ([str(bare_scripts / "bench_qova.py"), *qova[1:], "--json", str(bare_structures / "1CRN.pdb")],
         f"--json {bare_structures / '1CRN.pdb'} lies in the development structures"),
        (qova + ["--work", "linked_work"],
         "--work linked_work would have linked_work/grow_116/qova.log written, which lies in --app app, read with "
         "every folder below it"),
        (qova + ["--work", "earlier", "--json", "earlier/grow_116/out/figures.json"],
         "--json earlier/grow_116/out/figures.json lies in earlier/grow_116/out, which --work earlier empties and "
         "refills"),
    ]
    for arguments, words in output_rows:
        code, output = run([sys.executable, str(SCRIPTS / arguments[0]), *arguments[1:]],
                           processors=one_processor)
        expect(" ".join(arguments), (code, words in output, "Traceback" in output, output.count("\n"),
                                     marks.exists(), (scratch / "fresh").exists()), (2, True, False, 1, False, False))
    expect("the inputs after the refusals", {path: path.read_bytes() for path in inputs}, inputs)
    expect("the loop of links after the refusals",
           {link.name: os.readlink(link) if link.is_symlink() else "no link" for link in (scratch / "loops").iterdir()},
           {"loop_a": "loop_b", "loop_b": "loop_a"})
    expect("files beside the structures after the refusals", sorted(p.name for p in crambin_folder.iterdir()),
           ["1AKI.pdb", "1CRN.pdb"])
    expect("the earlier run's folders after the refusals",
           sorted(str(p.relative_to(scratch)) for p in (scratch / "earlier").rglob("*")),
           ["earlier/grow_116", "earlier/grow_116/out"])

    # A folder output that holds inputs elsewhere in it (the current folder with the program,
    # the structures and qova's folders below it, the program's folder) is filled beside them:
    # each call gets past the checks and starts the stand-in, which fails, so the scripts that
    # count failed runs end with status 1.
    started_rows = [
        # call, status
        (bench + ["--keep", "."], 1),
        (fit + ["--cache", "."], 1),
        (breaks + ["--keep", "bin", "--copies", "1"], 1),
        (qova + ["--work", "."], 0),
    ]
    for arguments, status in started_rows:
        marks.unlink(missing_ok=True)
        code, output = run([sys.executable, str(SCRIPTS / arguments[0]), *arguments[1:]],
                           processors=one_processor)
        expect(" ".join(arguments), (code, marks.exists(), "nothing was written" in output, "Traceback" in output),
               (status, True, False, False))
    expect("the inputs after the calls beside them", {path: path.read_bytes() for path in inputs}, inputs)

    # qova's program folder is the one laid out with the qova run, reached through links too,
    # unless --app names one: an installation's lib/qova beside its bin/qova, a build's app
    # beside its pipeline/qova. The stand-in's log names the folder it was given.
    for layout, program, folder in (("qova_installed", "bin", "lib/qova"), ("qova_built", "pipeline", "app")):
        (scratch / layout / program).mkdir(parents=True)
        (scratch / layout / folder).mkdir(parents=True)
        (scratch / layout / program / "qova").write_text('#!/bin/sh\necho "program folder $5"\n')
        (scratch / layout / program / "qova").chmod(stat.S_IRWXU)
    (scratch / "qova_links").mkdir()
    (scratch / "qova_links" / "qova").symlink_to(Path("..", "qova_installed", "bin", "qova"))
    (scratch / "qova_links" / "built_qova").symlink_to(scratch / "qova_built" / "pipeline" / "qova")
    app_rows = [
        # --qova and --app, the program folder qova was given
        (["--qova", "qova"], scratch / "qova_installed" / "lib" / "qova"),
        (["--qova", "qova_links/built_qova"], scratch / "qova_built" / "app"),
        (["--qova", "qova", "--app", "app"], scratch / "app"),
    ]
    for arguments, folder in app_rows:
        work = scratch / "app_work"
        code, output = run([sys.executable, str(SCRIPTS / "bench_qova.py"), *arguments, "--r", "r", "--cases",
                            "grow_116", "--work", str(work)], processors=one_processor, path=scratch / "qova_links")
        log = work / "grow_116" / "qova.log"
        expect(f"bench_qova.py {' '.join(arguments)}: the program folder it gives qova",
               (code, log.read_text() if log.exists() else output), (0, f"program folder {folder.resolve()}/\n"))
        shutil.rmtree(work, ignore_errors=True)

    # Calls that work: outputs in a folder made for them, beside the inputs' own, and a
    # cache that a second fit finds filled.
    if TUPEX4:
        crambins = scratch / "crambins"
        crambins.mkdir()
        for name in ("1CRN.pdb", "2CRN.pdb"):
            shutil.copyfile(DEV / "1CRN.pdb", crambins / name)
        code, output = run([sys.executable, str(SCRIPTS / "bench_tupex4.py"), "--dir", "crambins", "--tupex", TUPEX4,
                            "--keep", "made/models", "--json", "made/models/figures.json"], processors=one_processor)
        expect("bench_tupex4.py into a new folder", (code, sorted(p.name for p in (scratch / "made/models").iterdir())),
               (0, ["1CRN.log", "1CRN.pdb", "2CRN.log", "2CRN.pdb", "figures.json"]))
        fit_runs = [run([sys.executable, str(SCRIPTS / "fit_parameters.py"), "--dir", "crambins", "--tupex", TUPEX4,
                         "--rounds", "0", "--cache", "crambins/cache", "--out", "crambins/fitted.ini"],
                        processors=one_processor) for _ in range(2)]
        expect("fit_parameters.py twice with one cache",
               [(code, "fitted parameter file: crambins/fitted.ini" in output, f"Tupex4 runs: {runs};" in output)
                for (code, output), runs in zip(fit_runs, (2, 0))], [(0, True, True)] * 2)
        # Started from the parameter file the cache keeps: found there, and kept as it was.
        kept = next((scratch / "crambins" / "cache").glob("*/Tupex4.ini"))
        text = kept.read_text()
        code, output = run([sys.executable, str(SCRIPTS / "fit_parameters.py"), "--dir", "crambins", "--tupex", TUPEX4,
                            "--rounds", "0", "--cache", "crambins/cache", "--start", str(kept.relative_to(scratch)),
                            "--out", "crambins/again.ini"], processors=one_processor)
        expect("fit_parameters.py from a parameter file in its cache",
               (code, "Tupex4 runs: 0;" in output, kept.read_text() == text), (0, True, True))
        # The program named in its own folder as ./Tupex4, which is no word for the PATH.
        code, output = run([sys.executable, str(SCRIPTS / "bench_tupex4.py"), "--dir", str(crambins), "--tupex",
                            f"./{Path(TUPEX4).name}", "--keep", str(scratch / "beside")], cwd=Path(TUPEX4).parent,
                           processors=one_processor)
        expect("bench_tupex4.py --tupex ./Tupex4", (code, "structures: 2, failures: 0" in output), (0, True))
        # The program named as an installed one is, by its name, found on the PATH with the
        # parameter file and rotamer library beside it (the fit refuses a missing library).
        # Linked on the PATH too, through a chain of links, alone: its files lie beside the last.
        installed = scratch / "installed" / "bin"
        installed.mkdir(parents=True)
        for name in ("Tupex4", "Tupex4.ini", "bbDepRotLib.bin"):
            (installed / name).symlink_to(Path(TUPEX4).resolve().parent / name)
        linked = scratch / "linked_on_the_path"
        linked.mkdir()
        (linked / "Tupex4").symlink_to(scratch / "chain" / "installed_Tupex4")
        (scratch / "chain" / "installed_Tupex4").symlink_to(Path(TUPEX4).resolve())
        installed_rows = [
            # script and arguments, words of its output
            (["bench_tupex4.py", "--dir", "crambins"], "structures: 2, failures: 0"),
            (["fit_parameters.py", "--dir", "crambins", "--rounds", "0", "--cache", "crambins/installed_cache",
              "--out", "crambins/installed.ini"], "fitted parameter file: crambins/installed.ini"),
        ]
        # A file of that name in the current folder that is not executable is passed over, as a
        # shell passes over it.
        (scratch / Path(TUPEX4).name).write_text("not a program\n")
        for ((script, *arguments), words), path in itertools.product(installed_rows, (installed, linked)):
            code, output = run([sys.executable, str(SCRIPTS / script), *arguments, "--tupex", Path(TUPEX4).name],
                               processors=one_processor, path=path)
            expect(f"{script} --tupex Tupex4 on the PATH in {path.name}", (code, words in output, output if code else ""),
                   (0, True, ""))
        (scratch / Path(TUPEX4).name).unlink()
        # The current folder holds the structures: --keep . fills it beside them.
        home = scratch / "home"
        (home / "set").mkdir(parents=True)
        shutil.copyfile(DEV / "1CRN.pdb", home / "set" / "1CRN.pdb")
        code, output = run([sys.executable, str(SCRIPTS / "bench_tupex4.py"), "--dir", "set", "--tupex", TUPEX4,
                            "--keep", "."], cwd=home, processors=one_processor)
        expect("bench_tupex4.py --keep . above its structures",
               (code, sorted(p.name for p in home.iterdir()),
                (home / "set" / "1CRN.pdb").read_bytes() == (DEV / "1CRN.pdb").read_bytes()),
               (0, ["1CRN.log", "1CRN.pdb", "set"], True))
        # benchmarks/program_start.py --older against this very checkout, in one round: the
        # files of the scripts it runs go into a temporary folder that goes with it; a --dir
        # without a structure of 100 to 500 residues, whose median figure it compares, is
        # refused, saying so.
        sized = scratch / "sized"
        sized.mkdir()
        for name in ("1CRN.pdb", "1AKI.pdb"):
            shutil.copyfile(DEV / name, sized / name)
        program_start_rows = [
            # the structures, the status, words of the output
            (sized, 0, "10 calls of far_copies.py OUT 1CRN.pdb --copies 2 in a row: "),
            (crambins, 2, f"program_start.py: --dir {crambins} holds no structure of 100 to 500 residues"),
        ]
        temporary = scratch / "program_start_temporary"
        temporary.mkdir()
        for structures, status, words in program_start_rows:
            done = subprocess.run([sys.executable, str(ROOT / "benchmarks" / "program_start.py"), "--starts", "1",
                                   "--older", str(ROOT), "--rounds", "1", "-j", "1", "--dir", str(structures),
                                   "--tupex", TUPEX4], capture_output=True, text=True, cwd=scratch,
                                  env=dict(environment, TMPDIR=str(temporary)),
                                  preexec_fn=lambda: os.sched_setaffinity(0, one_processor))
            expect(f"program_start.py --older --dir {structures.name}",
                   (done.returncode, words in done.stdout + done.stderr, "Traceback" in done.stderr,
                    list(temporary.iterdir())), (status, True, False, []))
    else:
        print("calls that run Tupex4: skipped, as no Tupex4 was given")

    # --- far_copies.py ---
    crambin = scratch / "1CRN.pdb"
    shutil.copyfile(DEV / "1CRN.pdb", crambin)
    (scratch / "hard.pdb").unlink()
    os.link(crambin, scratch / "hard.pdb")
    original = crambin.read_bytes()
    far_copies = [sys.executable, str(SCRIPTS / "far_copies.py")]
    refusals = [
        # arguments, words of the refusal
        (["1CRN.pdb", "1CRN.pdb", "--copies", "2"], "the output 1CRN.pdb is also the structure 1CRN.pdb"),
        (["./1CRN.pdb", "1CRN.pdb"], "is also the structure 1CRN.pdb"),
        ([str(crambin), "1CRN.pdb"], "is also the structure 1CRN.pdb"),
        (["hard.pdb", "1CRN.pdb"], "the output hard.pdb is also the structure 1CRN.pdb"),
        (["no_folder/out.pdb", "1CRN.pdb"], "the folder of the output no_folder/out.pdb does not exist"),
        ([".", "1CRN.pdb"], "the output . is a folder"),
        (["out.pdb", "missing.pdb"], "cannot read the structure missing.pdb: No such file or directory"),
    ]
    for arguments, words in refusals:
        code, output = run(far_copies + arguments)
        expect(f"far_copies.py {' '.join(arguments)}",
               (code, words in output, "Traceback" in output, output.count("\n"), (scratch / "out.pdb").exists()),
               (2, True, False, 1, False))
    expect("the input after the refusals", crambin.read_bytes(), original)

    # OUT forgotten, so that a structure takes its place: an existing file the script did not
    # write is refused before anything is written, whatever records it holds, and stays as it
    # was. The templates of the zinc-finger case lie beside the development structures.
    templates = DEV.parents[1] / "modelling" / "zinc_finger" / "input"
    for name in ("1zaaC.atm", "2drpF.atm"):
        shutil.copyfile(templates / name, scratch / name)
    atoms = [line for line in original.decode().splitlines() if line.startswith("ATOM  ")]
    (scratch / "plain.pdb").write_text("\n".join(atoms + ["TER", "END"]) + "\n")
    mistaken = [
        # what, the file named first
        ("a template of ATOM records", "1zaaC.atm"),
        ("a structure of ATOM, TER and END records", "plain.pdb"),
        ("a structure with crystal records", "1CRN.pdb"),
    ]
    if TUPEX4:
        # A model of an input without crystal records or disulfides: ATOM, TER and END alone.
        subprocess.run([TUPEX4, "-i", "1zaaC.atm", "-o", "model.pdb"], cwd=scratch, capture_output=True, check=True)
        mistaken.append(("a Tupex4 model", "model.pdb"))
    else:
        print("far_copies.py over a Tupex4 model: skipped, as no Tupex4 was given")

    def files():
        return {path.name: path.read_bytes() for path in scratch.iterdir() if path.is_file()}
    for what, name in mistaken:
        before = files()
        code, output = run(far_copies + [name, "2drpF.atm"])
        expect(f"far_copies.py with {what} named first",
               (code, f"far_copies.py: the output {name} exists and was not written by far_copies.py" in output,
                output.count("\n"), files() == before), (2, True, 1, True))

    # What the script may write: standard output, a pipe; its own earlier output, replaced; an
    # empty file, which holds nothing to lose; standard output, a file the shell opened with
    # text in it, written after that text.
    piped = subprocess.run(far_copies + ["/dev/fd/1", "2drpF.atm"], capture_output=True, text=True, cwd=scratch)
    copies = piped.stdout
    atom_count = [line[:6] for line in (scratch / "2drpF.atm").read_text().splitlines()].count("ATOM  ")
    expect("far_copies.py into standard output, a pipe",
           (piped.returncode, piped.stderr, [line[:6] for line in copies.splitlines()].count("ATOM  ")),
           (0, "", atom_count))
    run(far_copies + ["own.pdb", "1CRN.pdb"])
    (scratch / "empty.pdb").write_text("")
    for what, name in [("its own earlier output", "own.pdb"), ("an empty file", "empty.pdb")]:
        code, output = run(far_copies + [name, "2drpF.atm"])
        expect(f"far_copies.py over {what}", (code, output, (scratch / name).read_text() == copies), (0, "", True))
    (scratch / "notes.pdb").write_text("HEADER    NOTES\n")
    with open(scratch / "notes.pdb", "a") as notes:
        done = subprocess.run(far_copies + ["/dev/fd/1", "2drpF.atm"], stdout=notes, stderr=subprocess.PIPE,
                              text=True, cwd=scratch)
    expect("far_copies.py into standard output appended to a file",
           (done.returncode, done.stderr, (scratch / "notes.pdb").read_text() == "HEADER    NOTES\n" + copies),
           (0, "", True))

    # Chains told apart by segment ids alone: each segment of each copy gets its own letter.
    segments = scratch / "segments.pdb"
    lines = []
    for line in (DEV / "1BC8.pdb").read_text().splitlines():
        if line.startswith(("ATOM  ", "HETATM", "TER")) and len(line) > 21:
            line = line.ljust(80)
            line = line[:21] + " " + line[22:72] + f"PRO{line[21]}" + line[76:]
        lines.append(line)
    segments.write_text("\n".join(lines) + "\n")
    code, output = run(far_copies + ["out.pdb", "segments.pdb", "--copies", "2"])
    letters = [(l[21], l[72:76]) for l in (scratch / "out.pdb").read_text().splitlines() if l.startswith("ATOM")]
    expect("far_copies.py on segment chains", (code, list(dict.fromkeys(letters))),
           (0, [("A", "PROA"), ("B", "PROB"), ("C", "PROC"), ("D", "PROA"), ("E", "PROB"), ("F", "PROC")]))
    # Its own earlier output is written over on a rerun.
    code, output = run(far_copies + ["out.pdb", "1CRN.pdb"])
    expect("far_copies.py over its own output", (code, output), (0, ""))
    # An output that cannot be written whole (a file-size limit, which no file that would keep
    # the result escapes either): named with the system's reason, the result on standard error,
    # and neither a part of it nor a temporary file left; the earlier one stays.
    earlier = (scratch / "out.pdb").read_bytes()
    (scratch / "tmp").mkdir()
    files = sorted(p.name for p in scratch.iterdir())
    wanted = subprocess.run(far_copies + ["/dev/fd/1", "1CRN.pdb", "--copies", "2"],
                                              capture_output=True, text=True, cwd=scratch).stdout
    done = subprocess.run(far_copies + ["out.pdb", "1CRN.pdb", "--copies", "2"], capture_output=True, text=True,
                          cwd=scratch, env=dict(os.environ, TMPDIR=str(scratch / "tmp")),
                          preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096)))
    expect("far_copies.py beyond a file-size limit",
           (done.returncode, done.stderr, (scratch / "out.pdb").read_bytes() == earlier,
            sorted(p.name for p in scratch.iterdir()), list((scratch / "tmp").iterdir())),
           (2, "far_copies.py: the output out.pdb cannot be written: File too large, nor can a file that keeps "
               f"the result; the result follows\n{wanted}\n", True, files, []))
finally:
    shutil.rmtree(scratch)

for line in failures:
    print(line)
sys.exit(1 if failures else 0)
