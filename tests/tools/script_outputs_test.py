"""How the Python scripts write a file output: a name of a descriptor of the script open for
writing (/dev/stdout, /dev/fd/N, /proc/self/fd/N, a link to one) is written through it,
whatever it is (pipe, socket, terminal, file), and one open only for reading is refused; a
pipe, FIFO or device named otherwise is written as it stands and never read nor replaced; a
regular file is replaced whole, flushed before it takes the name, keeping its mode, owner,
hard links, extended attributes and ACL (or written in place where a copy could not keep them,
or a file is bound onto its name), also while the script holds it open and when its name is as
long as a name may be; a result that its output cannot take at the end is kept in a file the
message names ($TMPDIR, else the system's temporary folder, else the current one), with status
2, and a file-size limit ends with status 2 and a sentence whatever standard error is; every
ending signal during a replacement, or while a file is written in place, is acted on and
leaves no copy behind and the file whole, one the script ignores stays ignored; Ctrl-C while
a shell loop runs a script ends the script by SIGINT, so that the loop stops, pressed twice
under `timeout` at any moment of a short run ends it within seconds, and while it
imports its body ends it so without a traceback, having written nothing, and a fit
stopped so, or one whose run alone was killed or interrupted or met a limit of the session,
goes on when run again, while a run that crashes is the candidate's failure, named and
stored; two fits at once share one cache; a benchmark run again into its earlier run's
folder and stopped while its program works, or whose program alone is ended from outside,
leaves that run's files as they were, and one that ends on its own or crashes replaces
them together, writing through a file there that is a link or has other names, whose link
stays; SIGINT, SIGTERM, SIGHUP or SIGQUIT sent to a script alone while its program works
ends that program and the program's own, starts no other, leaves no temporary folder and
ends the script by that signal, as SIGTERM does while a worker thread waits for the reader
of a FIFO that a link in its folder output leads to, and the fit goes on when run again; those stops work where
pidfd_open is refused too; a program that ignores SIGTERM ends by SIGKILL after the grace
time, and a process that SIGKILL does not end is named and left; the benchmark of the scripts'
costs stopped leaves nothing of the scripts it ran; run_program raises Stopped
in a worker thread when and only when the script received a stopping signal, a signal that
arrives once the script's main function returned ends it by that signal without a traceback,
and one that arrives before main started stops it before main does anything, and signals
with SIGCONT where its end wakes the thread that takes Ctrl-Z leave no script waiting; run_script
called by a main function it runs runs the inner main within the outer call's handling; Ctrl-Z
(SIGTSTP, SIGTTIN or SIGTTOU to a script's process group) stops its programs with it, a
program the script is starting among them, fg
continues them to the result of a run never paused, whose wall times leave the pause out,
and kill %1 or kill -9 %1 then ends them; a Python program that calls run_script finds its
signals as they were once it returns, and Ctrl-Z stops it as by default and reaches the
programs it then starts; SIGKILL to a script or its group ends its programs, a killed run's work
folder (also one killed as it marks it) goes with the next run into its folder, as its folders in
$TMPDIR go with the script's next run, and a running one's, the user's own, another user's and
a folder kept by a run that ended on its own stay; a lock another holds for ever on the folder
delays a run only a while; Ctrl-C to a
Python program that calls run_program leaves no program; a program starts alike (the
parent-death signal, Ctrl-Z's signal unblocked, the options given, what a failed start
raises) through the build's launcher and, in a copy of the scripts with no build beside
it, through Python's set-up, where a SIGKILL and a pause hold too; bench_tupex4.py
shows a run a signal ended as that structure's failure; the umask is left as it is; each script's everyday calls
write into a pipe; a standard output or error that is closed, open only for reading or loses
its reader loses only the printed lines; and a name too long or on a read-only file system is
refused before the run with the system's reason.
Runs as root and as any other user; the rows that need root (a device made with mknod, a
small disk mounted, a file of another user, a read-only file system) say when they are
skipped.

The rows are grouped in parts, each run as a test of its own (ctest runs them side by side),
each in a scratch folder of its own, setting up only what it needs: special_outputs,
regular_files, everyday_calls, shell_loops, reruns, fits, stops, stops_without_pidfd, kills,
pauses, threads.

Usage: script_outputs_test.py DEVELOPMENT_STRUCTURES_FOLDER PART"""
import itertools
import fcntl
import functools
import json
import os
import pty
import random
import re
import shutil
import resource
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import termios
import threading
import time
import tty
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SCRIPTS = ROOT / "scripts"
SCRIPTS_LIB = SCRIPTS / "scripts_lib"  # the scripts' bodies and the modules they share
LAUNCHER = ROOT / "build" / "release" / "program_launcher"  # through which the scripts start programs
DEV = Path(sys.argv[1])
ROOT_USER = os.geteuid() == 0
# The signals a terminal, a service manager or a shell send to end a program.
ENDING_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT)
# The signals a job's use of its terminal in the background stops it by.
TERMINAL_SIGNALS = (signal.SIGTTIN, signal.SIGTTOU)
PART = sys.argv[2] if len(sys.argv) == 3 else None
# The file by which the scripts know a folder a script made for a run, which they may remove.
MARK = ".work_folder_of_a_script"
failures = []


def expect(what, got, wanted):
    if got != wanted:
        failures.append(f"{what}: {got!r}, expected {wanted!r}")


def skip(what, why):
    print(f"{what}: skipped, {why}")


def signals_at_default(ignored=()):
    """Sets a child's ending signals to their default, whatever the test was started with (a
    job in the background of a shell ignores SIGINT), but those ignored; one that SIGQUIT
    ends leaves no core file."""
    for number in ENDING_SIGNALS:
        signal.signal(number, signal.SIG_IGN if number in ignored else signal.SIG_DFL)
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def drain(descriptor, into):
    """Reads a descriptor to its end (a pty's end is an error) into a list of bytes; a
    callable gives the descriptor, opened here (a FIFO's reader waits for its writer)."""
    descriptor = descriptor() if callable(descriptor) else descriptor
    while True:
        try:
            chunk = os.read(descriptor, 65536)
        except OSError:
            chunk = b""
        if not chunk:
            os.close(descriptor)
            return
        into.append(chunk)


def traceback_in(errors):
    """The traceback standard error holds, from its first line to the end, or "" where it holds
    none: what a failing row shows."""
    errors = errors.decode(errors="replace") if isinstance(errors, bytes) else errors
    return errors[errors.find("Traceback"):] if "Traceback" in errors else ""


def settled(look, until, seconds=20):
    """What look() sees once until(it) holds, looking again every 50 ms, or what it saw last
    when the seconds pass first: a state another process changes takes a moment to settle,
    a long one on a loaded machine."""
    deadline = time.monotonic() + seconds
    while not until(seen := look()) and time.monotonic() < deadline:
        threading.Event().wait(0.05)
    return seen


scratch = Path(tempfile.mkdtemp(prefix=f"script_outputs_test_{PART}_"))
kept_folder = scratch / "tmp"  # the system's temporary folder of the scripts
environment = dict(os.environ, TMPDIR=str(kept_folder))
work = scratch / "work"
far_copies = [sys.executable, str(SCRIPTS / "far_copies.py")]


def run(command, reader=None, cwd=work, **options):
    """Runs a command with standard output (unless options give it) and error captured;
    reader is a descriptor the command writes to (the far end of a pipe, socket or pty, or
    a callable that opens one), read meanwhile. Returns the status, standard output,
    standard error and what the reader got."""
    got = []
    drainer = reader is not None and threading.Thread(target=drain, args=(reader, got), daemon=True)
    if drainer:
        drainer.start()
    try:
        done = subprocess.run(command, stdout=options.pop("stdout", subprocess.PIPE), stderr=subprocess.PIPE,
                              cwd=cwd, env=options.pop("env", environment), timeout=20, **options)
    except subprocess.TimeoutExpired as expired:  # a script that waits on its output, reading it
        done = subprocess.CompletedProcess(command, "timed out", expired.stdout or b"", expired.stderr or b"")
    finally:
        if drainer:
            for descriptor in options.get("pass_fds", ()):
                os.close(descriptor)
            drainer.join(10)
    return done.returncode, (done.stdout or b"").decode(), done.stderr.decode(), b"".join(got).decode()


def kept_files():
    return sorted(p for p in kept_folder.iterdir() if p.is_file())


# The stand-ins of Tupex4 and qova the scripts run, and the structures they run on.
programs = scratch / "bin"
structures = scratch / "structures"


def make_stand_ins():
    """A stand-in Tupex4 that gives back its input as the model and a stand-in qova that
    fails."""
    programs.mkdir()
    # Each writes its log (standard output) and a model ($o): Tupex4 a copy of its input, qova
    # one line and status 1.
    # STAND_IN_ENDS=group: Ctrl-C in a terminal, SIGINT (or the signal $STAND_IN_SIGNAL
    # names: QUIT for Ctrl-\\) to the terminal's process group $STAND_IN_GROUP, the script's,
    # which the program, in a group of its own, is not in, once the run has written a line of
    # its log and a part of its model: it then works on until the script ends it;
    # STAND_IN_ENDS=alone: the out-of-memory killer, which ends this run alone;
    # STAND_IN_ENDS=killed: SIGKILL to the process group of the run on 1CRN, which ends its
    # launcher with it (kill -9 -- -PGID);
    # STAND_IN_ENDS=interrupted: SIGINT sent to this run alone (kill -INT <pid>);
    # STAND_IN_ENDS=crashes: a run on 1CRN crashes (SIGSEGV, or the signal $STAND_IN_SIGNAL
    # names), with a parameter file that holds the text $STAND_IN_CRASHES_ON when it is set;
    # STAND_IN_ENDS=refuses: a parameter file Tupex4 refuses, saying why before its timing line;
    # STAND_IN_ENDS=no_memory: memory runs out on 1CRN once the run began (ulimit -v);
    # STAND_IN_ENDS=too_large: the model of 1CRN meets a file-size limit (ulimit -f), which
    # Tupex4 names;
    # STAND_IN_ENDS=long_log: a log on 1CRN longer than the file-size limit, which cuts it
    # before Tupex4's error line (status 2; Tupex4 ignores SIGXFSZ);
    # STAND_IN_ENDS=leaves: a wrapper that crashes on 1CRN while its program (sleep, its pid
    # noted in $STAND_IN_PIDS) works on;
    # STAND_IN_ENDS=works: a long run, which notes its pid in $STAND_IN_PIDS; a wrapper, whose
    # own program (sleep) outlives it unless it is ended too;
    # STAND_IN_ENDS=ignores: such a run, whose wrapper and program ignore SIGTERM;
    # STAND_IN_ENDS=silent: a long run that notes its pid in $STAND_IN_PIDS and then prints
    # nothing, the program alone (no pipe it writes to ends it with the script);
    # STAND_IN_ENDS=waits: the first run notes its pid in $STAND_IN_PIDS and waits (up to a
    # minute, so that a row that lets it go on finds it at work however loaded the machine)
    # until the file $STAND_IN_WAIT_FOR exists, then reads its parameter file.
    # Tupex4 refuses an empty parameter file, as the program does.
    stand_in_ends = ('case $STAND_IN_ENDS in group) echo "a line of the stopped run"; echo "ATOM  " > "$o"; '
                     'kill -s ${STAND_IN_SIGNAL:-INT} -- -$STAND_IN_GROUP; exec sleep 30;; alone) kill -KILL $$;; '
                     'killed) case $i in *1CRN.pdb) kill -KILL 0;; esac;; '
                     'interrupted) kill -INT $$;; '
                     'crashes) case "$i $(cat "$p" 2>/dev/null)" in *1CRN.pdb*"$STAND_IN_CRASHES_ON"*) ulimit -c 0; '
                     'kill -${STAND_IN_SIGNAL:-SEGV} $$;; esac;; '
                     'refuses) echo; echo "Error: OptDistance: \'abc\' is not a number"; echo; '
                     'echo "<Timing tag = \\"Tupex4_Execution\\"  duration = \\"0.001\\" />"; exit 1;; '
                     'no_memory) case $i in *1CRN.pdb) echo; echo "Error: Memory ran out: the run needs more '
                     'memory than the system gives it"; echo "<Timing tag = \\"Tupex4_Execution\\" />"; exit 2;; esac;; '
                     'too_large) case $i in *1CRN.pdb) echo; echo "Error: Can\'t write the output file $o (File too '
                     'large)"; echo "<Timing tag = \\"Tupex4_Execution\\" />"; exit 2;; esac;; '
                     'long_log) case $i in *1CRN.pdb) trap "" XFSZ; yes ========= | head -c 200000; exit 2;; esac;; '
                     'leaves) case $i in *1CRN.pdb) ulimit -c 0; sleep 30 & echo $! > "$STAND_IN_PIDS"; '
                     'kill -SEGV $$;; esac;; '
                     'ignores) trap "" TERM; echo $$ >> "$STAND_IN_PIDS"; sleep 30; exit 0;; '
                     'works) echo $$ >> "$STAND_IN_PIDS"; sleep 30; exit 0;; '
                     'silent) echo $$ >> "$STAND_IN_PIDS"; exec sleep 30;; '
                     'waits) [ -e "$STAND_IN_PIDS" ] || { echo $$ > "$STAND_IN_PIDS"; n=0; '
                     'while [ ! -e "$STAND_IN_WAIT_FOR" ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done; };; '
                     'esac\n')
    (programs / "Tupex4").write_text('#!/bin/sh\nwhile [ $# -gt 0 ]; do case $1 in -i) i=$2; shift;; -o) o=$2; '
                                     'shift;; -p) p=$2; shift;; esac; shift; done\n' + stand_in_ends +
                                     'if [ -n "$p" ] && [ ! -s "$p" ]; then echo "Error: $p: the file is empty"; '
                                     'exit 1; fi\necho "packed $i"\nexec cp "$i" "$o"\n')
    (programs / "qova").write_text('#!/bin/sh\no=${4}model.pdb\n' + stand_in_ends
                                   + 'echo "qova on $1$2"; echo "MODEL" > "$o"; exit 1\n')
    for program in ("Tupex4", "qova"):
        (programs / program).chmod(0o755)
    (programs / "bbDepRotLib.bin").write_text("library")
    structures.mkdir()
    for name in ("1CRN.pdb", "2CRN.pdb"):
        shutil.copyfile(DEV / "1CRN.pdb", structures / name)
    for folder in ("app", "r"):
        (scratch / folder).mkdir()


tupex = ["--tupex", str(programs / "Tupex4")]
bench = [sys.executable, str(SCRIPTS / "bench_tupex4.py"), "--dir", str(structures), *tupex]
fit = [sys.executable, str(SCRIPTS / "fit_parameters.py"), "--dir", str(structures), *tupex, "--rounds", "0",
       "--cpus", str(max(os.sched_getaffinity(0))), "--cache", str(scratch / "cache")]
qova = [sys.executable, str(SCRIPTS / "bench_qova.py"), "--qova", str(programs / "qova"), "--app",
        str(scratch / "app"), "--r", str(scratch / "r"), "--cases", "grow_116", "--work", str(scratch / "qova")]
breaks = [sys.executable, str(SCRIPTS / "bench_chain_breaks.py"), *tupex, "--copies", "1"]
figures = lambda text: [(entry.get("name") or entry["case"], entry["status"]) for entry in json.loads(text)]
start = (ROOT / "data" / "Tupex4.ini").read_text()

# The folder the stopping rows run in, and the stopped fit's call, which names its cache.
stopped = scratch / "stopped"
stopped_fit = fit[:-2]
started = stopped / "started_pids"  # where a stand-in notes its pid


@functools.cache
def refusing_pidfd():
    """The environment's additions under which the stopping rows run also where the kernel or
    a container's seccomp list refuses pidfd_open (kernels before 5.3): Python's
    os.pidfd_open raises ENOSYS, and so does the system call itself, through a shim of libc's
    syscall() when a C compiler builds one."""
    refused = scratch / "pidfd_refused"
    refused.mkdir()
    (refused / "sitecustomize.py").write_text("import errno, os, signal\n"
                                              "def refused(*_):\n"
                                              "    raise OSError(errno.ENOSYS, os.strerror(errno.ENOSYS))\n"
                                              "os.pidfd_open = signal.pidfd_send_signal = refused\n")
    (refused / "shim.c").write_text("#define _GNU_SOURCE\n#include <dlfcn.h>\n#include <errno.h>\n#include <stdarg.h>\n"
                                    "long syscall(long number, ...)\n{\n"
                                    "    static long (*next)(long, ...);\n    long a[6];\n    va_list list;\n"
                                    "    va_start(list, number);\n"
                                    "    for (int i = 0; i < 6; i++)\n        a[i] = va_arg(list, long);\n"
                                    "    va_end(list);\n"
                                    "    if (number == 434) {  /* pidfd_open, the same number on every architecture */\n"
                                    "        errno = ENOSYS;\n        return -1;\n    }\n"
                                    "    if (!next)\n        next = (long (*)(long, ...))dlsym(RTLD_NEXT, \"syscall\");\n"
                                    "    return next(number, a[0], a[1], a[2], a[3], a[4], a[5]);\n}\n")
    without_pidfd = {"PYTHONPATH": str(refused), "PYTHONDONTWRITEBYTECODE": "1"}
    compiler = shutil.which("cc") or shutil.which("gcc")
    if compiler and subprocess.run([compiler, "-shared", "-fPIC", "-o", str(refused / "shim.so"),
                                    str(refused / "shim.c"), "-ldl"], capture_output=True).returncode == 0:
        code, _, errors, _ = run([sys.executable, "-c", "import os; os.pidfd_open(os.getpid())"],
                                 env=dict(environment, LD_PRELOAD=str(refused / "shim.so")))
        expect("os.pidfd_open under the shim", (code, "[Errno 38]" in errors), (1, True))
        without_pidfd["LD_PRELOAD"] = str(refused / "shim.so")
    else:
        skip("the stopping rows with the pidfd_open system call refused",
             "as no C compiler built the shim (they run with Python's os.pidfd_open refused)")
    return without_pidfd


def noted_pids(path, script_run):
    """Waits until the stand-in noted its pid in path (its shell makes the file before it
    writes the line), or the script ended; returns the pids noted."""
    for _ in range(400):
        if (path.exists() and path.read_text().endswith("\n")) or script_run.poll() is not None:
            break
        threading.Event().wait(0.05)
    return list(map(int, path.read_text().split())) if path.exists() else []


def silent_run(command, pids):
    """The script started on a long silent run, once its program noted its pid in pids."""
    pids.unlink(missing_ok=True)
    script_run = subprocess.Popen(command, cwd=stopped, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  env=dict(environment, STAND_IN_ENDS="silent", STAND_IN_PIDS=str(pids)),
                                  start_new_session=True, preexec_fn=signals_at_default)
    noted_pids(pids, script_run)
    return script_run


def groups_of(pids):
    """The process groups of those programs' processes that have not ended: each program runs
    in a group of its own, led by the launcher that started it (or by itself, where Python
    started it)."""
    groups = set()
    for pid in pids:
        try:
            groups.add(os.getpgid(pid))
        except ProcessLookupError:
            pass
    return groups


def running(pid):
    """Whether the process pid has not ended."""
    try:
        return Path(f"/proc/{pid}/stat").read_text().rpartition(")")[2].split()[0] not in "ZX"
    except OSError:
        return False


def living_in_groups(groups):
    """The pids of the processes of those process groups that have not ended."""
    living = []
    for entry in Path("/proc").iterdir():
        try:
            fields = (entry / "stat").read_text().rpartition(")")[2].split()
        except (OSError, ValueError):
            continue
        if entry.name.isdigit() and int(fields[2]) in groups and fields[0] not in "ZX":
            living.append(int(entry.name))
    return living


# How long after SIGKILL ends a script its programs may take to end: the docs promise a
# second, and a busy machine may take a few.
KILLED_PROGRAMS_END_S = 3


def left_living(groups, since=None):
    """The processes of those groups still there once they had 20 seconds to end, or, with
    since (when SIGKILL was sent to the script, on the monotonic clock), once
    KILLED_PROGRAMS_END_S had passed since then; they are then killed (the stand-ins this test
    started, left by a faulty script)."""
    seconds = 20 if since is None else max(0.0, since + KILLED_PROGRAMS_END_S - time.monotonic())
    living = settled(lambda: living_in_groups(groups), lambda living: not living, seconds)
    for pid in living:
        os.kill(pid, signal.SIGKILL)
    return living


def folders_in(folder, pattern="*"):
    return {p for p in folder.glob(pattern) if p.is_dir()}


def killing_at_the_mark():
    """The environment's additions under which a script is killed by SIGKILL as it writes the
    mark into a folder it has made for a run in the folder named by the variable KILLED_IN
    (its name alone): the moment between making a folder and marking it."""
    killing = scratch / "killing_at_the_mark"
    killing.mkdir(exist_ok=True)
    (killing / "sitecustomize.py").write_text(
        "import os, signal, sys\n"
        "def kill_at_the_mark(event, args):\n"
        f"    if event == 'open' and isinstance(args[0], str) and os.path.basename(args[0]) == '{MARK}' and \\\n"
        "            os.path.basename(os.path.dirname(os.path.dirname(os.path.abspath(args[0])))) == "
        "os.environ['KILLED_IN']:\n"
        "        os.kill(os.getpid(), signal.SIGKILL)\n"
        "sys.addaudithook(kill_at_the_mark)\n")
    return {"PYTHONPATH": str(killing), "PYTHONDONTWRITEBYTECODE": "1"}


def paused_states(pid, groups):
    """The state of the process pid ("gone" once it ended) and of each process of those groups
    that has not ended: T when stopped, as is a process waiting uninterruptibly (D) for a
    stopped child, which a shell's vfork leaves waiting until that child goes on."""
    processes = {}  # the pid of each, with its state and its parent's pid
    for entry in Path("/proc").iterdir():
        try:
            fields = (entry / "stat").read_text().rpartition(")")[2].split()
        except (OSError, ValueError):
            continue
        if entry.name.isdigit() and (int(entry.name) == pid or int(fields[2]) in groups) and fields[0] not in "ZX":
            processes[int(entry.name)] = fields[0], int(fields[1])
    stopped_children = {parent for state, parent in processes.values() if state == "T"}
    states = {number: "T" if state == "D" and number in stopped_children else state
              for number, (state, _) in processes.items()}
    return [states.pop(pid, "gone"), *states.values()]


# --- a stopping signal sent to the script alone (`kill -TERM <pid>`, a service manager,
# a closed terminal) while a program it runs works: the script ends that program and the
# program's own (SIGTERM, or SIGKILL after 10 seconds to those that ignore SIGTERM), starts
# no other, removes its temporary folders and ends by the same signal, without a
# traceback; the fit stored nothing of the run and goes on when run again ---
stopping_rows = [
    # the script, the call, the folder and pattern of the temporary folders it may make
    ("bench_tupex4.py", bench, kept_folder, "*"),
    ("fit_parameters.py", stopped_fit + ["--cache", "stopping", "--out", "stopping.ini"], stopped / "stopping",
     "*/*"),
    ("bench_qova.py", [word for word in qova if word not in ("--work", str(scratch / "qova"))], kept_folder, "*"),
    ("bench_chain_breaks.py", breaks, kept_folder, "*"),
    ("bench_scaling.py", [sys.executable, str(SCRIPTS / "bench_scaling.py"), "frame", "--pdb",
                          str(work / "1CRN.pdb"), *tupex], kept_folder, "*"),
]


@functools.cache
def scripts_without_build():
    """A copy of the scripts in a folder with no build beside it, whose programs start through
    Python's set-up in the child rather than through the build's launcher; the shared data
    lies beside it, as beside the checkout."""
    copy = scratch / "copy" / "scripts"
    shutil.copytree(SCRIPTS, copy, ignore=shutil.ignore_patterns("__pycache__"))
    (scratch / "shared").symlink_to(ROOT.parent / "shared")
    return copy


def without_build_row():
    """bench_tupex4.py's stopping row, run from the copy of the scripts with no build beside it."""
    return ("bench_tupex4.py of a copy with no build beside it",
            [sys.executable, str(scripts_without_build() / "bench_tupex4.py"), *bench[2:]], kept_folder, "*")


def stop_alone(stopping_cases):
    """Sends each case's signal to a script while its program works, and then runs the fit
    stopped so again. A case is the row, the signal, how the program ends (STAND_IN_ENDS),
    whether pidfd_open is refused, whether the signal goes to the script's process group
    rather than to it alone."""
    for (script, command, temporary, pattern), number, ends, refusing, to_group in stopping_cases:
        started.unlink(missing_ok=True)
        before = folders_in(temporary, pattern)
        script_run = subprocess.Popen(command, cwd=stopped, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      env={**environment, "STAND_IN_ENDS": ends, "STAND_IN_PIDS": str(started),
                                           **(refusing_pidfd() if refusing else {})},
                                      start_new_session=True, preexec_fn=signals_at_default)
        # The script's group and the program's, whose process noted its pid: their processes
        # end with the script.
        groups = {script_run.pid, *groups_of(noted_pids(started, script_run))}
        if to_group:
            os.killpg(script_run.pid, number)
        else:
            script_run.send_signal(number)
        sent = time.monotonic()
        try:
            _, errors = script_run.communicate(timeout=20)
            code = script_run.returncode
        except subprocess.TimeoutExpired:
            code, errors = "timed out", b""
            script_run.kill()
        took = time.monotonic() - sent
        living = left_living(groups, sent if number == signal.SIGKILL else None)
        script_run.wait()
        left = sorted(map(str, folders_in(temporary, pattern) - before))
        expect(f"{script} sent {number.name} {'to its process group' if to_group else 'alone'} while its program "
               f"{ends}{' with pidfd_open refused' if refusing else ''}",
               (code, started.exists() and len(started.read_text().split()), living, traceback_in(errors),
                [] if number == signal.SIGKILL else left, took >= 10 if ends == "ignores" else took < 10),
               (-number, 1, [], "", [], True))
    code, output, errors, _ = run(stopped_fit + ["--cache", "stopping", "--out", "stopping.ini"], cwd=stopped)
    expect("the fit stopped by signals sent to it alone, run again, which removes the killed fits' work folders",
           (code, errors, "Tupex4 runs: 2;" in output, sorted(map(str, folders_in(stopped / "stopping", "*/.*")))),
           (0, "", True, []))


def special_outputs():
    """Pipes, sockets, a FIFO, a terminal and devices, however named; a result its output cannot
    take at the end; a file-size limit."""
    # --- pipes, sockets, a FIFO and devices, however named: written as they stand; nothing
    # beside them. Each maker gives the output's name, the descriptor its text arrives on and
    # the options of the run (the descriptors passed, standard output).
    def into_pipe(name_of):
        read_end, write_end = os.pipe()
        return name_of(write_end), read_end, dict(pass_fds=(write_end,))

    def into_socket(as_standard_output):
        # A service whose output goes to the system's journal, or socat, gives it a socket.
        ours, theirs = (end.detach() for end in socket.socketpair())
        if as_standard_output:
            return "/dev/stdout", ours, dict(pass_fds=(theirs,), stdout=theirs)
        return f"/dev/fd/{theirs}", ours, dict(pass_fds=(theirs,))

    def into_fifo(link):
        fifo = scratch / "fifo"
        fifo.unlink(missing_ok=True)
        os.mkfifo(fifo)
        named = scratch / "fifo_link" if link else fifo
        if link and not named.is_symlink():
            named.symlink_to(fifo)
        # The reader opens the FIFO while the script runs, as a reader in another shell does.
        return str(named), lambda: os.open(fifo, os.O_RDONLY), {}

    def into_pty():
        master, slave = pty.openpty()
        tty.setraw(slave)  # the text as written, without line-end translation
        return f"/dev/fd/{slave}", master, dict(pass_fds=(slave,))

    direct_rows = [
        # what, the maker of the output
        ("a pipe as /dev/fd/N", lambda: into_pipe(lambda w: f"/dev/fd/{w}")),
        ("a pipe as /proc/self/fd/N", lambda: into_pipe(lambda w: f"/proc/self/fd/{w}")),
        ("a pipe as /proc/thread-self/fd/N", lambda: into_pipe(lambda w: f"/proc/thread-self/fd/{w}")),
        ("a socket as /dev/fd/N", lambda: into_socket(as_standard_output=False)),
        ("a socket as /dev/stdout", lambda: into_socket(as_standard_output=True)),
        ("a FIFO with a reader", lambda: into_fifo(link=False)),
        ("a link to a FIFO", lambda: into_fifo(link=True)),
        ("a terminal (a pty) as /dev/fd/N", into_pty),
    ]
    for what, make in direct_rows:
        name, reader, options = make()
        before = sorted(scratch.iterdir())
        code, _, errors, got = run(far_copies + [name, "1CRN.pdb", "--copies", "2"], reader, **options)
        expect(f"far_copies.py into {what}", (code, errors, got == reference, sorted(scratch.iterdir()) == before),
               (0, "", True, True))
    expect("the FIFO after the runs", stat.S_ISFIFO((scratch / "fifo").lstat().st_mode), True)

    # Standard output as /dev/stdout and /dev/fd/1, and a process substitution of bash.
    for name in ("/dev/stdout", "/dev/fd/1"):
        code, output, errors, _ = run(far_copies + [name, "1CRN.pdb", "--copies", "2"])
        expect(f"far_copies.py into standard output as {name}", (code, errors, output == reference), (0, "", True))
    substituted = scratch / "substituted.pdb"
    code, _, errors, _ = run(["bash", "-c", '"$1" "$2" >(cat > "$3") 1CRN.pdb --copies 2; wait $!', "bash",
                              *far_copies, str(substituted)])
    expect("far_copies.py into a process substitution", (code, errors, substituted.read_text() == reference),
           (0, "", True))

    # A device made in the scratch folder: one that takes everything stays a device.
    if ROOT_USER:
        os.mknod(scratch / "null", 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        code, _, errors, _ = run(far_copies + [str(scratch / "null"), "1CRN.pdb"])
        expect("far_copies.py into a device", (code, errors, stat.S_ISCHR((scratch / "null").stat().st_mode)),
               (0, "", True))
    else:
        skip("far_copies.py into a device made with mknod", "as only root may make one (the pty row covers a device)")

    # --- a result the output cannot take at the end is kept in a file the message names ---
    def ends_kept(what, code, errors, named, folder=kept_folder):
        """The status, the message and the kept file's text are as wanted, the file lies in
        folder, and it is removed."""
        prefix = f"far_copies.py: the output {named} cannot be written: "
        _, said, kept = errors.rpartition("; the result is kept in ")
        kept = kept.strip() if said else ""
        text = Path(kept).read_text() if kept and Path(kept).is_file() else None
        expect(what, (code, errors.startswith(prefix), Path(kept).parent == folder, text == reference),
               (2, True, True, True))
        if text is not None:
            Path(kept).unlink()

    # A full disk: a device that refuses every byte (for everyone, as a descriptor of
    # /dev/full), a small disk mounted when root may mount one.
    full = os.open("/dev/full", os.O_WRONLY)
    code, _, errors, _ = run(far_copies + [f"/dev/fd/{full}", "1CRN.pdb", "--copies", "2"], pass_fds=(full,))
    os.close(full)
    ends_kept("far_copies.py onto a full device", code, errors, f"/dev/fd/{full}")
    expect("the reason on a full device", "No space left on device" in errors, True)
    small = scratch / "small"
    small.mkdir()
    mounted = ROOT_USER and subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", str(small)],
                                           capture_output=True).returncode == 0
    if mounted:
        try:
            (small / "earlier.pdb").write_text(earlier_output)
            for name in ("new.pdb", "earlier.pdb"):
                code, _, errors, _ = run(far_copies + [str(small / name), "1CRN.pdb", "--copies", "2"])
                ends_kept(f"far_copies.py into {name} on a full disk", code, errors, small / name)
            # $TMPDIR on the full disk, where Python's test file fits but the result does not:
            # the result is kept in the system's temporary folder instead.
            full = os.open("/dev/full", os.O_WRONLY)
            code, _, errors, _ = run(far_copies + [f"/dev/fd/{full}", "1CRN.pdb", "--copies", "2"], pass_fds=(full,),
                                     env=dict(environment, TMPDIR=str(small)))
            os.close(full)
            ends_kept("far_copies.py onto a full device, $TMPDIR on a full disk", code, errors, f"/dev/fd/{full}",
                      Path("/tmp"))
            expect("the full disk after the runs", sorted(p.name for p in small.iterdir()), ["earlier.pdb"])
            expect("the earlier file on the full disk", (small / "earlier.pdb").read_text(), earlier_output)
        finally:
            subprocess.run(["umount", str(small)], check=True)
    else:
        skip("far_copies.py on a full disk, also as $TMPDIR",
             "as no small disk could be mounted (root only; the device row covers the output)")

    # A pipe whose reader went away.
    read_end, write_end = os.pipe()
    os.close(read_end)
    code, _, errors, _ = run(far_copies + [f"/dev/fd/{write_end}", "1CRN.pdb", "--copies", "2"],
                             pass_fds=(write_end,))
    os.close(write_end)
    ends_kept("far_copies.py into a pipe without a reader", code, errors, f"/dev/fd/{write_end}")
    expect("the reason without a reader", "Broken pipe" in errors, True)

    # A name of 255 bytes, the longest a name may be (a link to a full device's descriptor):
    # the file that keeps the result has a short name of its own.
    longest_link = work / ("l" * 251 + ".pdb")
    full = os.open("/dev/full", os.O_WRONLY)
    longest_link.symlink_to(f"/dev/fd/{full}")
    code, _, errors, _ = run(far_copies + [longest_link.name, "1CRN.pdb", "--copies", "2"], pass_fds=(full,))
    os.close(full)
    longest_link.unlink()
    ends_kept("far_copies.py into a name of 255 bytes that cannot take the result", code, errors,
              longest_link.name)
    expect("files kept after the rows above", kept_files(), [])

    # A file-size limit the result meets, and so its copy, the file that would keep it and
    # standard error when that is a file: status 2 and a sentence, no traceback, nothing left
    # behind, whatever standard error is.
    def under_file_size_limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (50 * 1024, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))

    said = "far_copies.py: the output out.pdb cannot be written: File too large, nor can a file that keeps the result"
    errors_file = scratch / "errors.txt"
    without_reader = os.pipe()
    os.close(without_reader[0])
    for what, errors_to in [("a file", lambda: open(errors_file, "w")), ("a pipe", lambda: subprocess.PIPE),
                            ("a pipe without a reader", lambda: without_reader[1])]:
        errors_file.unlink(missing_ok=True)
        done = subprocess.run(far_copies + ["out.pdb", str((DEV / "1AKI.pdb").resolve()), "--copies", "2"], cwd=work,
                              env=environment, stdout=subprocess.PIPE, stderr=errors_to(),
                              preexec_fn=under_file_size_limit, timeout=20)
        errors = done.stderr.decode() if done.stderr else errors_file.read_text() if errors_file.exists() else said
        expect(f"far_copies.py under a file-size limit, standard error {what}",
               (done.returncode, errors.startswith(said), traceback_in(errors), (work / "out.pdb").exists(),
                sorted(p.name for p in work.iterdir() if p.name.startswith(".")), kept_files()),
               (2, True, "", False, [], []))
    os.close(without_reader[1])


def regular_files():
    """A regular file replaced whole or written in place, and the signals that arrive meanwhile."""
    # --- a regular file replaced whole keeps its mode, owner and hard links ---
    earlier = work / "earlier.pdb"
    earlier.write_text(earlier_output)
    earlier.chmod(0o640)
    os.link(earlier, work / "second_name.pdb")
    code, _, errors, _ = run(far_copies + ["earlier.pdb", "1CRN.pdb", "--copies", "2"])
    expect("far_copies.py over a file of two names",
           (code, errors, stat.S_IMODE(earlier.stat().st_mode), (work / "second_name.pdb").read_text() == reference,
            earlier.stat().st_ino == (work / "second_name.pdb").stat().st_ino), (0, "", 0o640, True, True))
    (work / "second_name.pdb").unlink()

    # A file named by its path is replaced whole, also while the script holds it open
    # read-write at its start (`exec 3<>held.pdb`, a parent that keeps it open), and so is a
    # name of 255 bytes, new or existing, whose copy beside it has a short name of its own.
    held = work / "held.pdb"
    held.write_text(reference * 2)
    descriptor = os.open(held, os.O_RDWR)
    code, _, errors, _ = run(far_copies + [held.name, "1CRN.pdb", "--copies", "2"], pass_fds=(descriptor,))
    os.close(descriptor)
    expect("far_copies.py over a file it holds open read-write", (code, errors, held.read_text() == reference),
           (0, "", True))
    longest = work / ("n" * 251 + ".pdb")
    for what in ("a new file", "an existing file"):
        before = sorted(work.iterdir())
        code, _, errors, _ = run(far_copies + [longest.name, "1CRN.pdb", "--copies", "2"])
        expect(f"far_copies.py into {what} of a name of 255 bytes",
               (code, errors, longest.is_file() and longest.read_text() == reference,
                sorted({*work.iterdir()} - {*before, longest})),
               (0, "", True, []))
    longest.unlink(missing_ok=True)
    if ROOT_USER:
        os.chown(earlier, 65534, 65534)
        earlier.write_text(earlier_output)
        code, _, errors, _ = run(far_copies + ["earlier.pdb", "1CRN.pdb"])
        status = earlier.stat()
        expect("far_copies.py as root over another user's file",
               (code, errors, (status.st_uid, status.st_gid), stat.S_IMODE(status.st_mode)),
               (0, "", (65534, 65534), 0o640))
        # Another user writes a file of root's that anyone may write, in a folder anyone may
        # write: the file keeps its owner, group and name.
        other_python = next((python for python in (sys.executable, "/usr/bin/python3")
                             if subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                                python, "-c", ""], capture_output=True).returncode == 0), None)
        if other_python:
            shared = scratch / "shared"
            shared.mkdir()
            for folder in (scratch, shared):
                folder.chmod(0o777 if folder == shared else 0o755)
            shutil.copyfile(work / "1CRN.pdb", shared / "1CRN.pdb")
            # The scripts copied where that user may read them, wherever the checkout lies.
            (shared / "scripts_lib").mkdir(mode=0o755)
            copied = ["far_copies.py", "scripts_lib/far_copies_body.py", "scripts_lib/output_checks.py",
                      "scripts_lib/output_writer.py", "scripts_lib/script_arguments.py", "scripts_lib/script_run.py",
                      "scripts_lib/script_start.py"]
            for script in copied:
                shutil.copyfile(SCRIPTS / script, shared / script)
            theirs = shared / "theirs.pdb"
            theirs.write_text(earlier_output)
            theirs.chmod(0o666)
            inode = theirs.stat().st_ino
            code, _, errors, _ = run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", other_python,
                                      "far_copies.py", "theirs.pdb", "1CRN.pdb", "--copies", "2"], cwd=shared)
            status = theirs.stat()
            expect("far_copies.py as another user over a file anyone may write",
                   (code, errors, (status.st_uid, status.st_gid, status.st_ino), theirs.read_text() == reference,
                    sorted(str(p.relative_to(shared)) for p in shared.rglob("*") if p.is_file())),
                   (0, "", (0, 0, inode), True, sorted(copied + ["1CRN.pdb", "theirs.pdb"])))
        else:
            skip("far_copies.py as another user", "as no Python interpreter runs for user 65534")
    else:
        skip("far_copies.py over another user's file", "as only root can give a file to another user")

    # A replaced file keeps its extended attributes and its POSIX ACL (write access given to
    # another user), each byte for byte.
    decorated = work / "decorated.pdb"
    run(far_copies + [decorated.name, "1CRN.pdb", "--copies", "1"])
    try:
        os.setxattr(decorated, "user.origin", b"mine")
        has_attributes = True
    except OSError as e:
        has_attributes = False
        skip("far_copies.py over a file with extended attributes", f"as this file system keeps none ({e.strerror})")
    if has_attributes and shutil.which("setfacl") is None:
        skip("far_copies.py over a file with an ACL", "as setfacl is missing (scripts/setup.sh installs acl)")
    elif has_attributes:
        subprocess.run(["setfacl", "-m", "u:65534:rw", str(decorated)], check=True)
        attributes = lambda: {name: os.getxattr(decorated, name) for name in ("system.posix_acl_access",
                                                                              "user.origin")}
        before = attributes()
        code, _, errors, _ = run(far_copies + [decorated.name, "1CRN.pdb", "--copies", "2"])
        expect("far_copies.py over a file with an ACL and an extended attribute",
               (code, errors, decorated.read_text() == reference, attributes() == before), (0, "", True, True))

    # A file bound onto the output's name (a container's -v f:f) cannot be replaced: it is
    # written in place, through to the file bound there.
    bound, bound_source = work / "bound.pdb", scratch / "bound_source.pdb"
    for path in (bound, bound_source):
        run(far_copies + [str(path), "1CRN.pdb", "--copies", "1"])
    if ROOT_USER and subprocess.run(["mount", "--bind", str(bound_source), str(bound)],
                                    capture_output=True).returncode == 0:
        try:
            code, _, errors, _ = run(far_copies + [bound.name, "1CRN.pdb", "--copies", "2"])
            expect("far_copies.py onto a file bound onto its name",
                   (code, errors, bound_source.read_text() == reference, kept_files(),
                    sorted(p.name for p in work.iterdir() if p.name.startswith("."))), (0, "", True, [], []))
        finally:
            subprocess.run(["umount", str(bound)], check=True)
    else:
        skip("far_copies.py onto a file bound onto its name", "as only root may bind-mount one")

    # Interrupting signals during the replacement, or while a file of two names (hard links)
    # is written in place, once it is emptied: the copy beside the output is gone at the end,
    # which every signal that arrived still brings, and the output is whole under each of its
    # names; a signal the script ignores (SIGHUP under nohup) stays ignored.
    signal_rows = [
        # the signals that arrive, those ignored from the start, the status and output wanted,
        # whether the write is run as a script's main function (which ends without a traceback)
        ([signal.SIGINT], [], -signal.SIGINT, "", False),
        ([signal.SIGINT], [], -signal.SIGINT, "", True),
        ([signal.SIGTERM], [], -signal.SIGTERM, "", False),
        ([signal.SIGQUIT], [], -signal.SIGQUIT, "", False),
        ([signal.SIGHUP, signal.SIGTERM], [signal.SIGHUP], -signal.SIGTERM, "", False),
        ([signal.SIGHUP], [signal.SIGHUP], 0, "went on\n", False),
        ([signal.SIGHUP], [signal.SIGHUP], 0, "", True),
    ]
    interrupted, second_name = work / "interrupted.txt", work / "interrupted_second_name.txt"
    for (arriving, ignored, status, printed, as_main), way in itertools.product(signal_rows,
                                                                             ("replacement", "in-place write")):
        interrupted.write_text("earlier\n")
        if way == "in-place write":
            os.link(interrupted, second_name)
        # A second thread lives meanwhile, as fit_parameters.py's pool does: the system may
        # give the signal to it. The signals arrive as the copy takes the name, or once the
        # file written in place is emptied.
        harness = (f"import os, sys; sys.path.insert(0, {str(SCRIPTS_LIB)!r}); import output_writer, script_run\n"
                   "import threading, time; threading.Thread(target=time.sleep, args=(60,), daemon=True).start()\n"
                   "replace = os.replace\n"
                   f"def interrupt(): [os.kill(os.getpid(), n) for n in {list(map(int, arriving))}]\n"
                   "def interrupted(*names): interrupt(); replace(*names)\n"
                   "def emptied(*words): stream = open(*words); interrupt(); return stream\n"
                   "output_writer.os.replace, output_writer.open = interrupted, emptied\n"
                   f"write = lambda: output_writer.write_output({str(interrupted)!r}, 'whole\\n', 'the output')\n"
                   + ("sys.exit(script_run.run_script(write, exits=True))\n" if as_main else "write()\nprint('went on')\n"))
        code, output, errors, _ = run([sys.executable, "-B", "-c", harness],
                                      preexec_fn=lambda: signals_at_default(ignored))
        expect(f"the {way} on {', '.join(number.name for number in arriving)}"
               f"{' with SIGHUP ignored' if ignored else ''}{' in a main function' if as_main else ''}",
               (code, output, interrupted.read_text(), second_name.exists() and second_name.read_text(),
                sorted(p.name for p in work.iterdir() if p.name[0] == "."), traceback_in(errors) if as_main else ""),
               (status, printed, "whole\n", way == "in-place write" and "whole\n", [], ""))
        second_name.unlink(missing_ok=True)

    # A replacement reaches the disk in order: the copy is flushed before it takes the name,
    # and the folder after, so that a power loss leaves the earlier file or the new one.
    harness = (f"import os, sys; sys.path.insert(0, {str(SCRIPTS_LIB)!r}); import output_writer\n"
               "fsync, replace, done = os.fsync, os.replace, []\n"
               "def flushed(d): done.append('folder' if os.path.isdir(f'/proc/self/fd/{d}') else 'copy'); fsync(d)\n"
               "def replaced(*names): done.append('rename'); replace(*names)\n"
               "os.fsync, os.replace = flushed, replaced\n"
               "output_writer.write_output('flushed.txt', 'whole\\n', 'the output')\n"
               "print(*done)\n")
    code, output, errors, _ = run([sys.executable, "-B", "-c", harness])
    expect("the flushes of a replacement", (code, output, errors), (0, "copy rename folder\n", ""))

    # The umask is read without being changed: another thread that makes a file meanwhile
    # (here, whenever the umask is set) gets it too, as does the new output.
    harness = (f"import os, sys; sys.path.insert(0, {str(SCRIPTS_LIB)!r}); import output_writer\n"
               "umask = os.umask\n"
               "def another_thread_meanwhile(mask):\n"
               "    earlier = umask(mask)\n"
               "    os.close(os.open('other.txt', os.O_WRONLY | os.O_CREAT, 0o666))\n"
               "    return earlier\n"
               "os.umask = another_thread_meanwhile\n"
               "output_writer.write_output('new.txt', 'whole\\n', 'the output')\n")
    code, _, errors, _ = run([sys.executable, "-B", "-c", harness], preexec_fn=lambda: os.umask(0o027))
    made = [work / "new.txt", work / "other.txt"]
    expect("the modes of files made while the umask is 027", (code, errors, {
        stat.S_IMODE(p.stat().st_mode) for p in made if p.exists()}), (0, "", {0o640}))
    for p in made:
        p.unlink(missing_ok=True)


def everyday_calls():
    """Each script's everyday calls into a pipe; standard output and error closed, open only for
    reading or without a reader; outputs refused before the run."""
    make_stand_ins()
    everyday_rows = [
        # what, the call with PIPE for the output, what is read of the pipe, wanted
        ("bench_tupex4.py --json into a pipe", bench + ["--json", "PIPE"], figures, [("1CRN", 0), ("2CRN", 0)]),
        ("bench_tupex4.py --keep with --json into a pipe", bench + ["--keep", str(scratch / "kept"), "--json", "PIPE"],
         figures, [("1CRN", 0), ("2CRN", 0)]),
        ("fit_parameters.py --out into a pipe", fit + ["--out", "PIPE"], lambda text: text == start, True),
        ("bench_qova.py --json into a pipe", qova + ["--json", "PIPE"], figures, [("grow_116", 1)]),
    ]
    for what, command, read, wanted in everyday_rows:
        read_end, write_end = os.pipe()
        code, output, errors, got = run([f"/dev/fd/{write_end}" if word == "PIPE" else word for word in command],
                                        read_end, pass_fds=(write_end,))
        expect(what, (code, read(got) if got else errors), (0, wanted))
    expect("the models and logs --keep holds", sorted(p.name for p in (scratch / "kept").iterdir()),
           ["1CRN.log", "1CRN.pdb", "2CRN.log", "2CRN.pdb"])
    # --json /dev/stdout with standard output a pipe, and a file (`> file`): the figures
    # follow the table there, and the last line follows them.
    for what in ("a pipe", "a file"):
        with open(scratch / "stdout.txt", "w+") as file:
            done = subprocess.run(bench + ["--json", "/dev/stdout"], stdout=subprocess.PIPE if what == "a pipe"
                                  else file, cwd=work, env=environment, text=True)
            file.seek(0)
            table, _, text = (done.stdout or file.read()).partition("\n[\n")
        text, _, after = text.partition("\n]\n")
        expect(f"bench_tupex4.py --json /dev/stdout into {what}",
               (done.returncode, "structures: 2, failures: 0" in table, figures(f"[{text}]"),
                after.startswith("models and logs: ")), (0, True, [("1CRN", 0), ("2CRN", 0)], True))
    code, output, errors, _ = run(breaks + ["--keep", str(scratch / "breaks")])
    expect("bench_chain_breaks.py --keep with its table into a pipe",
           (code, errors, len(output.splitlines()), sorted(p.name for p in (scratch / "breaks").iterdir())),
           (0, "", 2, ["copies1_pocket.p0.log", "copies1_pocket.p0.model.pdb", "copies1_pocket.pdb"]))

    # Standard output whose reader went away before the run, or closed (>&-): the file
    # outputs are written all the same, and the status and a sentence say what was lost
    # (nothing, of a script that prints nothing).
    gone_rows = [
        # what, the call, the file written and a check of its text, the reason said (None:
        # nothing lost), whether standard output is closed rather than a pipe without a reader
        ("bench_tupex4.py --json", bench + ["--json", "figures.json"], "figures.json",
         lambda text: figures(text) == [("1CRN", 0), ("2CRN", 0)], "Broken pipe", False),
        ("fit_parameters.py --out", fit + ["--out", "fitted.ini"], "fitted.ini", lambda text: text == start,
         "Broken pipe", False),
        ("bench_qova.py --json", qova + ["--json", "qova.json"], "qova.json",
         lambda text: figures(text) == [("grow_116", 1)], "Broken pipe", False),
        ("bench_tupex4.py --json", bench + ["--json", "closed.json"], "closed.json",
         lambda text: figures(text) == [("1CRN", 0), ("2CRN", 0)], "Bad file descriptor", True),
        ("bench_chain_breaks.py --keep", breaks + ["--keep", "closed"], "closed/copies1_pocket.pdb",
         lambda text: "ATOM" in text, "Bad file descriptor", True),
        ("far_copies.py", far_copies + ["closed.pdb", "1CRN.pdb", "--copies", "2"], "closed.pdb",
         lambda text: text == reference, None, True),
    ]
    for what, command, written, read, said, closed in gone_rows:
        read_end, write_end = os.pipe()
        os.close(read_end)
        done = subprocess.run(command, stdout=write_end, stderr=subprocess.PIPE, cwd=work, env=environment,
                              text=True, timeout=60, preexec_fn=(lambda: os.close(1)) if closed else None)
        os.close(write_end)
        expect(f"{what} with standard output {'closed' if closed else 'whose reader went away'}",
               (done.returncode, said is None or f"standard output cannot be written: {said}" in done.stderr,
                traceback_in(done.stderr), (work / written).is_file() and read((work / written).read_text())),
               (2 if said else 0, True, "", True))
    # Standard error closed (2>&-), open only for reading (a launcher script of python3
    # started with 2>&-: bash leaves the launcher's own file on descriptor 2), or on the pipe
    # of a standard output whose reader went away (2>&1 | head -1): a refusal, a result kept
    # after a failed write and lost printed lines end with status 2 all the same, their
    # sentence lost rather than printed on standard output; --json /dev/stderr is then
    # refused before the run, and the launcher left as it was.
    launcher = scratch / "python3_launcher"
    launcher.write_text(f'#!/bin/bash\nexec "{sys.executable}" "$@"\n')
    launcher.chmod(0o755)
    launched = launcher.read_text()
    full = os.open("/dev/full", os.O_WRONLY)
    without_reader = os.pipe()
    os.close(without_reader[0])
    error_rows = [
        # what, the call, the descriptor passed, how standard error is left, the file written
        ("far_copies.py onto a full device", far_copies + [f"/dev/fd/{full}", "1CRN.pdb"], full, "closed", None),
        ("a refused output", bench + ["--json", "/dev/fd/9"], None, "closed", None),
        ("a refused output", bench + ["--json", "/dev/fd/9"], None, "launcher", None),
        ("bench_tupex4.py --json /dev/stderr", bench + ["--json", "/dev/stderr"], None, "launcher", None),
        ("fit_parameters.py", fit + ["--out", "piped.ini"], without_reader[1], "on the pipe", "piped.ini"),
    ]
    for what, command, passed, errors_left, written in error_rows:
        if errors_left == "launcher":
            command = ["bash", "-c", '"$@" 2>&-', "bash", str(launcher), *command[1:]]
        piped = without_reader[1] if errors_left == "on the pipe" else subprocess.PIPE
        done = subprocess.run(command, stdout=piped, stderr=piped, cwd=work, env=environment, timeout=60,
                              pass_fds=() if passed is None else (passed,),
                              preexec_fn=(lambda: os.close(2)) if errors_left == "closed" else None)
        expect(f"{what} with standard error {errors_left}",
               (done.returncode, done.stdout or b"", launcher.read_text() == launched,
                written is None or (work / written).read_text() == start), (2, b"", True, True))
    os.close(full)
    os.close(without_reader[1])
    for kept in kept_files():  # the file that keeps the result, which no sentence could name
        kept.unlink()

    # A descriptor open only for reading (`3<file`) is no output: refused before the run,
    # naming it, and the file behind it left as it was.
    behind = work / "behind.json"
    behind.write_text("[]\n")
    descriptor = os.open(behind, os.O_RDONLY)
    code, output, errors, _ = run(bench + ["--json", f"/dev/fd/{descriptor}"], pass_fds=(descriptor,))
    os.close(descriptor)
    expect("bench_tupex4.py --json naming a descriptor open only for reading",
           (code, f"names descriptor {descriptor}, which is open only for reading" in errors, behind.read_text()),
           (2, True, "[]\n"))

    # Outputs refused before the run that were found only after it.
    refused_rows = [
        ("a descriptor that is not open", bench + ["--json", "/dev/fd/9"], "names descriptor 9, which is not open"),
        ("a name over 255 bytes", bench + ["--json", "n" * 251 + ".json"], "(File name too long)"),
        ("a name over 255 bytes, of far_copies.py", far_copies + ["n" * 252 + ".pdb", "1CRN.pdb"],
         "(File name too long)"),
        ("a path over the longest the system takes", breaks + ["--keep", "k/" * 2100], "(File name too long)"),
        ("an empty word", bench + ["--json", ""], "an empty word names no file or folder"),
        ("a file among a new --work folder's files", qova[:-1] + [str(scratch / "new_work"), "--json",
                                                                  str(scratch / "new_work" / "grow_116" / "case.pir")],
         "which --work"),
    ]
    immutable = work / "immutable.json"
    immutable.write_text("[]\n")
    if ROOT_USER and subprocess.run(["chattr", "+i", str(immutable)], capture_output=True).returncode == 0:
        refused_rows.append(("an immutable file", bench + ["--json", str(immutable)], "(Operation not permitted)"))
    else:
        skip("bench_tupex4.py --json onto an immutable file", "as only root may make one, on a file system that has it")
    read_only = scratch / "read_only"
    read_only.mkdir()
    read_only_mounted = ROOT_USER and subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=16k", "tmpfs",
                                                      str(read_only)], capture_output=True).returncode == 0
    if read_only_mounted:
        refused_rows += [
            ("a new file on a read-only file system", far_copies + [str(read_only / "new.pdb"), "1CRN.pdb"],
             "(Read-only file system)"),
            ("a new folder on a read-only file system", breaks + ["--keep", str(read_only / "new")],
             "(Read-only file system)"),
        ]
    else:
        skip("outputs on a read-only file system", "as only root may mount one")
    locked = scratch / "locked"
    if not ROOT_USER:
        locked.mkdir(mode=0)
        refused_rows.append(("a new folder in a folder that cannot be searched",
                             breaks + ["--keep", str(locked / "new")], "(Permission denied)"))
    else:
        skip("a new folder in a folder that cannot be searched", "as root may search every folder")
    try:
        for what, command, said in refused_rows:
            code, output, errors, _ = run(command)
            expect(f"the refusal of {what}", (code, output, said in errors), (2, "", True))
    finally:
        subprocess.run(["chattr", "-i", str(immutable)], capture_output=True)
        if read_only_mounted:
            subprocess.run(["umount", str(read_only)], check=True)
        if locked.exists():
            locked.chmod(0o700)
    expect("files kept after the everyday calls", kept_files(), [])


def shell_loops():
    """Ctrl-C or Ctrl-\\ to a shell loop's process group while it runs a script; Ctrl-C while a
    script imports its body."""
    make_stand_ins()
    without_pidfd = refusing_pidfd()
    # --- Ctrl-C or Ctrl-\\ while a shell loop runs a script: the terminal's process group, the
    # loop's and the script's, gets SIGINT or SIGQUIT, here from a stand-in program, which
    # ends on its own at once (it may end before the script's handler has run), or from within
    # far_copies.py's replacement. After its clean-up the script ends by that signal itself,
    # so that the loop stops before its second run on Ctrl-C (bash goes on past any command
    # that SIGQUIT ended, and ends with that command's status); no copy and no temporary
    # folder (an unnamed models folder, a run's folder in the fit's cache) stays behind, and an
    # earlier output is left as it was or replaced whole ---
    (stopped / "sitecustomize.py").write_text("import os, signal\nreplace = os.replace\n"
                                              "def interrupted(*names):\n"
                                              "    os.killpg(0, signal.Signals['SIG' + os.environ['STAND_IN_SIGNAL']])\n"
                                              "    replace(*names)\nos.replace = interrupted\n")
    # The file `earlier`: an earlier output of far_copies.py, which each call below may
    # replace, but only far_copies.py gets so far before it is stopped.
    run(far_copies + ["earlier", str(work / "1CRN.pdb"), "--copies", "1"], cwd=stopped)
    earlier_text = (stopped / "earlier").read_text()
    loop_rows = [
        # the script, the call, the environment's additions, whether earlier is replaced
        ("bench_tupex4.py", bench + ["--json", "earlier"], {"STAND_IN_ENDS": "group"}, False),
        ("fit_parameters.py", stopped_fit + ["--cache", "cache", "--out", "earlier"], {"STAND_IN_ENDS": "group"},
         False),
        ("bench_qova.py", [word for word in qova if word not in ("--work", str(scratch / "qova"))] + ["--json", "earlier"],
         {"STAND_IN_ENDS": "group"}, False),
        ("bench_chain_breaks.py", breaks + ["--keep", "breaks"], {"STAND_IN_ENDS": "group"}, False),
        ("bench_chain_breaks.py", breaks, {"STAND_IN_ENDS": "group"}, False),
        ("bench_scaling.py", [sys.executable, str(SCRIPTS / "bench_scaling.py"), "frame", "--pdb",
                              str(work / "1CRN.pdb"), *tupex], {"STAND_IN_ENDS": "group"}, False),
        ("far_copies.py", far_copies + ["earlier", str(work / "1CRN.pdb"), "--copies", "2"],
         {"PYTHONPATH": str(stopped), "PYTHONDONTWRITEBYTECODE": "1"}, True),
    ]
    def temporary_folders():
        return {p for p in [*kept_folder.iterdir(), *stopped.glob("cache/*/*")] if p.is_dir()}

    for (script, command, additions, replaced), number, refusing in itertools.product(
            loop_rows, (signal.SIGINT, signal.SIGQUIT), (False, True)):
        if refusing and "PYTHONPATH" in additions:  # far_copies.py, which runs no program
            continue
        (stopped / "started").unlink(missing_ok=True)
        (stopped / "earlier").write_text(earlier_text)
        before = temporary_folders()
        code, _, errors, _ = run(["bash", "-c", 'export STAND_IN_GROUP=$$; for i in 1 2; do echo $i >> started; "$@"; '
                                  'done', "bash", *command], cwd=stopped,
                                 env={**environment, "STAND_IN_SIGNAL": number.name[3:], **additions,
                                      **(without_pidfd if refusing else {})},
                                 start_new_session=True, preexec_fn=signals_at_default)
        expect(f"{number.name} to the process group in a shell loop of {script}"
               f"{' with pidfd_open refused' if refusing else ''}",
               (code, (stopped / "started").read_text(), traceback_in(errors),
                (stopped / "earlier").read_text() == (reference if replaced else earlier_text),
                sorted(p.name for p in stopped.iterdir() if p.name.startswith(".")),
                sorted(map(str, temporary_folders() - before))),
               (-number, "1\n", "", True, [], []) if number == signal.SIGINT
               else (128 + number, "1\n2\n", "", True, [], []))

    # Ctrl-C right after Enter, while the script's body is imported (here at that moment
    # exactly, by an audit hook that sends the script SIGINT): the script ends by SIGINT as any
    # program does, without a traceback, and writes nothing; one started with SIGINT ignored
    # (a background job of a shell without job control) goes on.
    interrupting = scratch / "interrupting"
    interrupting.mkdir()
    (interrupting / "sitecustomize.py").write_text(
        "import os, signal, sys\n"
        "def interrupt(event, args):\n"
        "    if event == 'import' and args[0] == os.environ['INTERRUPTED_IMPORT']:\n"
        "        os.kill(os.getpid(), signal.SIGINT)\n"
        "sys.addaudithook(interrupt)\n")
    (interrupting / "1CRN.pdb").write_text(reference)
    importing_rows = [
        # the script, the call, which names its outputs in the current folder, whether SIGINT
        # is ignored from the start
        ("far_copies.py", far_copies + ["copies.pdb", "1CRN.pdb"], False),
        ("bench_tupex4.py", bench + ["--json", "figures.json", "--keep", "kept"], False),
        ("fit_parameters.py", fit[:-2] + ["--cache", "cache", "--out", "fitted.ini"], False),
        ("bench_qova.py", qova[:-2] + ["--work", "qova", "--json", "figures.json"], False),
        ("bench_chain_breaks.py", breaks + ["--keep", "kept"], False),
        ("bench_scaling.py", [sys.executable, str(SCRIPTS / "bench_scaling.py"), "frame", "--pdb", "1CRN.pdb",
                              *tupex], False),
        ("far_copies.py", far_copies + ["copies.pdb", "1CRN.pdb"], True),
    ]
    for script, command, ignored in importing_rows:
        code, output, errors, _ = run(command, cwd=interrupting,
                                      preexec_fn=lambda: signals_at_default([signal.SIGINT] if ignored else []),
                                      env=dict(environment, PYTHONPATH=str(interrupting), PYTHONDONTWRITEBYTECODE="1",
                                               INTERRUPTED_IMPORT=script.replace(".py", "_body")))
        expect(f"SIGINT while {script} imports its body{', SIGINT ignored' if ignored else ''}",
               (code, output, errors, sorted(p.name for p in interrupting.iterdir())),
               (0, "", "", ["1CRN.pdb", "copies.pdb", "sitecustomize.py"]) if ignored
               else (-signal.SIGINT, "", "", ["1CRN.pdb", "sitecustomize.py"]))

    # Ctrl-C at random moments of many short runs, each under `timeout` as a driver runs a
    # command (it passes a Ctrl-C on to the script, with SIGCONT after it), and pressed twice
    # in a moment: every run ends within a few seconds of the last, at any moment of its life,
    # its end among them, by SIGINT or with its status, without a traceback. A Ctrl-C in
    # Python's own start-up, before the script's entry takes SIGINT from Python's handler in its
    # first lines, ends Python with a message of its own ("Fatal Python error", or
    # KeyboardInterrupt through no module of the scripts), which nothing of the script can
    # prevent: such a run need only end. Python runs without its site packages (-S), whose
    # .pth files are part of that start-up and on some machines take half of such a short run.
    racing = scratch / "racing"
    racing.mkdir()
    (racing / "1CRN.pdb").write_text(reference)

    def timed_call(index):
        return ["timeout", "60", sys.executable, "-S", far_copies[1], f"copies{index}.pdb", "1CRN.pdb", "--copies", "2"]

    def one_run(index, delay):
        began = time.monotonic()
        call = subprocess.Popen(timed_call(index), cwd=racing, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                env=environment, start_new_session=True, preexec_fn=signals_at_default)
        for moment in (delay, delay + random.uniform(0, 0.02)):
            time.sleep(max(0.0, began + moment - time.monotonic()))
            os.killpg(call.pid, signal.SIGINT)  # its leader is unreaped until communicate
        try:
            _, errors = call.communicate(timeout=5)
        except subprocess.TimeoutExpired:
            os.killpg(call.pid, signal.SIGKILL)
            call.communicate()
            return "outlived its deadline", ""
        return call.returncode, errors.decode(errors="replace")

    durations = []
    for index in range(3):
        began = time.monotonic()
        subprocess.run(timed_call(index), cwd=racing, stdout=subprocess.DEVNULL, env=environment, check=True)
        durations.append(time.monotonic() - began)
    span = 1.2 * sorted(durations)[1]
    with ThreadPoolExecutor(4) as pool:
        ended = list(pool.map(one_run, range(200), (random.uniform(0, span) for _ in range(200))))

    def in_python_start_up(errors):
        return str(SCRIPTS_LIB) not in errors and ("Fatal Python error: " in errors or "KeyboardInterrupt" in errors)

    expect("200 runs of far_copies.py under timeout, given Ctrl-C twice at random moments",
           [(status, errors) for status, errors in ended if not in_python_start_up(errors)
            and (status not in (0, -signal.SIGINT, 128 + signal.SIGINT) or traceback_in(errors))], [])


def reruns():
    """A benchmark run again into its earlier run's folder, stopped, ended from outside, crashed
    or refused; bench_tupex4.py's table of runs a signal ended."""
    make_stand_ins()
    # A run into the folder of an earlier one, stopped while its program works, which has
    # written a line of its log and a part of its model, or whose program alone is ended from
    # outside (the out-of-memory killer), which the row names: every file of the earlier run
    # stays as it was, byte for byte, no work folder stays behind, and the next run goes on. A
    # run that ends on its own replaces its files together, also one that fails: qova's
    # stand-in, and Tupex4 refusing its parameters, whose log then lies beside no model.
    def files_in(folder):
        return {str(p.relative_to(folder)): p.read_bytes() if p.is_file() else "folder" for p in folder.rglob("*")}

    rerun_rows = [
        # what, the call, the folder it fills, the files of the run that ended, those of them
        # then made links to files outside the folder that hold another text: symbolic, hard,
        # or symbolic to a file not yet made
        ("bench_tupex4.py --keep", bench + ["--keep", "rerun_keep"], "rerun_keep",
         ["1CRN.log", "1CRN.pdb", "2CRN.log", "2CRN.pdb"],
         {"1CRN.log": "symbolic", "1CRN.pdb": "hard"}),
        ("bench_chain_breaks.py --keep", breaks + ["--keep", "rerun_breaks"], "rerun_breaks",
         ["copies1_pocket.p0.log", "copies1_pocket.p0.model.pdb", "copies1_pocket.pdb"],
         {"copies1_pocket.p0.log": "dangling", "copies1_pocket.p0.model.pdb": "symbolic"}),
        ("bench_qova.py --work", qova[:-1] + ["rerun_work"], "rerun_work",
         ["grow_116", *(f"grow_116/{name}" for name in ("case.pir", "out", "out/model.pdb", "qova.log", "tm00A.atm",
                                                         "tm01A.atm", "tm02A.atm"))],
         {"grow_116/qova.log": "symbolic", "grow_116/case.pir": "hard"}),
    ]
    linked = stopped / "linked"  # where the links lead
    linked.mkdir()

    def targets(links):
        return {name: linked / name.replace("/", "_") for name in links}

    def without_work_folders(files):
        """The files, a hidden work folder left out of the paths their texts name (the
        stand-in's log names its input, which bench_chain_breaks.py writes in the run's work
        folder)."""
        return {name: re.sub(rb"/\.[\w-]+/", b"/", text) if isinstance(text, bytes) else text
                for name, text in files.items()}

    def links_kept(folder, links):
        """The names whose link stays, leading to its target."""
        return sorted(name for name, target in targets(links).items()
                      if ((folder / name).exists() and os.path.samefile(folder / name, target) if links[name] == "hard"
                          else (folder / name).is_symlink() and os.readlink(folder / name) == str(target)))

    for what, command, folder, names, links in rerun_rows:
        run(command, cwd=stopped)
        ended = files_in(stopped / folder)
        logs = [text for name, text in ended.items() if name.endswith(".log")]
        expect(f"{what}, the run that ended", (sorted(ended), all(logs)), (names, True))
        for name, target in targets(links).items():
            (stopped / folder / name).unlink()
            if links[name] != "dangling":
                target.write_bytes(b"another text\n")
            if links[name] == "hard":
                os.link(target, stopped / folder / name)
            else:
                (stopped / folder / name).symlink_to(target)
        earlier = files_in(stopped / folder)
        for number in (signal.SIGINT, signal.SIGQUIT):
            code, _, errors, _ = run(["bash", "-c", 'export STAND_IN_GROUP=$$; exec "$@"', "bash", *command],
                                     cwd=stopped, env=dict(environment, STAND_IN_ENDS="group",
                                                           STAND_IN_SIGNAL=number.name[3:]),
                                     start_new_session=True, preexec_fn=signals_at_default)
            now = files_in(stopped / folder)
            expect(f"{what} run again into its folder and stopped by {number.name} while its program works",
                   (code, traceback_in(errors), sorted(name for name in {*earlier, *now}
                                                        if earlier.get(name) != now.get(name)),
                    links_kept(stopped / folder, links)),
                   (-number, "", [], sorted(links)))
        code, output, errors, _ = run(command, cwd=stopped, env=dict(environment, STAND_IN_ENDS="alone"))
        now = files_in(stopped / folder)
        expect(f"{what} run again into its folder, each program killed alone",
               (output.count("ended by signal 9 (Killed) from outside"), traceback_in(errors),
                sorted(name for name in {*earlier, *now} if earlier.get(name) != now.get(name)),
                sorted(p.name for p in (stopped / folder).iterdir() if p.name.startswith("."))),
               (len(logs), "", [], []))
        # Run again to its end, the files that are links are written through: what each leads
        # to receives the run's file, and the link stays.
        code, _, errors, _ = run(command, cwd=stopped)
        now, wanted = (without_work_folders(files) for files in (files_in(stopped / folder), ended))
        written = without_work_folders({name: target.read_bytes() for name, target in targets(links).items()
                                        if target.is_file()})
        expect(f"{what} run again into its folder with links in it",
               (code, errors, sorted(name for name in {*now, *wanted} if now.get(name) != wanted.get(name)),
                sorted(name for name in written if written[name] == wanted[name]), links_kept(stopped / folder, links),
                sorted(p.name for p in linked.iterdir() if p.name.startswith("."))),
               (0, "", [], sorted(links), sorted(links), []))
        # A run killed by SIGKILL leaves its work folder in the folder, which the next run into
        # it removes, but not the work folder of a run still under way there, nor the user's own
        # folders named like work folders, nor another user's work folder (in a folder two users
        # write in). So does a run killed while it makes its work folder: as it writes the mark
        # (killed there, once it removed the killed run's folder), or once the mark is written
        # (the folder it leaves, made here).
        script = next(Path(word).stem for word in command if word.endswith(".py"))
        users = {f".{script}-{name}": {"notes.txt": b"the user's\n"} for name in ("previous", "20261217")}
        if ROOT_USER:
            users[f".{script}-of_other"] = {"notes.txt": b"the user's\n", MARK: b""}
        for name, files in users.items():
            (stopped / folder / name).mkdir()
            for file, text in files.items():
                (stopped / folder / name / file).write_bytes(text)
            if name.endswith("of_other"):
                for path in (stopped / folder / name, *(stopped / folder / name).iterdir()):
                    os.chown(path, 65534, 65534)

        def work_folders():
            return {p.name for p in (stopped / folder).iterdir() if p.name.startswith(".") and p.name not in users}

        under_way = silent_run(command, stopped / "under_way_pids")
        in_use = work_folders()
        killed = silent_run(command, stopped / "killed_pids")
        killed.kill()
        killed.wait()
        killed_at_the_mark, _, _, _ = run(command, cwd=stopped, env=dict(environment, KILLED_IN=folder,
                                                                         **killing_at_the_mark()))
        (stopped / folder / f".{script}-making-a1b2c3d4").mkdir()
        (stopped / folder / f".{script}-making-a1b2c3d4" / MARK).write_text("")
        left = work_folders() - in_use
        run(command, cwd=stopped)
        after_next_run = work_folders()
        under_way.terminate()
        under_way.wait()
        expect(f"{what}: the work folders of killed runs and of a run under way, after a run into the folder",
               (len(in_use), killed_at_the_mark, len(left), after_next_run == in_use, work_folders(),
                {name: files_in(stopped / folder / name) for name in users}),
               (1, -signal.SIGKILL, 2, True, set(), users))
        for name in [*users, *work_folders()]:  # the later rows find the folder as the runs left it
            shutil.rmtree(stopped / folder / name, ignore_errors=True)
    # qova names its inputs by their absolute paths, which its log gives as they are kept.
    kept_case = (stopped / "rerun_work" / "grow_116").resolve()
    expect("the log of bench_qova.py --work", (kept_case / "qova.log").read_text(),
           f"qova on {kept_case}/case.pir\n")
    # Its run on 1CRN ended by a signal: one of its own fault replaces the earlier files with
    # its log (the model, a link, emptied), one from outside, a limit of the session included,
    # leaves them as they were.
    earlier = files_in(stopped / "rerun_keep")
    for number, replaced in ((signal.SIGSEGV, True), (signal.SIGTRAP, True), (signal.SIGKILL, False),
                             (signal.SIGTERM, False), (signal.SIGXCPU, False), (signal.SIGXFSZ, False)):
        code, output, _, _ = run(bench + ["--keep", "rerun_keep"], cwd=stopped,
                                 env=dict(environment, STAND_IN_ENDS="crashes", STAND_IN_SIGNAL=number.name[3:]))
        now = files_in(stopped / "rerun_keep")
        expect(f"bench_tupex4.py --keep run again, its run on 1CRN ended by {number.name}",
               (code, sorted(now), now["1CRN.pdb"] == (b"" if replaced else earlier["1CRN.pdb"]),
                now["1CRN.log"] == earlier["1CRN.log"],
                f"1CRN       FAILED (status {-number}, {'see' if replaced else 'ended by signal'}" in output),
               (1, ["1CRN.log", "1CRN.pdb", "2CRN.log", "2CRN.pdb"], True, not replaced, True))
        for name, text in earlier.items():
            (stopped / "rerun_keep" / name).write_bytes(text)
    # Its run on 1CRN failed at a limit Tupex4 names, as a limit of the session: no result of its own.
    code, output, _, _ = run(bench + ["--keep", "rerun_keep"], cwd=stopped,
                             env=dict(environment, STAND_IN_ENDS="too_large"))
    expect("bench_tupex4.py --keep run again, its run on 1CRN at a file-size limit",
           (code, files_in(stopped / "rerun_keep") == earlier, "1CRN       FAILED (status 2, met a limit of the "
            "session or the machine (Error: Can't write the output file" in output), (1, True, True))
    # Its log on 1CRN cut at the file-size limit, Tupex4's error line with it: the limit, as above.
    def under_file_size_limit_of_100k():
        resource.setrlimit(resource.RLIMIT_FSIZE, (100 * 1024, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))

    code, output, _, _ = run(bench + ["--keep", "rerun_keep"], cwd=stopped,
                             env=dict(environment, STAND_IN_ENDS="long_log"), preexec_fn=under_file_size_limit_of_100k)
    expect("bench_tupex4.py --keep run again, its log on 1CRN cut at a file-size limit",
           (code, files_in(stopped / "rerun_keep") == earlier, "1CRN       FAILED (status 2, met a limit of the "
            "session (its log reached the file-size limit, ulimit -f)" in output), (1, True, True))
    # Runs that wrote no model: a model of the folder's own is removed, one that is a link is
    # emptied through it, and the link stays.
    code, _, _, _ = run(bench + ["--keep", "rerun_keep"], cwd=stopped, env=dict(environment, STAND_IN_ENDS="refuses"))
    refused = files_in(stopped / "rerun_keep")
    expect("bench_tupex4.py --keep run again, its runs refused",
           (code, {name: text for name, text in refused.items() if name.endswith(".pdb")},
            "Error: OptDistance" in refused["1CRN.log"].decode(), links_kept(stopped / "rerun_keep", rerun_rows[0][4])),
           (1, {"1CRN.pdb": b""}, True, sorted(rerun_rows[0][4])))
    # bench_tupex4.py shows a run ended by a signal, its own or one sent to it alone, as that
    # structure's failure: a crashed run's log is kept, a run ended from outside is named.
    for ends, status, said in (("crashes", -signal.SIGSEGV, "see"),
                               ("interrupted", -signal.SIGINT, "ended by signal 2 (Interrupt) from outside: its "
                                                               "model and log were not kept)")):
        code, output, errors, _ = run(bench, env=dict(environment, STAND_IN_ENDS=ends), preexec_fn=signals_at_default)
        expect(f"bench_tupex4.py with a run that {ends}",
               (code, f"1CRN       FAILED (status {status}, {said}" in output, "structures: 2, failures: "
                f"{1 if ends == 'crashes' else 2}" in output, errors), (1, True, True, ""))
    # A wrapper that crashed takes the program it left working with it.
    pids = stopped / "left_pids"
    code, output, _, _ = run(bench, env=dict(environment, STAND_IN_ENDS="leaves", STAND_IN_PIDS=str(pids)),
                             preexec_fn=signals_at_default)
    left = [int(pid) for pid in pids.read_text().split()] if pids.exists() else []
    expect("bench_tupex4.py with a wrapper that crashed, its program working on",
           (code, "1CRN       FAILED (status -11, see" in output, len(left),
            settled(lambda: list(filter(running, left)), lambda working_on: not working_on)), (1, True, 1, []))
    for pid in filter(running, left):  # a program a faulty script left
        os.kill(pid, signal.SIGKILL)
    # A lock that another holds for ever on the folder a run makes its folder in (another user
    # may, on a shared $TMPDIR or an output folder others can read): the run waits for it a
    # while, as for a run that clears the folder, and then goes on without it.
    (stopped / "held_keep").mkdir()
    for what, command, folder in (("bench_tupex4.py --keep", bench + ["--keep", "held_keep"], stopped / "held_keep"),
                                  ("bench_scaling.py", stopping_rows[4][1], kept_folder)):
        holder = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
        try:
            fcntl.flock(holder, fcntl.LOCK_EX)
            code, _, errors, _ = run(command, cwd=stopped)
        finally:
            os.close(holder)
        expect(f"{what} with its folder's lock held by another for ever", (code, errors), (0, ""))
    expect("bench_tupex4.py --keep with its folder's lock held by another for ever, the folder",
           sorted(p.name for p in (stopped / "held_keep").iterdir()), ["1CRN.log", "1CRN.pdb", "2CRN.log", "2CRN.pdb"])


def fits():
    """A fit that goes on after a stop, a killed or crashed run, a limit of the session; two fits
    at once on one cache."""
    make_stand_ins()
    # The fit stopped by Ctrl-C and by Ctrl-\\ in a shell loop (the shell_loops part), each in
    # its cache, from which the first row goes on.
    for number in (signal.SIGINT, signal.SIGQUIT):
        run(["bash", "-c", 'export STAND_IN_GROUP=$$; exec "$@"', "bash", *stopped_fit, "--cache", "cache", "--out",
             "fitted.ini"], cwd=stopped, env=dict(environment, STAND_IN_ENDS="group", STAND_IN_SIGNAL=number.name[3:]),
            start_new_session=True, preexec_fn=signals_at_default)
    # The stopped fit goes on: nothing it stored counts against the parameters. So does a fit
    # whose run the out-of-memory killer ended alone, which names it; a fit beside the work
    # folder a fit killed by SIGKILL left in the cache takes the stored results all the same;
    # and a cache where an earlier version stored such a run as a failure, without its
    # status, runs it again. SIGINT sent to a run alone is named as SIGKILL is, and the
    # shell that called the fit goes on. A run that crashes is a failure of the parameters,
    # named and stored, so that a rerun takes it from the cache.
    candidate = ["--rounds", "1", "--params", "qq_Boost"]  # the start's qq_Boost = 20 tries 30 and 13.33
    fit_rows = [
        # what, the cache, the fit's further arguments, the environment's additions, the
        # status, words of standard error, words of standard output
        ("the fit stopped by Ctrl-C, run again", "cache", [], {}, 0, "", "Tupex4 runs: 2;"),
        ("a fit beside a killed fit's work folder", "cache", [], {}, 0, "", "Tupex4 runs: 0;"),
        ("a fit whose run is ended alone by SIGKILL", "killed", [], {"STAND_IN_ENDS": "alone"}, 1,
         "Tupex4 on 1CRN was ended by signal 9 (Killed) from outside", "half A"),
        ("that fit run again", "killed", [], {}, 0, "", "Tupex4 runs: 2;"),
        ("a fit whose starting file Tupex4 refuses", "refused", [], {"STAND_IN_ENDS": "refuses"}, 1,
         "the starting file fails on 1CRN 2CRN; Tupex4 says on 1CRN: Error: OptDistance: 'abc' is not a number",
         "half A"),
        ("a fit on a failure stored by an earlier version", "killed", [], {}, 0, "", "Tupex4 runs: 1;"),
        # A limit of the session is no failure of the parameters: named, not stored, and run
        # again without it; as is a run an earlier version stored as crashed at a limit.
        ("a fit whose run meets a processor-time limit", "limited", [],
         {"STAND_IN_ENDS": "crashes", "STAND_IN_SIGNAL": "XCPU"}, 1,
         "Tupex4 on 1CRN was ended by signal 24 (CPU time limit exceeded) at a limit of the session (ulimit -t): "
         "that run is no result of the parameters and was not stored", "half A"),
        ("that fit run again without the limit", "limited", [], {}, 0, "", "accepted steps: 0;"),
        ("a fit on a crash at a limit stored by an earlier version", "limited", [], {}, 0, "", "Tupex4 runs: 1;"),
        ("a fit whose run meets a file-size limit", "size_limited", [],
         {"STAND_IN_ENDS": "crashes", "STAND_IN_SIGNAL": "XFSZ"}, 1,
         "Tupex4 on 1CRN was ended by signal 25 (File size limit exceeded) at a limit of the session (ulimit -f)",
         "half A"),
        ("a fit whose run runs out of memory", "no_memory", [], {"STAND_IN_ENDS": "no_memory"}, 1,
         "Tupex4 on 1CRN met a limit of the session or the machine (Error: Memory ran out: the run needs more memory "
         "than the system gives it): that run is no result of the parameters and was not stored", "half A"),
        ("that fit run again with more memory", "no_memory", [], {}, 0, "", "accepted steps: 0;"),
        ("a fit whose run meets a file-size limit Tupex4 names", "too_large", [], {"STAND_IN_ENDS": "too_large"}, 1,
         "Tupex4 on 1CRN met a limit of the session or the machine (Error: Can't write the output file", "half A"),
        ("that fit run again without the limit", "too_large", [], {}, 0, "", "accepted steps: 0;"),
        ("a fit whose run crashes on a trap", "trapped", [], {"STAND_IN_ENDS": "crashes", "STAND_IN_SIGNAL": "TRAP"},
         1, "the starting file fails on 1CRN; Tupex4 on 1CRN ended by signal 5 (Trace/breakpoint trap)", "half A"),
        ("a fit whose run is ended alone by SIGINT", "interrupted", [], {"STAND_IN_ENDS": "interrupted"}, 1,
         "Tupex4 on 1CRN was ended by signal 2 (Interrupt) from outside", "half A"),
        ("that fit run again", "interrupted", [], {}, 0, "", "Tupex4 runs: 2;"),
        ("a fit whose run crashes on its start", "crashed", [], {"STAND_IN_ENDS": "crashes"}, 1,
         "the starting file fails on 1CRN; Tupex4 on 1CRN ended by signal 11 (Segmentation fault)", "half A"),
        ("that fit run again, the crash taken from the cache", "crashed", [], {}, 1,
         "the starting file fails on 1CRN; Tupex4 on 1CRN ended by signal 11 (Segmentation fault)", "half A"),
        ("a fit whose candidate crashes", "candidate", candidate,
         {"STAND_IN_ENDS": "crashes", "STAND_IN_CRASHES_ON": "qq_Boost = 30", "STAND_IN_SIGNAL": "ABRT"}, 0, "",
         "round 1: qq_Boost 20 -> 30 fails on 1CRN; Tupex4 on 1CRN ended by signal 6 (Aborted)\n"),
        ("that fit run again, the crash taken from the cache", "candidate", candidate, {}, 0, "",
         "Tupex4 on 1CRN ended by signal 6 (Aborted)\n\naccepted steps: 0; Tupex4 runs: 0;"),
        # --stop-after 0: the start is scored alone, no value tried.
        ("a fit stopped after 0 minutes", "stop_after", [*candidate, "--stop-after", "0"], {}, 0, "",
         "accepted steps: 0; Tupex4 runs: 2;"),
    ]
    stored_by_earlier = {  # the failure an earlier version stored for 1CRN, by the row that finds it
        "a fit on a failure stored by an earlier version": {},
        "a fit on a crash at a limit stored by an earlier version":
            {"status": -signal.SIGXCPU, "error": "ended by signal 24 (CPU time limit exceeded)"},
    }
    for what, cache, arguments, additions, status, said, printed in fit_rows:
        if what.startswith("a fit beside"):
            left = next((stopped / cache).glob("*/Tupex4.ini")).parent / "1CRN_killed00"
            left.mkdir()
            (left / "1CRN.pdb").write_text("ATOM  ")
        if what in stored_by_earlier:
            stored = next((stopped / cache).glob("*/1CRN_*.json"))
            stored.write_text(json.dumps({"name": "1CRN", "failed": True, "counts": None, "per_type": None,
                                          "cpu_s": 0.0, "wall_s": 0.0, **stored_by_earlier[what]}))
        code, output, errors, _ = run(["bash", "-c", '"$@"; status=$?; echo went on; exit $status', "bash",
                                       *stopped_fit, "--cache", cache, "--out", "fitted.ini", *arguments],
                                      cwd=stopped, env=dict(environment, **additions), preexec_fn=signals_at_default)
        expect(what, (code, said in errors, "fails on" in errors, printed in output, output.endswith("went on\n")),
               (status, True, "fails on" in said, True, True))

    # Two fits at once on one cache: each writes the cache's files whole under names of its
    # own, so that neither meets the other's file half written (a parameter file emptied under
    # the other's run, which Tupex4 refuses) or taken away (the same result stored by both).
    # The window is widened here: the first fit's first run waits until the second fit opens
    # a file in the cache for writing, which then waits half a second before it is written.
    widened = scratch / "widened"
    widened.mkdir()
    (widened / "sitecustomize.py").write_text(
        "import io, os, time\nunder, noted = os.environ['SLOW_WRITES_UNDER'], os.environ['SLOW_WRITES_NOTED_IN']\n"
        "open_ = io.open\n"
        "def slow_open(file, mode='r', *args, **kwargs):\n"
        "    stream = open_(file, mode, *args, **kwargs)\n"
        "    if set(mode) & set('wax+') and os.path.realpath(f'/proc/self/fd/{stream.fileno()}').startswith(under):\n"
        "        open_(noted, 'a').close()\n"
        "        time.sleep(0.5)\n"
        "    return stream\n"
        "io.open = slow_open\n")
    shared_cache, waiting, writing = stopped / "shared_cache", stopped / "first_waits", stopped / "second_writes"
    shared_cache.mkdir()
    first = subprocess.Popen(stopped_fit + ["--cache", str(shared_cache), "--out", "first.ini"], cwd=stopped,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             env=dict(environment, STAND_IN_ENDS="waits", STAND_IN_PIDS=str(waiting),
                                      STAND_IN_WAIT_FOR=str(writing)))
    for _ in range(400):
        if waiting.exists() or first.poll() is not None:
            break
        threading.Event().wait(0.05)
    second = subprocess.Popen(stopped_fit + ["--cache", str(shared_cache), "--out", "second.ini"], cwd=stopped,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=dict(environment, PYTHONPATH=str(widened), PYTHONDONTWRITEBYTECODE="1",
                                       SLOW_WRITES_UNDER=str(shared_cache.resolve()),
                                       SLOW_WRITES_NOTED_IN=str(writing)))
    ended = [(fit_run.communicate(timeout=60)[1].decode(), fit_run.returncode)[::-1] for fit_run in (first, second)]
    stored = [p.read_text() for p in shared_cache.glob("*/*.json")]  # as a fit wrote them, whole or not
    expect("two fits at once on one cache",
           (ended, [(stopped / name).is_file() and (stopped / name).read_text() == start
                     for name in ("first.ini", "second.ini")],
            [text.count('"failed": false') for text in stored]), ([(0, "")] * 2, [True] * 2, [1, 1]))


def stops():
    """A stopping signal sent to a script alone while its program works; the benchmark of the
    scripts' costs stopped while it runs them."""
    make_stand_ins()
    # benchmarks/program_start.py --older, comparing this checkout's scripts with themselves,
    # stopped while a benchmark it runs has its program at work, by Ctrl-C or by SIGTERM to it
    # alone: the benchmark's files in its temporary folder go with it.
    program_start = ("program_start.py --older", [sys.executable, str(ROOT / "benchmarks" / "program_start.py"),
                                                  "--starts", "1", "--older", str(ROOT), "--rounds", "1", "-j", "1",
                                                  "--dir", str(structures), *tupex], kept_folder, "*")
    stop_alone([(row, number, "works", False, False) for row in stopping_rows for number in ENDING_SIGNALS]
               + [(program_start, signal.SIGINT, "works", False, True),
                  (program_start, signal.SIGTERM, "works", False, False)])


def stops_without_pidfd():
    """A stopping signal sent to a script alone while its program works, pidfd_open refused."""
    make_stand_ins()
    stop_alone([(row, number, "works", True, False) for row in stopping_rows for number in ENDING_SIGNALS])


def kills():
    """A program that ignores SIGTERM; SIGKILL to a script or its group; SIGTERM while a worker
    thread waits for a FIFO's reader."""
    make_stand_ins()
    # A folder in $TMPDIR that a run which ended on its own kept (and named), the user's own
    # folders named like the scripts' folders there, and another user's scratch folder, which
    # the runs below leave as they are.
    def named_kept(output):
        return Path(output.rpartition("models and logs: ")[2].strip()).name

    kept = [named_kept(run(bench, cwd=stopped)[1])]
    users = {"bench_tupex4-previous": {"notes.txt": b"the user's\n"},
             "bench_scaling-20261217": {"notes.txt": b"the user's\n"}}
    if ROOT_USER:
        users["bench_chain_breaks-of_other"] = {"notes.txt": b"the user's\n", MARK: b""}
    for name, files in users.items():
        (kept_folder / name).mkdir()
        for file, text in files.items():
            (kept_folder / name / file).write_bytes(text)
        if name.endswith("of_other"):
            for path in (kept_folder / name, *(kept_folder / name).iterdir()):
                os.chown(path, 65534, 65534)
    # SIGKILL (the out-of-memory killer, `kill -9 %1`, a driver's timeout) ends the script
    # before it can end its programs: the system ends each with it (the parent-death signal),
    # a program that prints nothing too, which no pipe to the script ends; its folders stay
    # until the next run of the script that makes one there.
    stop_alone([
        (stopping_rows[3], signal.SIGTERM, "ignores", False, False),
        *((row, signal.SIGKILL, "silent", False, to_group) for row in (*stopping_rows, without_build_row())
          for to_group in (False, True)),
    ])
    # Killed too as it marks its folder in $TMPDIR, between making it and marking it.
    code, _, _, _ = run(bench, cwd=stopped, env=dict(environment, KILLED_IN=kept_folder.name, **killing_at_the_mark()))
    # The next run of each removes the folders that the killed runs of that script left in
    # $TMPDIR, each named after its script, and keeps its own when it ends on its own.
    for script, command, _, _ in stopping_rows:
        if script != "fit_parameters.py":  # whose runs' folders are in its cache
            _, output, _, _ = run(command, cwd=stopped)
            kept += [named_kept(output)] if script in ("bench_tupex4.py", "bench_qova.py") else []
    expect("the folders in $TMPDIR of killed runs, after a run of each script",
           (code, sorted(p.name for p in kept_folder.iterdir()),
            {name: {p.name: p.read_bytes() for p in (kept_folder / name).iterdir()} for name in users}),
           (-signal.SIGKILL, sorted([*kept, *users]), users))
    # A model's log put in place through a link to a FIFO that no one reads: a worker thread
    # waits for a reader until SIGTERM ends the wait; the script then ends by it, puts nothing
    # more in place and leaves no work folder.
    fifo_keep = stopped / "fifo_keep"
    fifo_keep.mkdir()
    os.mkfifo(stopped / "unread")
    (fifo_keep / "1CRN.log").symlink_to(stopped / "unread")
    script_run = subprocess.Popen(bench + ["--keep", str(fifo_keep)], cwd=stopped, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, env=environment, start_new_session=True,
                                  preexec_fn=signals_at_default)
    # The signal comes once 1CRN's run has ended, its log written in a work folder: the thread
    # that ran it then puts it in place, where it waits for the FIFO's reader.
    def runs_on_1crn():
        running = []
        for entry in Path("/proc").iterdir():
            try:
                parent = int((entry / "stat").read_text().rpartition(")")[2].split()[1])
                running += [entry.name] if parent == script_run.pid and b"1CRN" in (entry / "cmdline").read_bytes() else []
            except (OSError, ValueError):
                continue
        return running

    settled(lambda: any(fifo_keep.glob(".*/1CRN.log")) and not runs_on_1crn(),
            lambda waiting: waiting or script_run.poll() is not None)
    script_run.send_signal(signal.SIGTERM)
    try:
        _, errors = script_run.communicate(timeout=10)
        code = script_run.returncode
    except subprocess.TimeoutExpired:
        script_run.kill()
        _, errors = script_run.communicate()
        code = "timed out"
    expect("bench_tupex4.py --keep with a log linked to a FIFO no one reads, sent SIGTERM while it waits",
           (code, traceback_in(errors), sorted(p.name for p in fifo_keep.iterdir()),
            (fifo_keep / "1CRN.log").is_symlink()), (-signal.SIGTERM, "", ["1CRN.log"], True))


def pauses():
    """Ctrl-Z and a background job's use of its terminal pause a script with its programs, also
    one it is starting."""
    make_stand_ins()
    # --- Ctrl-Z (SIGTSTP to the job's process group; SIGTTIN and SIGTTOU alike) while a
    # program works: the script stops the program's group, which started with those signals
    # unblocked, and then itself; fg or bg (SIGCONT) continues them, and the run ends as one
    # never paused (digits and temporary folders' names aside); `kill %1` (SIGTERM, then
    # SIGCONT) ends them as it ends a running script, and `kill -9 %1` (SIGKILL) too. The
    # script runs in a process group of its own in this test's session, as a shell's job: a
    # group whose parent is in another session is orphaned, where the system ignores those
    # signals. The program waits until the test lets it go on, so that it is still at work
    # when the pause comes, however loaded the machine; where the pause ends in SIGKILL, it is
    # the silent program, without processes of its own, which the parent-death signal does
    # not reach (a paused wrapper's own program would stay stopped). A pause of PAUSE_S
    # seconds is left out of the wall times the scripts print, in the rows and in --json, and
    # of the fit's time (printed in tenths of a minute), whose runs take a second or so. ---

    def job_control_blocked(pid):
        """The job-control signals the process blocks in each of 10 looks 20 ms apart: a shell
        blocks every signal for a moment while it starts a command."""
        masks = []
        for _ in range(10):
            masks.append(int(next(line.split()[1] for line in (Path("/proc") / str(pid) / "status").read_text()
                                  .splitlines() if line.startswith("SigBlk:")), 16))
            threading.Event().wait(0.02)
        return [name for name in ("SIGTSTP", "SIGTTIN", "SIGTTOU")
                if all(mask >> (signal.Signals[name] - 1) & 1 for mask in masks)]

    def printed(text):
        text = text.replace(str(kept_folder), "TMPDIR")
        return re.sub(r"TMPDIR/\S+", "TMPDIR/...", re.sub(r"[0-9.]+", "#", " ".join(text.split())))

    def wall_times(script, output):
        """The wall times in seconds the script printed, in its rows and its --json file, or
        as the fit's time."""
        if script == "fit_parameters.py":
            return [60 * float(minutes) for minutes in re.findall(r"time ([0-9.]+) min", output)]
        column = {"bench_tupex4.py": 5, "bench_qova.py": 6}[script]
        rows = [line.split()[column] for line in output.splitlines() if line.startswith(("1CRN", "2CRN", "grow_"))]
        return [float(wall) for wall in rows] + [entry["wall_s"] for entry in
                                                 json.loads((stopped / "paused.json").read_text())]

    PAUSE_S = 12
    go_on = stopped / "go_on"
    job_rows = [
        # the script, the call, a cache to empty before each run
        *((script, command, None) for script, command, _, _ in stopping_rows if script != "fit_parameters.py"),
        ("fit_parameters.py", stopped_fit + ["--cache", "paused", "--out", "paused.ini"], stopped / "paused"),
    ]
    without_build = (*without_build_row()[:2], None)
    timed_rows = [*((script, command + ["--json", "paused.json"], None) for script, command, _ in job_rows
                    if script in ("bench_tupex4.py", "bench_qova.py")), job_rows[-1]]
    job_cases = [
        # the row, the signal, what follows the pause
        *((row, signal.SIGTSTP, "fg") for row in job_rows),
        (job_rows[0], signal.SIGTTIN, "fg"),
        (job_rows[0], signal.SIGTTOU, "fg"),
        (job_rows[0], signal.SIGTSTP, "kill %1"),
        (job_rows[0], signal.SIGTSTP, "kill -9 %1"),
        (job_rows[-1], signal.SIGTSTP, "kill -9 %1"),
        (without_build, signal.SIGTSTP, "fg"),
        (without_build, signal.SIGTSTP, "kill -9 %1"),
        *((row, signal.SIGTSTP, f"fg after {PAUSE_S} s") for row in timed_rows),
        (timed_rows[0], signal.SIGTTOU, f"fg after {PAUSE_S} s"),
    ]
    never_paused = {}
    for (script, command, cache), number, then in job_cases:
        def job(**additions):
            if cache:
                shutil.rmtree(cache, ignore_errors=True)
            return subprocess.Popen(command, cwd=stopped, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                    env=dict(environment, **additions),
                                    preexec_fn=lambda: (os.setpgid(0, 0), signals_at_default()))
        if tuple(command) not in never_paused:
            output, errors = (ran := job()).communicate(timeout=60)
            never_paused[tuple(command)] = (ran.returncode, errors, printed(output))
        started.unlink(missing_ok=True)
        go_on.unlink(missing_ok=True)
        paused = job(STAND_IN_ENDS="silent" if then == "kill -9 %1" else "waits", STAND_IN_PIDS=str(started),
                     STAND_IN_WAIT_FOR=str(go_on))
        program = set(noted_pids(started, paused))
        groups = groups_of(program)
        blocked = job_control_blocked(*program) if len(program) == 1 else "no program"
        os.killpg(paused.pid, number)
        states = settled(lambda: paused_states(paused.pid, groups), lambda states: set(states) == {"T"})
        if then.startswith("fg"):
            if then != "fg":
                threading.Event().wait(PAUSE_S)
            go_on.touch()
            os.killpg(paused.pid, signal.SIGCONT)
        elif then == "kill %1":
            os.killpg(paused.pid, signal.SIGTERM)
            os.killpg(paused.pid, signal.SIGCONT)
        else:
            os.killpg(paused.pid, signal.SIGKILL)
        killed = time.monotonic() if then == "kill -9 %1" else None
        try:
            output, errors = paused.communicate(timeout=30)
            ended = (paused.returncode, errors, printed(output))
        except subprocess.TimeoutExpired:
            output, ended = "", "timed out"
        living = left_living(groups, killed)
        paused.kill()
        paused.wait()
        ending = {"kill %1": signal.SIGTERM, "kill -9 %1": signal.SIGKILL}.get(then)
        expect(f"{script} paused by {number.name} to its process group, then {then}",
               (blocked, len(states) > 1 and set(states), living,
                ended if ending is None or ended == "timed out" else (ended[0], traceback_in(ended[1]))),
               ([], {"T"}, [], never_paused[tuple(command)] if ending is None else (-ending, "")))
        if then != "fg" and ending is None:
            walls = wall_times(script, output)
            expect(f"{script} paused by {number.name} for {PAUSE_S} s: any wall times it printed, and those as long "
                   "as the pause", (bool(walls), [wall for wall in walls if wall >= PAUSE_S]), (True, []))

    # A background job that prints on a terminal set to `stty tostop` stops at its first line
    # (SIGTTOU), as any program does: a shell of its own, leading a session on a terminal of
    # the test, runs bench_tupex4.py as its background job and says how the job ended.
    (stopped / "background.py").write_text(
        "import os, signal, sys\n"
        "os.setsid()\n"
        "terminal = os.open(sys.argv[1], os.O_RDWR)  # the session's controlling terminal\n"
        "job = os.fork()\n"
        "if job == 0:\n"
        "    os.setpgid(0, 0)\n"
        "    os.dup2(terminal, 1)\n"
        "    os.execv(sys.argv[2], sys.argv[2:])\n"
        "os.setpgid(job, job)\n"
        "_, status = os.waitpid(job, os.WUNTRACED)\n"
        "print(f'stopped by {os.WSTOPSIG(status)}' if os.WIFSTOPPED(status) else f'ended with {status}')\n"
        "os.killpg(job, signal.SIGKILL)\n"
        "os.waitpid(job, 0)\n")
    leader, follower = pty.openpty()
    attributes = termios.tcgetattr(follower)
    attributes[3] |= termios.TOSTOP
    termios.tcsetattr(follower, termios.TCSANOW, attributes)
    code, output, errors, _ = run([sys.executable, "-B", "background.py", os.ttyname(follower), *bench], cwd=stopped,
                                  preexec_fn=signals_at_default)
    os.close(follower)
    os.close(leader)
    expect("bench_tupex4.py as a background job printing on a terminal under stty tostop",
           (code, output, errors), (0, f"stopped by {int(signal.SIGTTOU)}\n", ""))

    # A Python program of the user's that calls run_script, returning in each way it may (a
    # status, an exception of its main function, SystemExit), finds the signal mask, the
    # handlers it had set (its own for SIGINT and SIGTERM, the defaults of the others, the
    # stopping signals SIGHUP and SIGQUIT among them), the wakeup descriptor and its standard
    # output and error as they were, and a second call works as the first, also after a call
    # that SIGINT stopped, whose SystemExit the program took. A program it then starts has
    # Ctrl-Z unblocked, and Ctrl-Z to its job stops the Python program as by default.
    (stopped / "after_run.py").write_text(
        f"import os, signal, subprocess, sys, time; sys.path.insert(0, {str(SCRIPTS_LIB)!r}); import script_run\n"
        "def signals():\n"
        "    wakeup = signal.set_wakeup_fd(-1)\n"
        "    signal.set_wakeup_fd(wakeup)\n"
        "    return (signal.pthread_sigmask(signal.SIG_BLOCK, []), wakeup, [signal.getsignal(number) for number in\n"
        "            (signal.SIGCHLD, signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGTSTP,\n"
        "             signal.SIGTTIN, signal.SIGTTOU)])\n"
        "def main(ending):\n"
        "    script_run.run_program(['true'])\n"
        "    if ending == 'an exception':\n"
        "        raise ValueError(ending)\n"
        "    if ending == 'SIGINT':\n"
        "        os.kill(os.getpid(), signal.SIGINT)\n"
        "        time.sleep(5)\n"
        "    return 3 if ending == 'a status' else sys.exit(4)\n"
        "signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGUSR1])\n"
        "signal.signal(signal.SIGINT, lambda *_: None)\n"
        "signal.signal(signal.SIGTERM, lambda *_: None)\n"
        "signal.set_wakeup_fd(os.pipe2(os.O_NONBLOCK)[1])\n"
        "found = signals(), sys.stdout, sys.stderr\n"
        "for ending in ('a status', 'an exception', 'SystemExit', 'SIGINT', 'a status'):\n"
        "    try:\n"
        "        ended = script_run.run_script(lambda: main(ending))\n"
        "    except (ValueError, SystemExit) as raised:\n"
        "        ended = repr(raised)\n"
        "    print(ending, ended, (signals(), sys.stdout, sys.stderr) == found, flush=True)\n"
        "subprocess.run(['sh', '-c', 'echo $$ > after_run_pid; exec sleep 30'])\n")
    (stopped / "after_run_pid").unlink(missing_ok=True)
    after_run = subprocess.Popen([sys.executable, "-B", "after_run.py"], cwd=stopped, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True,
                                 preexec_fn=lambda: (os.setpgid(0, 0), signals_at_default()))
    program = noted_pids(stopped / "after_run_pid", after_run)
    blocked = job_control_blocked(*program) if len(program) == 1 else "no program"
    os.killpg(after_run.pid, signal.SIGTSTP)
    stopped_so = set(settled(lambda: paused_states(after_run.pid, [after_run.pid]),
                             lambda states: set(states) == {"T"}))
    os.killpg(after_run.pid, signal.SIGKILL)
    output, errors = after_run.communicate()
    expect("a Python program that calls run_script, returning in each way, and then starts a program, given Ctrl-Z",
           (output, errors, blocked, stopped_so),
           ("a status 3 True\nan exception ValueError('an exception') True\nSystemExit SystemExit(4) True\n"
            "SIGINT SystemExit(130) True\na status 3 True\n", "", [], {"T"}))

    # SIGTTIN or SIGTTOU taken in the main thread while it starts a program (here as soon as
    # the program started, before the script notes it): the program pauses with the script,
    # and `kill %1` ends them. (The program may be paused before the launcher set it up, with
    # the parent-death signal among the rest: `kill %1` continues it, where `kill -9 %1` would
    # leave it stopped.)
    (stopped / "starting.py").write_text(
        f"import os, signal, sys; sys.path.insert(0, {str(SCRIPTS_LIB)!r}); import script_run\n"
        "class Started(script_run._Program):\n"
        "    def __init__(self, *arguments):\n"
        "        super().__init__(*arguments)\n"
        "        os.kill(os.getpid(), signal.Signals[sys.argv[1]])\n"
        "script_run._Program = Started\n"
        "sys.exit(script_run.run_script(lambda: script_run.run_program(['sleep', '30']), exits=True))\n")

    def children(pid):
        """The processes whose parent is pid."""
        found = []
        for entry in Path("/proc").iterdir():
            try:
                if entry.name.isdigit() and int((entry / "stat").read_text().rpartition(")")[2].split()[1]) == pid:
                    found.append(int(entry.name))
            except (OSError, ValueError):
                continue
        return found

    for number in TERMINAL_SIGNALS:
        starting = subprocess.Popen([sys.executable, "-B", "starting.py", number.name], cwd=stopped,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                    preexec_fn=lambda: (os.setpgid(0, 0), signals_at_default()))
        states, program = settled(lambda: (paused_states(starting.pid, children(starting.pid)), children(starting.pid)),
                                  lambda seen: len(seen[1]) == 1 and set(seen[0]) == {"T"})
        os.killpg(starting.pid, signal.SIGTERM)
        os.killpg(starting.pid, signal.SIGCONT)
        living = left_living(program)
        try:
            _, errors = starting.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            starting.kill()
            _, errors = starting.communicate()
        expect(f"{number.name} while the script starts a program, then kill %1",
               (set(states), len(program), living, starting.returncode, errors), ({"T"}, 1, [], -signal.SIGTERM, ""))


def threads():
    """run_program in worker threads and in a Python program of the user's; a stopping signal
    before main; run_script within run_script; a process SIGKILL does not end."""
    # run_program raises Stopped when and only when the script received a stopping signal,
    # here while a worker thread runs the program, which sends the script SIGTERM and ends at
    # once, while the main thread, which blocks SIGTERM, waits on that worker: the signal is
    # taken by another thread, which notes it in the interpreter's wakeup pipe, or no thread
    # takes it and it stays pending, and either way the main thread's handler cannot have run
    # when the worker sees the program's end. A program that a signal ended while the script
    # received none gives its status, and no program starts once a stop began. The program
    # finds the script's pid in $SCRIPT_PID (its parent is the launcher).
    (stopped / "contract.py").write_text(
        f"import os, signal, sys; sys.path.insert(0, {str(SCRIPTS_LIB)!r}); import script_run\n"
        "from concurrent.futures import ThreadPoolExecutor\n"
        "os.environ['SCRIPT_PID'] = str(os.getpid())\n"
        "def outcome(command):\n"
        "    try:\n"
        "        said = f'returned {script_run.run_program(command).status}'\n"
        "    except script_run.Stopped as stopped:\n"
        "        said = f'Stopped by {stopped}'\n"
        "    os.write(2, said.encode() + b'\\n')\n"
        "def main():\n"
        "    signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGTERM])\n"
        "    taken = sys.argv[1] == 'taken'\n"
        "    with ThreadPoolExecutor(1, initializer=lambda: taken and signal.pthread_sigmask(signal.SIG_UNBLOCK,\n"
        "                                                                                  [signal.SIGTERM])) as pool:\n"
        "        for command in sys.argv[2:]:\n"
        "            pool.submit(outcome, ['sh', '-c', command]).result()\n"
        "sys.exit(script_run.run_script(main, exits=True))\n")
    for variant in ("taken", "pending"):
        code, output, errors, _ = run([sys.executable, "-B", "contract.py", variant, "kill -INT $$",
                                       "kill -TERM $SCRIPT_PID", "true"], cwd=stopped, preexec_fn=signals_at_default)
        expect(f"run_program in a worker thread, SIGTERM {variant} before the main thread's handler ran",
               (code, output, errors), (-signal.SIGTERM, "", "returned -2\nStopped by SIGTERM\nStopped by SIGTERM\n"))
        # The same signal while the program goes on: the main thread, waiting on the worker,
        # is not woken, and the worker begins the stop. (Where every thread blocks SIGTERM,
        # the program started with it blocked too.)
        if variant == "pending":
            continue
        began = time.monotonic()
        code, output, errors, _ = run([sys.executable, "-B", "contract.py", variant, "kill -TERM $SCRIPT_PID; exec sleep 30"],
                                      cwd=stopped, preexec_fn=signals_at_default)
        expect(f"run_program in a worker thread, SIGTERM {variant} while its program goes on",
               (code, output, errors, time.monotonic() - began < 10), (-signal.SIGTERM, "", "Stopped by SIGTERM\n", True))

    # A program starts alike through the launcher the build makes (build/release), from a
    # copy of the scripts with no build beside it through Python's set-up in the child, and
    # so too where the launcher cannot run (a dynamically linked one whose C library cannot be
    # loaded: the loader says so and ends with status 127), which the script tells from a
    # program's end and passes over without its words: with the parent-death signal
    # (SIGKILL), Ctrl-Z's signal unblocked, which run_script blocks, and the options given
    # (standard output, folder, environment, whose PATH it is looked for on); a program that
    # cannot start raises what Popen raises, a command too long for the system too, which
    # leaves the launcher on; a program ends with its own status, by a crash or a signal from
    # outside, and a SIGTERM to its group is its own to act on. A program's peak memory is its
    # own through the launcher (a small program's well below the script's), and flagged as
    # an upper bound through Python's set-up, where it counts the script's memory; where the
    # launcher was killed with its program before it could report, the program's usage is
    # not known, and the tables mark its peak so.
    (stopped / "start.py").write_text(
        "import os, resource, signal, subprocess, sys; sys.path.insert(0, sys.argv[1]); import script_run\n"
        "if len(sys.argv) > 2:\n"
        "    script_run._launcher = sys.argv[2]\n"
        "probe = ('import ctypes, os, signal; death = ctypes.c_int(); '\n"
        "         'ctypes.CDLL(None).prctl(2, ctypes.byref(death), 0, 0, 0); '  # PR_GET_PDEATHSIG\n"
        "         'print(death.value, signal.SIGTSTP in signal.pthread_sigmask(signal.SIG_BLOCK, []), '\n"
        "         'os.getcwd(), os.environ.get(\"ONLY\"), \"PATH\" in os.environ)')\n"
        "def said(command, **options):\n"
        "    for start in (subprocess.Popen, script_run.run_program):\n"
        "        try:\n"
        "            start(command, **options)\n"
        "        except OSError as error:\n"
        "            print(f'{type(error).__name__}: {error}')\n"
        "def main():\n"
        "    with open('probed', 'w') as sink:\n"
        "        print(script_run.run_program([sys.executable, '-c', probe], stdout=sink, cwd='/',\n"
        "                                     env={'ONLY': 'this'}).status)\n"
        "    print(open('probed').read(), end='')\n"
        "    said(['no-such-program'])\n"
        "    said(['/no/such/program'], stdout=subprocess.PIPE, stderr=subprocess.PIPE)\n"
        "    said([os.devnull])\n"
        "    said(['true'], env={'PATH': '/no/such/folder'})\n"
        "    said(['true', 'x' * 200000])  # longer than the system takes a word\n"
        "    print('launcher' if script_run._launcher else 'Python')\n"
        "    print(script_run.run_program(['sh', '-c', 'exit 3'], env={'PATH': '/usr/bin:/bin'}).status)\n"
        "    print(*(script_run.run_program(['sh', '-c', command]).status for command in\n"
        "            ('kill -SEGV $$', 'kill -TERM $$', 'trap \"exit 3\" TERM; kill -TERM 0; wait')))\n"
        "    ran = script_run.run_program(['true'])\n"
        "    killed = script_run.run_program(['sh', '-c', 'kill -KILL 0'])  # the launcher too, which reports nothing\n"
        "    print(ran.usage.ru_maxrss * 2 < resource.getrusage(resource.RUSAGE_SELF).ru_maxrss, ran.peak_upper_bound,\n"
        "          killed.status, killed.cpu_s is None,\n"
        "          script_run.peak_text(killed.peak_mb, killed.peak_upper_bound)[:2])\n"
        "signal.signal(signal.SIGTSTP, signal.SIG_DFL)\n"
        "sys.exit(script_run.run_script(main, exits=True))\n")
    started_alike = ("0\n9 False / this False\n"
                     + "FileNotFoundError: [Errno 2] No such file or directory: 'no-such-program'\n" * 2
                     + "FileNotFoundError: [Errno 2] No such file or directory: '/no/such/program'\n" * 2
                     + f"PermissionError: [Errno 13] Permission denied: '{os.devnull}'\n" * 2
                     + "FileNotFoundError: [Errno 2] No such file or directory: 'true'\n" * 2
                     + "OSError: [Errno 7] Argument list too long: 'true'\n" * 2)
    not_running = stopped / "program_launcher"
    not_running.write_text("#!/bin/sh\necho 'program_launcher: error while loading shared libraries: libc.so.6: cannot "
                           "open shared object file: No such file or directory' >&2\nexit 127\n")
    not_running.chmod(0o755)
    routes = (("the launcher", [str(SCRIPTS_LIB)], "launcher", "True False -9 True ?"),
              ("Python", [str(scripts_without_build() / "scripts_lib")], "Python", "False True -9 False <="),
              ("a launcher that cannot run", [str(SCRIPTS_LIB), str(not_running)], "Python", "False True -9 False <="))
    for route, arguments, started, peak in routes:
        if route == "the launcher" and not LAUNCHER.exists():
            skip("a start through the launcher", "as this checkout has no build/release/program_launcher")
            continue
        code, output, errors, _ = run([sys.executable, "-B", "start.py", *arguments], cwd=stopped,
                                      preexec_fn=signals_at_default)
        expect(f"a program started through {route}", (code, output, errors),
               (0, f"{started_alike}{started}\n3\n{-signal.SIGSEGV} {-signal.SIGTERM} 3\n{peak}\n", ""))

    # The benchmarks' peak memory: bench_tupex4.py's column and --json through the launcher,
    # and through Python's set-up, where the small stand-in's figure is the script's and said
    # to be at most that.
    make_stand_ins()
    for scripts, route, bound in ((SCRIPTS, "the launcher", False), (scripts_without_build(), "Python", True)):
        if route == "the launcher" and not LAUNCHER.exists():
            skip("bench_tupex4.py's peak memory through the launcher",
                 "as this checkout has no build/release/program_launcher")
            continue
        (stopped / "peaks.json").unlink(missing_ok=True)
        code, output, _, _ = run([sys.executable, str(scripts / "bench_tupex4.py"), *bench[2:], "--json", "peaks.json"],
                                 cwd=stopped)
        rows = [line.split()[-1] for line in output.splitlines() if line.startswith(("1CRN ", "2CRN "))]
        flags = [entry.get("peak_mb_upper_bound") for entry in json.loads((stopped / "peaks.json").read_text() or "[]")]
        expect(f"bench_tupex4.py's peak memory through {route}",
               (code, [row.startswith("<=") for row in rows], flags), (0, [bound] * 2, [bound] * 2))
    # A run on 1CRN killed with its launcher before the launcher could report: --json gives its
    # peak and processor time as null, not the launcher's own figures, and the largest peak is
    # 2CRN's.
    if not LAUNCHER.exists():
        skip("a run killed with its launcher", "as this checkout has no build/release/program_launcher")
    else:
        (stopped / "peaks.json").unlink(missing_ok=True)
        code, output, _, _ = run([*bench, "--json", "peaks.json"], cwd=stopped,
                                 env=dict(environment, STAND_IN_ENDS="killed"))
        entries = json.loads((stopped / "peaks.json").read_text() or "[]")
        expect("bench_tupex4.py's peak memory of a run killed with its launcher",
               (code, [(entry["name"], entry["peak_mb"] is None, entry["peak_mb_upper_bound"], entry["cpu_s"] is None)
                       for entry in entries], re.findall(r"largest peak memory: (\S+) MB", output)),
               (1, [("1CRN", True, False, True), ("2CRN", False, False, False)],
                [f"{entry['peak_mb']:.0f}" for entry in entries[1:]]))

    # A stopping signal that arrives once the script's main function has returned (Ctrl-C as
    # the script ends): in run_script's caller, a script's entry that then exits, or in an
    # atexit callback that runs before the script's end. The script ends by it, with no
    # traceback.
    (stopped / "late.py").write_text(
        f"import atexit, os, signal, sys; sys.path.insert(0, {str(SCRIPTS_LIB)!r}); import script_run\n"
        "number = signal.Signals[sys.argv[1]]\n"
        "def main():\n"
        "    if sys.argv[2] == 'in an atexit callback':\n"
        "        atexit.register(os.kill, os.getpid(), number)\n"
        "    return 0\n"
        "status = script_run.run_script(main, exits=True)\n"
        "if sys.argv[2] == 'in the caller':\n"
        "    os.kill(os.getpid(), number)\n"
        "sys.exit(status)\n")
    for number, when in itertools.product((signal.SIGINT, signal.SIGQUIT), ("in the caller", "in an atexit callback")):
        code, output, errors, _ = run([sys.executable, "-B", "late.py", number.name, when], cwd=stopped,
                                      preexec_fn=signals_at_default)
        expect(f"{number.name} once the script's main function returned, {when}", (code, output, errors),
               (-number, "", ""))

    # Signals where run_script's end begins, and where the thread that takes Ctrl-Z is about to
    # wait as the end wakes it (here held there until the wake is sent): Ctrl-C twice in a
    # moment, and as `timeout` passes a Ctrl-C on, with SIGCONT after it, which the system
    # answers by discarding every pending stop signal; SIGCONT alone, as fg sends it. The
    # script ends by the signal, or with its status, within the deadline.
    (stopped / "at_the_end.py").write_text(
        f"import os, signal, sys, threading; sys.path.insert(0, {str(SCRIPTS_LIB)!r}); import script_run\n"
        "sent = [signal.Signals[name] for name in sys.argv[2].split(',')]\n"
        "def send():\n"
        "    for number in sent:\n"
        "        os.kill(os.getpid(), number)\n"
        "if sys.argv[1] == 'as the end begins':\n"
        "    leave_signals = script_run._leave_signals\n"
        "    script_run._leave_signals = lambda *arguments: (send(), leave_signals(*arguments))\n"
        "else:\n"
        "    sigwaitinfo, pthread_kill = signal.sigwaitinfo, signal.pthread_kill\n"
        "    holding, woken = threading.Event(), threading.Event()\n"
        "    def held(numbers):\n"
        "        if threading.current_thread() is not threading.main_thread():\n"
        "            holding.set()\n"
        "            woken.wait()\n"
        "        return sigwaitinfo(numbers)\n"
        "    def waking(thread, number):\n"
        "        pthread_kill(thread, number)\n"
        "        if threading.current_thread() is threading.main_thread():\n"
        "            send()\n"
        "            woken.set()\n"
        "    signal.sigwaitinfo, signal.pthread_kill = held, waking\n"
        "def main():\n"
        "    script_run.run_program(['true'])\n"
        "    if sys.argv[1] != 'as the end begins':\n"
        "        holding.wait(10)\n"
        "    return 3\n"
        "sys.exit(script_run.run_script(main, exits=True))\n")
    for when, (sent, status) in itertools.product(("as the end begins", "as the thread is about to wait"),
                                                  (("SIGINT,SIGINT", -signal.SIGINT),
                                                   ("SIGINT,SIGINT,SIGCONT", -signal.SIGINT), ("SIGCONT", 3))):
        code, output, errors, _ = run([sys.executable, "-B", "at_the_end.py", when, sent], cwd=stopped,
                                      preexec_fn=signals_at_default)
        expect(f"{sent} {when}", (code, output, errors), (status, "", ""))

    # A stopping signal that arrives while run_script sets up, once its handlers are set and
    # before its main function starts (here as it starts the thread that takes Ctrl-Z): main
    # does nothing, and the script ends by that signal.
    (stopped / "early.py").write_text(
        f"import os, signal, sys; sys.path.insert(0, {str(SCRIPTS_LIB)!r}); import script_run\n"
        "take_job_control = script_run._take_job_control\n"
        "def interrupted(*arguments):\n"
        "    os.kill(os.getpid(), signal.SIGINT)\n"
        "    return take_job_control(*arguments)\n"
        "script_run._take_job_control = interrupted\n"
        "def main():\n"
        "    print('main ran')\n"
        "    return 0\n"
        "sys.exit(script_run.run_script(main, exits=True))\n")
    code, output, errors, _ = run([sys.executable, "-B", "early.py"], cwd=stopped, preexec_fn=signals_at_default)
    expect("SIGINT as run_script sets up, before main", (code, output, errors), (-signal.SIGINT, "", ""))

    # run_script called by a main function that run_script runs (a program of the user's that
    # runs a script's main): the inner main runs within the outer call's handling, which it
    # leaves as it was, and its status is returned; Ctrl-C then stops the outer main, and
    # Ctrl-C in the inner main stops the whole, each without a traceback.
    (stopped / "nested.py").write_text(
        f"import os, signal, sys, time; sys.path.insert(0, {str(SCRIPTS_LIB)!r}); import script_run\n"
        "def signals():\n"
        "    wakeup = signal.set_wakeup_fd(-1)\n"
        "    signal.set_wakeup_fd(wakeup)\n"
        "    return (signal.pthread_sigmask(signal.SIG_BLOCK, []), wakeup, sys.stdout, sys.stderr,\n"
        "            [signal.getsignal(number) for number in range(1, signal.NSIG) if number not in (9, 19, 32, 33)])\n"
        "def inner():\n"
        "    if sys.argv[1] == 'in the inner main':\n"
        "        os.kill(os.getpid(), signal.SIGINT)\n"
        "    return 3\n"
        "def main():\n"
        "    found = signals()\n"
        "    print(script_run.run_script(inner), signals() == found, flush=True)\n"
        "    os.kill(os.getpid(), signal.SIGINT)\n"
        "    time.sleep(5)\n"
        "    print('not stopped')\n"
        "sys.exit(script_run.run_script(main, exits=True))\n")
    for when, printed in (("after the inner main", "3 True\n"), ("in the inner main", "")):
        code, output, errors, _ = run([sys.executable, "-B", "nested.py", when], cwd=stopped,
                                      preexec_fn=signals_at_default)
        expect(f"run_script within run_script, SIGINT {when}", (code, output, errors), (-signal.SIGINT, printed, ""))

    # A Python program of the user's that runs a program through run_program, without
    # run_script, in its main thread or in a thread of its own, ended by Ctrl-C (SIGINT to its
    # process group, which the program, in a session of its own, is not in): the program ends
    # with it.
    (stopped / "plain.py").write_text(
        f"import sys, threading; sys.path.insert(0, {str(SCRIPTS_LIB)!r}); import script_run\n"
        "command = ['sh', '-c', 'echo $$ > plain_pid; exec sleep 30']\n"
        "if sys.argv[1] == 'main thread':\n"
        "    script_run.run_program(command)\n"
        "else:\n"
        "    thread = threading.Thread(target=script_run.run_program, args=(command,), daemon=True)\n"
        "    thread.start()\n"
        "    thread.join()\n")
    for where in ("main thread", "thread of its own"):
        (stopped / "plain_pid").unlink(missing_ok=True)
        plain = subprocess.Popen([sys.executable, "-B", "plain.py", where], cwd=stopped, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True, start_new_session=True,
                                 preexec_fn=signals_at_default)
        program = set(noted_pids(stopped / "plain_pid", plain))
        groups = groups_of(program)
        os.killpg(plain.pid, signal.SIGINT)
        try:
            _, errors = plain.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            plain.kill()
            _, errors = plain.communicate()
        living = left_living(groups)
        expect(f"run_program in a Python program's {where}, Ctrl-C",
               (plain.returncode, errors.rstrip().endswith("KeyboardInterrupt"), len(program), living),
               (-signal.SIGINT, True, 1, []))

    # A process that SIGKILL does not end (one in uninterruptible sleep, on a hung network
    # mount) does not keep the script from ending: here SIGKILL is withheld from a program that
    # ignores SIGTERM, run in a worker thread with its output captured, and the grace time and
    # the wait after SIGKILL are short. The script ends by its signal all the same and names
    # the process it left, which the system then ends with the script (the parent-death
    # signal, which nothing withholds here).
    (stopped / "left_running.py").write_text(
        f"import os, signal, sys; sys.path.insert(0, {str(SCRIPTS_LIB)!r}); import script_run\n"
        "from concurrent.futures import ThreadPoolExecutor\n"
        "script_run._GRACE_S, script_run._KILL_WAIT_S = 0.5, 1.0\n"
        "killpg = os.killpg\n"
        "def withheld(group, number):\n"
        "    if number != signal.SIGKILL:\n"
        "        killpg(group, number)\n"
        "os.killpg = withheld\n"
        "def main():\n"
        "    with ThreadPoolExecutor() as pool:\n"
        "        pool.submit(script_run.run_program, ['sh', '-c', 'trap \"\" TERM; echo $$ > left.pid; exec sleep 30'],\n"
        "                    capture=True).result()\n"
        "sys.exit(script_run.run_script(main, exits=True))\n")
    left = subprocess.Popen([sys.executable, "-B", "left_running.py"], cwd=stopped, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, env=environment, text=True, start_new_session=True,
                            preexec_fn=signals_at_default)
    for _ in range(400):
        noted = stopped / "left.pid"  # made by the shell before it writes the pid
        if noted.exists() and noted.read_text().endswith("\n") or left.poll() is not None:
            break
        threading.Event().wait(0.05)
    left.send_signal(signal.SIGTERM)
    sent = time.monotonic()
    try:
        _, errors = left.communicate(timeout=20)
    except subprocess.TimeoutExpired:
        left.kill()
        _, errors = left.communicate()
    took = time.monotonic() - sent
    pid = int((stopped / "left.pid").read_text()) if (stopped / "left.pid").exists() else None
    still_there = pid is not None and settled(lambda: running(pid), lambda living: not living)
    if still_there:
        os.kill(pid, signal.SIGKILL)
    expect("a script whose program SIGKILL does not end, sent SIGTERM",
           (left.returncode, errors, still_there, took < 5),
           (-signal.SIGTERM, f"left_running.py: process {pid} (sleep) did not end after SIGKILL and was left running\n",
            False, True))


PARTS = {part.__name__: part for part in (special_outputs, regular_files, everyday_calls, shell_loops, reruns, fits,
                                          stops, stops_without_pidfd, kills, pauses, threads)}
if PART not in PARTS:
    shutil.rmtree(scratch)
    sys.exit(f"{__doc__.rpartition(chr(10))[2]}\nPART: one of {', '.join(PARTS)}")
try:
    kept_folder.mkdir()
    work.mkdir()
    stopped.mkdir()
    shutil.copyfile(DEV / "1CRN.pdb", work / "1CRN.pdb")
    code, _, _, _ = run(far_copies + ["reference.pdb", "1CRN.pdb", "--copies", "2"])
    reference = (work / "reference.pdb").read_text()
    expect("far_copies.py into a new file", (code, len(reference.splitlines())), (0, 658))
    # The smallest earlier output, which the script replaces: the line it marks its files by, and END.
    earlier_output = reference.splitlines()[0] + "\nEND\n"
    PARTS[PART]()
finally:
    shutil.rmtree(scratch)

for line in failures:
    print(line)
sys.exit(1 if failures else 0)
