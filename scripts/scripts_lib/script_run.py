"""How a script runs: its main function, the programs it starts and the signals that stop
it. A stopping signal (Ctrl-C, SIGTERM, SIGHUP, SIGQUIT) ends the programs the script runs
and the processes they started, starts no other, removes the script's temporary folders
and ends the script by that signal, as a program without handlers would end; a standard
output whose reader went away loses only the printed lines. Each program runs in a process
group (and session) of its own, which is signalled whole; nothing here needs pidfds, which
older kernels and some containers' seccomp lists refuse. Ctrl-Z (SIGTSTP, and SIGTTIN and
SIGTTOU) pauses the programs with the script, and a script killed by SIGKILL takes the
programs it started with it (Linux's parent-death signal). Programs start through the
launcher the build makes (build/release/program_launcher), which sets them up as they start
and reports their own resource use; without it, Python does so in the child before the
program starts, which makes each start several times slower, and a program's peak memory
then counts the script's own."""
import _thread
import atexit
import contextlib
import errno
import fcntl
import os
import resource
import selectors
import shutil
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path
from typing import NamedTuple

try:  # Python has no call of its own for prctl; a build without ctypes starts programs without it
    import ctypes
    _prctl = ctypes.CDLL(None, use_errno=True).prctl
    _prctl.argtypes = [ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
except (ImportError, OSError, AttributeError):
    _prctl = None
_PR_SET_PDEATHSIG = 1  # from <linux/prctl.h>
# The launcher that starts a program with the parent-death signal set and Ctrl-Z's signal
# unblocked, without running Python between fork and exec, as a child of its own small image,
# and reports the program's resource use (tools/program_launcher).
_launcher = Path(__file__).resolve().parents[2] / "build" / "release" / "program_launcher"
_launcher = str(_launcher) if os.access(_launcher, os.X_OK) else None
_launcher_checked = None  # the launcher that was seen to run in this process
# Popen's options whose child the launcher would change (the program it runs, a shell, Python
# run in the child, the descriptors passed): a start given one of them goes without it.
_OPTIONS_OF_THE_CHILD = ("executable", "shell", "preexec_fn", "pass_fds")


class _PrintedLines:
    """Standard output that outlives its reader: once a line cannot be written (a reader that
    went away, a full disk, a descriptor closed from the start, which Python gives as None),
    what the script prints after it is dropped and the run goes on, so that it still writes
    its outputs; `run_script` then ends it with status 2, saying so. Standard error is one
    too, whose loss nothing reports: closed, open only for reading (left so by a launcher
    script started with `2>&-`), or on the pipe of a standard output whose reader went away."""

    def __init__(self, stream):
        self.stream, self.lost = stream, None

    def write(self, text):
        if self.lost is None and self.stream is None and text:
            self.lost = OSError(errno.EBADF, os.strerror(errno.EBADF))
        if self.lost is None:
            try:
                return self.stream.write(text)
            except OSError as e:
                self.lost = e
        return len(text)

    def flush(self):
        if self.lost is None and self.stream is not None:
            try:
                self.stream.flush()
            except OSError as e:
                self.lost = e

    def __getattr__(self, name):
        return getattr(self.stream, name)


# The signals a user or the system sends to stop a run, which end a process by default.
STOPPING_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT)
# The signals that pause a job: Ctrl-Z, and a background job's use of its terminal.
TERMINAL_SIGNALS = (signal.SIGTTIN, signal.SIGTTOU)
# How long a program the script stops may take to end on SIGTERM before SIGKILL ends it.
_GRACE_S = 10.0
# How long the script waits for the processes SIGKILL was sent to before it ends without them
# (one in uninterruptible sleep, on a hung network mount, ends only when that returns).
_KILL_WAIT_S = 5.0
_lock = threading.RLock()  # re-entered by the signal handler when it interrupts the main thread here
_programs = {}  # the programs started and not reaped, whichever thread started them, by pid
_received = []  # the stopping signals the script received, as far as it looked
_wakeup = None  # the pipe the interpreter writes each signal's number into as it arrives
_stopped_by = None  # the stopping signal the stop was begun for, once one was
_stop_done = threading.Event()  # the stop ended the programs it found, or gave up on them
_starting = threading.local()  # whether this thread is starting a program (now), and a pause it put off meanwhile
_temporary_folders = []  # removed when a signal stops the script
_job_control_held = frozenset()  # Ctrl-Z's signal, which every thread of the script blocks and one thread takes
# The signal that wakes the thread that takes Ctrl-Z when run_script ends, sent to that thread
# alone: the last real-time signal, which nothing of the script's uses.
_WAKE = signal.SIGRTMAX
_end_registered = False  # whether atexit runs _end_by_stopping_signal, registered by the first run_script
_main_running = False  # whether run_script's main function runs, whose clean-up and run_script take Stopped
# The seconds the script held its programs paused, and since when it holds them (None: it does
# not), replaced whole, so that a thread reads both at once without a lock, which a handler
# that pauses the script in the main thread could not take.
_paused = (0.0, None)


def clock():
    """Seconds on the monotonic clock, standing still while the script holds its programs
    paused (Ctrl-Z, or a background script's use of its terminal, until fg or bg): a run's
    wall time, taken in any thread, leaves the pause out."""
    while True:
        before = _paused
        now = time.monotonic()
        if _paused is before:  # else a pause began or ended meanwhile, and now may lie in it
            held, since = before
            return now - held - (0.0 if since is None else now - since)


class Stopped(KeyboardInterrupt):
    """A stopping signal arrived: raised in the main thread, and by run_program in any thread.
    A KeyboardInterrupt, so that every clean-up written for Ctrl-C serves each of the stopping
    signals alike."""

    def __init__(self, number):
        super().__init__(signal.Signals(number).name)
        self.number = number


def _received_signal():
    """The first stopping signal the script received, or None. A signal reaches the wakeup pipe
    as it arrives, before the main thread's handler runs, and one sent but not yet taken by any
    thread is pending: either way a thread that sees its program end after the signal was sent
    learns of it here."""
    with _lock:
        try:
            while _wakeup is not None and (arrived := os.read(_wakeup, 512)):
                _received.extend(number for number in arrived if number in STOPPING_SIGNALS)
        except BlockingIOError:
            pass
        if not _received:
            _received.extend(sorted(signal.sigpending().intersection(STOPPING_SIGNALS)))
        return _received[0] if _received else None


def stop_if_received():
    """Raises Stopped, having begun the stop, when the script received a stopping signal: for
    a thread that waits on something other than a program, which no handler interrupts
    outside the main thread."""
    number = _received_signal()
    if number is not None:
        _stop(number)
        raise Stopped(number)


class _Program:
    """A program started in a process group of its own, so that it is ended with the processes
    it started (a wrapper's program, a pipeline's stages). Its leader stays unreaped until its
    end is taken, which keeps the group's id from being given to other processes while a stop
    may signal it."""

    def __init__(self, child, program, floor=None):
        self.child, self.pid, self.output = child, child.pid, None
        self.program, self.name = program, os.path.basename(os.fsdecode(program))
        # The script's peak memory (kB) once it had started the program in Python, which
        # bounds the memory the program's ru_maxrss counts from; None for a program the
        # launcher started, the group's leader, whose own image is small.
        self.floor = floor
        self.settled = threading.Event()  # its leader ended and its output was read, or a stop gave up on it

    def watch(self, capture):
        """Notes the program's end in a thread of its own, which does not keep the script
        from ending when the program never does, and leaves the stopping signals to the
        main thread."""
        unblocked = signal.pthread_sigmask(signal.SIG_BLOCK, STOPPING_SIGNALS)
        try:
            threading.Thread(target=self._wait, args=(capture,), daemon=True).start()
        finally:
            signal.pthread_sigmask(signal.SIG_SETMASK, unblocked)

    def _wait(self, capture):
        try:
            if capture:
                self.output = _read_to_end(self.child.stdout, self.child.stderr)
            os.waitid(os.P_PID, self.pid, os.WEXITED | os.WNOWAIT)
        except ChildProcessError:
            pass
        finally:
            self.settled.set()

    def reap(self):
        """Takes the ended leader's status and resource usage (its own and that of the
        processes it waited for)."""
        _, status, usage = os.wait4(self.pid, 0)
        self.child.returncode = os.waitstatus_to_exitcode(status)
        return usage

    def text(self):
        """The captured standard output and error, as Popen.communicate gives them as text."""
        return [data.decode(stream.encoding, stream.errors).replace("\r\n", "\n").replace("\r", "\n")
                for data, stream in zip(self.output, (self.child.stdout, self.child.stderr))]


def _read_to_end(*streams):
    """The bytes of the streams, read together until each is at its end; closes them."""
    chunks = {stream: [] for stream in streams}
    with selectors.DefaultSelector() as selector:
        for stream in streams:
            selector.register(stream, selectors.EVENT_READ)
        while selector.get_map():
            for key, _ in selector.select():
                chunk = os.read(key.fd, 1 << 16)
                if chunk:
                    chunks[key.fileobj].append(chunk)
                else:
                    selector.unregister(key.fileobj)
                    key.fileobj.close()
    return [b"".join(chunks[stream]) for stream in streams]


def _living(programs):
    """The processes of those programs' groups that have not ended, by program, as (pid, name).
    A group's id is the pid of its leader, which no other process takes while the leader is
    unreaped, and no process outside its session (the program's own) can join it. Where /proc
    cannot be read, the leaders that have not ended."""
    if not programs:
        return {}
    groups = {program.pid: [] for program in programs}
    try:
        entries = list(os.scandir("/proc"))
    except OSError:
        return {program: [(program.pid, program.name)] for program in programs
                if os.waitid(os.P_PID, program.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is None}
    for entry in entries:
        if entry.name.isdigit():
            try:
                # A process's group by a system call first: reading its stat file, which
                # gives its state, takes many times longer, and most processes are others'.
                if os.getpgid(int(entry.name)) not in groups:
                    continue
                with open(f"/proc/{entry.name}/stat", "rb") as stat_file:
                    stat = stat_file.read()
                name, _, fields = stat.partition(b" (")[2].rpartition(b") ")
                state, _, group = fields.split()[:3]
            except (OSError, ValueError):  # ended since
                continue
            if int(group) in groups and state not in (b"Z", b"X"):
                groups[int(group)].append((int(entry.name), name.decode(errors="replace")))
    return {program: groups[program.pid] for program in programs if groups[program.pid]}


def _signal_groups(programs, *numbers):
    """Sends the signals to each of those programs' process groups, whose leaders are not reaped."""
    for program in programs:
        for number in numbers:
            try:
                os.killpg(program.pid, number)
            except (ProcessLookupError, PermissionError):
                pass


def _end_programs(programs):
    """Ends those programs and the processes in their groups, whose leaders are not reaped:
    SIGTERM (and SIGCONT, for one stopped), then SIGKILL to a group that still has a process
    after the grace time; names each process that SIGKILL did not end within a few seconds and
    returns without it."""
    def still_living(programs, seconds):
        deadline = time.monotonic() + seconds
        while (living := _living(programs)) and time.monotonic() < deadline:
            time.sleep(0.02)
        return living

    _signal_groups(programs, signal.SIGTERM, signal.SIGCONT)
    left = still_living(programs, _GRACE_S)
    _signal_groups(left, signal.SIGKILL)
    for program, processes in still_living(left, _KILL_WAIT_S).items():
        # A launcher, the leader of its program's group, is named only when nothing else of
        # the group is known: it ends with the script by its parent-death signal.
        named = [process for process in processes if program.floor is not None or process[0] != program.pid]
        for pid, name in named or processes:
            print(f"{Path(sys.argv[0]).name}: process {pid} ({name}) did not end after SIGKILL and was left running",
                  file=sys.stderr)
    for program in programs:
        program.settled.set()


def _stop(number):
    """Stops the run for a stopping signal the script received, in whichever thread learned of
    it first: no program starts any more and those running are ended. Returns whether this
    call began the stop; a later one does nothing."""
    global _stopped_by
    with _lock:
        if number not in _received:
            _received.append(number)
        if _stopped_by is not None:
            return False
        _stopped_by = number
        running = list(_programs.values())
    _end_programs(running)
    _stop_done.set()
    return True


def _pause(stop_script):
    """Stops the programs' groups, then the script by stop_script, as the system stops a
    program without handlers; once continued (fg, bg), continues the groups. A group of a
    session of its own is orphaned, and the system ignores SIGTSTP, SIGTTIN and SIGTTOU sent to
    it: SIGSTOP stops it. The lock is held throughout, so that a program started in another
    thread is started and noted before the pause or after it, never while the script is
    stopped. The clock stands still from before the programs stop until they continue."""
    global _paused
    with _lock:
        held, since = _paused
        if since is None:  # else the handler of a terminal signal runs within a pause
            _paused = (held, time.monotonic())
        try:
            paused = list(_programs.values())
            _signal_groups(paused, signal.SIGSTOP)
            stop_script()
            _signal_groups(paused, signal.SIGCONT)
        finally:
            if since is None:
                _paused = (held + time.monotonic() - _paused[1], None)


def _take_job_control(number):
    """Takes Ctrl-Z's signal (number), which every thread of the script blocks, in a thread of
    its own, whichever thread the system would have given it to, and pauses the script with
    its programs by it. Returns the function that ends the thread, which returns once the
    thread takes no signal any more. The thread is started without waiting for it to run
    (that wait, on a loaded machine a turn of the scheduler, would lengthen every script):
    a signal sent before it waits stays pending until it does.
    The end wakes the waiting thread by _WAKE, sent to that thread alone under the lock once
    the end is noted; a thread that has not begun to wait never will. The wake is a signal of
    its own rather than Ctrl-Z's: the system discards a pending stop signal whenever SIGCONT
    is sent (`timeout` sends one after each signal it passes on, fg after a pause), which
    would leave the thread waiting, and run_script's end with it, for good; a real-time
    signal is kept until taken. One of the user's Ctrl-Z taken before the wake still pauses
    the script (with no program left); one that arrives after it stays pending, the main
    thread blocking it until the thread has ended, and stops the script once run_script gives
    the mask back."""
    ended = waiting = False
    gone = _thread.allocate_lock()  # held until the thread takes no signal any more
    gone.acquire()

    def stop_script():
        # A signal still pending here (another of the user's) stops the script as the one
        # sent here would, which would merge with it.
        if number not in signal.sigpending():
            signal.pthread_kill(threading.get_ident(), number)
        signal.pthread_sigmask(signal.SIG_UNBLOCK, [number])  # the script stops here until continued
        signal.pthread_sigmask(signal.SIG_BLOCK, [number])

    def take():
        nonlocal waiting
        try:
            while True:
                with _lock:
                    if ended:
                        return
                    waiting = True
                if signal.sigwaitinfo([number, _WAKE]).si_signo == _WAKE:
                    return
                with _lock:
                    _pause(stop_script)
        finally:
            with _lock:  # the end sends no wake to a thread that has gone
                waiting = False
            gone.release()

    # The thread leaves the stopping signals to the threads that act on them: one it took could
    # be noted only once it ran again, after a worker thread had looked for it. It blocks its
    # wake, which it takes only while it waits.
    unblocked = signal.pthread_sigmask(signal.SIG_BLOCK, {*STOPPING_SIGNALS, _WAKE})
    try:
        thread = _thread.start_new_thread(take, ())
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, unblocked)

    def end():
        nonlocal ended
        with _lock:  # not while the thread pauses the script
            ended, woken = True, waiting
            if woken:
                signal.pthread_kill(thread, _WAKE)
        if woken:
            gone.acquire()
    return end


def _on_terminal_signal(number, _):
    """The handler of SIGTTIN and SIGTTOU, run in the main thread: a background script that
    uses its terminal (a line printed under `stty tostop`) pauses with its programs. These
    stay unblocked, unlike Ctrl-Z's: the system lets a process that blocks them use the
    terminal from the background. Taken while the thread starts a program, the pause waits
    until the program is noted (run_program), so that it pauses with the others."""
    if getattr(_starting, "now", False):
        _starting.pause = number
        return
    _pause_by_terminal_signal(number)


def _pause_by_terminal_signal(number):
    """Pauses the script with its programs by SIGTTIN or SIGTTOU, as the system would stop it."""
    def stop_script():
        signal.signal(number, signal.SIG_DFL)
        os.kill(os.getpid(), number)  # the script stops here until continued
        signal.signal(number, _on_terminal_signal)
    _pause(stop_script)


def _child_setup(parent):
    """What the child does before the program starts in it where the launcher cannot start it
    (no build, options of the child's own), as the launcher does: Ctrl-Z's signal unblocked
    (the thread that started it blocks it), and the parent-death signal, SIGKILL, which ends
    the program when the thread that started it ends, also when the script is killed; should
    the script have ended before that was set, the child ends at once. Where the system
    refuses it, the program runs without. It runs between fork and exec in a script that may
    have other threads: it takes no lock of Python's or of the C library, and writes
    nothing."""
    def setup():
        signal.pthread_sigmask(signal.SIG_UNBLOCK, _job_control_held)
        if _prctl is not None and _prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0) == 0 and os.getppid() != parent:
            os.kill(os.getpid(), signal.SIGKILL)
    return setup


def _start(command, options):
    """Starts the program in a process group and session of its own, set up as _child_setup
    says: through the launcher, which Popen starts without running Python in the child, where
    the build made it, it runs here and the options leave the child to Popen's defaults; else
    by Popen's preexec_fn. Returns the program and, for the launcher, the end of the pipe on
    which it reports the program's failed start or its resource use (_launcher_report)."""
    global _launcher, _launcher_checked
    words = [command] if isinstance(command, (str, bytes, os.PathLike)) else list(command)
    if (_launcher is None or not words or options.get("close_fds") is False
            or any(options.get(name) for name in _OPTIONS_OF_THE_CHILD)):
        return _start_in_python(command, words, options), None
    if _launcher != _launcher_checked:
        if not _launcher_runs():
            _launcher = None
            return _start_in_python(command, words, options), None
        _launcher_checked = _launcher
    reports, writer = _report_pipe()
    unblocked = ",".join(str(int(number)) for number in sorted(_job_control_held)) or "-"
    try:
        child = subprocess.Popen([_launcher, str(os.getpid()), str(writer), unblocked, *words],
                                 start_new_session=True, pass_fds=(writer,), **options)
    except OSError as error:
        os.close(reports)
        if error.filename != _launcher:
            raise
        # A command the system refuses as too long (with its environment) is the command's
        # failure: this start goes by Popen's set-up, which raises as Popen raises for it (or
        # starts it, its words being fewer), and the launcher stays. Any other is the
        # launcher's (a file system mounted noexec, a build for another machine, a launcher
        # removed): this start and the later ones go by Popen's set-up.
        if error.errno != errno.E2BIG:
            _launcher = None
        return _start_in_python(command, words, options), None
    except BaseException:
        os.close(reports)
        raise
    finally:
        os.close(writer)
    return _Program(child, words[0]), reports


def _start_in_python(command, words, options):
    """Starts the program by Popen's preexec_fn (_child_setup), noting the script's own peak
    memory once it started: the program's ru_maxrss counts from the script's memory in the
    child, which that peak bounds."""
    child = subprocess.Popen(command if isinstance(command, (str, bytes, os.PathLike)) else words,
                             start_new_session=True, preexec_fn=_child_setup(os.getpid()), **options)
    return _Program(child, words[0], resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)


def _report_pipe():
    """A pipe for the launcher's report: its reading end and its writing end, which is no
    standard stream's number (one the script started without), which the child replaces."""
    reports, writer = os.pipe2(os.O_CLOEXEC)
    if writer < 3:
        low, writer = writer, fcntl.fcntl(writer, fcntl.F_DUPFD_CLOEXEC, 3)
        os.close(low)
    return reports, writer


def _launcher_runs():
    """Whether the launcher runs here, asked once before its first start: one the system
    starts but that cannot run (a dynamically linked one whose C library a container lacks,
    which the loader says on standard error before it ends with status 127) would end as a
    program that failed. Told to execute "/", which no system executes, a launcher that runs
    reports the error on its pipe, which nothing else writes; its streams go to /dev/null."""
    reports, writer = _report_pipe()
    try:
        child = subprocess.Popen([_launcher, str(os.getpid()), str(writer), "-", "/"], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True,
                                 pass_fds=(writer,))
    except OSError as error:
        os.close(reports)
        if error.filename != _launcher:
            raise
        return False
    finally:
        os.close(writer)
    error, _ = _launcher_report(reports)  # read to its end, once the launcher ended
    child.wait()
    return error is not None


def _launcher_report(reports):
    """What the launcher reported on the pipe, read to its end, which the launcher's end
    closes, and closed here: the error number of a program it could not execute, or None,
    and the program's resource usage, or None where the launcher was ended before it could
    report it (SIGKILL to the group)."""
    said = []
    try:
        while chunk := os.read(reports, 512):
            said.append(chunk)
    finally:
        os.close(reports)
    error = usage = None
    for line in b"".join(said).decode().splitlines():
        name, *figures = line.split()
        if name == "error":
            error = int(figures[0])
        elif name == "usage":
            user_s, user_us, system_s, system_us, *others = (int(figure) for figure in figures)
            usage = resource.struct_rusage((user_s + user_us / 1e6, system_s + system_us / 1e6, *others))
    return error, usage


def _on_stopping_signal(number, _):
    """The handler of the stopping signals, run in the main thread: begins the stop and raises
    Stopped there, unless the thread is starting a program, which raises it once started. A
    signal that arrives once the stop was begun, also by another thread, raises nothing, so
    that no second Stopped reaches the main thread while the script ends; nor does one that
    arrives once the script's main function has ended (in run_script's caller, an atexit
    callback, the wait for its threads), where nothing would take it but the interpreter,
    with a traceback: the script ends by it at its very end all the same."""
    if _stop(number) and _main_running and not getattr(_starting, "now", False):
        raise Stopped(number)


class _Ended(NamedTuple):
    """The figures of Ran, which unpack as four."""
    status: int
    usage: object = None
    stdout: str = None
    stderr: str = None


class Ran(_Ended):
    """How a program ended: its exit status (negative: the signal that ended it), its
    resource usage (None when its output was captured, and where it is not known: the
    launcher that started it was ended, by SIGKILL to the group, before it could report it,
    and the launcher's own figures are not the program's) and its captured output; and
    peak_upper_bound, whether usage.ru_maxrss is not the program's own peak but holds the
    script's memory, which a child's peak counts from: the program's peak is at most that
    figure (Python started it, without the launcher)."""
    peak_upper_bound = False

    def __new__(cls, status, usage=None, stdout=None, stderr=None, peak_upper_bound=False):
        ran = super().__new__(cls, status, usage, stdout, stderr)
        ran.peak_upper_bound = peak_upper_bound
        return ran

    @property
    def cpu_s(self):
        """The program's processor time, user and system, in seconds; None where its usage is
        not known."""
        return None if self.usage is None else self.usage.ru_utime + self.usage.ru_stime

    @property
    def peak_mb(self):
        """The program's peak memory in MB (ru_maxrss counts kB); None where its usage is not
        known."""
        return None if self.usage is None else self.usage.ru_maxrss / 1024.0


# The signals a program raises on a fault of its own: a run one of them ends crashed, which is
# that run's failure. Any other signal that ends a program came from outside it (the
# out-of-memory killer, a user, a limit of the session) and says nothing of the run.
_CRASH_SIGNALS = frozenset({signal.SIGSEGV, signal.SIGABRT, signal.SIGBUS, signal.SIGFPE, signal.SIGILL,
                            signal.SIGTRAP, signal.SIGSYS})
# The limits of the session (ulimit) whose signal ends a program, by the option that sets them.
_LIMIT_SIGNALS = {signal.SIGXCPU: "-t", signal.SIGXFSZ: "-f"}


def ended_from_outside(status):
    """Whether a program's exit status (negative: the signal that ended it; None: the program
    did not run) is that of a program a signal from outside ended: no result of its run."""
    return status is not None and status < 0 and -status not in _CRASH_SIGNALS


def ended_by(status):
    """How a signal ended a program, by its negative exit status: "ended by signal 11
    (Segmentation fault)" for a crash, "ended by signal 9 (Killed) from outside", "ended by
    signal 24 (CPU time limit exceeded) at a limit of the session (ulimit -t)"."""
    said = f"ended by signal {-status} ({signal.strsignal(-status)})"
    if -status in _LIMIT_SIGNALS:
        return f"{said} at a limit of the session (ulimit {_LIMIT_SIGNALS[-status]})"
    return f"{said} from outside" if ended_from_outside(status) else said


# What the tables print for a figure of a program's own that is not known (Ran.usage None).
UNKNOWN = "?"


def peak_text(megabytes, upper_bound, digits=0):
    """A peak memory figure as the tables print it: "<=21.6" where it is only an upper bound
    (Ran.peak_upper_bound), UNKNOWN where it is not known (None)."""
    if megabytes is None:
        return UNKNOWN
    return f"{'<=' if upper_bound else ''}{megabytes:.{digits}f}"


# Tupex4's errors when a run met a limit of the session or of the machine rather than a fault
# of its own: memory that ran out (ulimit -v, a full machine), an output it could not write
# (ulimit -f, a full disk; its outputs are the script's own, in a work folder).
_LIMIT_ERRORS = ("Error: Memory ran out", "Error: Can't write the output file")


def error_line(log):
    """Tupex4's reason for a failed run in its log: the last line that says "Error: ", as a
    run that fails once begun prints its timing line after it; else the last line that is
    not a timing line."""
    lines = [line.strip() for line in log.splitlines() if line.strip()]
    return next((line for line in reversed(lines) if line.startswith("Error: ")),
                next((line for line in reversed(lines) if not line.startswith("<Timing ")), ""))


def at_a_limit(error):
    """Whether Tupex4's error line says its run met a limit of the session or the machine."""
    return error.startswith(_LIMIT_ERRORS)


def no_result(status, log=""):
    """Why a program's run is no result of its own, or None: a signal from outside ended it
    (ended_by), or Tupex4's error line in its log says it met a limit of the session or the
    machine, or its log was cut at the file-size limit (the error line with it). A run that
    ended by itself, failing or not, or crashed is a result."""
    if ended_from_outside(status):
        return ended_by(status)
    if status is not None and status > 0:
        if at_a_limit(line := error_line(log)):
            return f"met a limit of the session or the machine ({line})"
        size_limit = resource.getrlimit(resource.RLIMIT_FSIZE)[0]
        if size_limit != resource.RLIM_INFINITY and len(log.encode(errors="replace")) >= size_limit:
            return "met a limit of the session (its log reached the file-size limit, ulimit -f)"
    return None


def run_program(command, capture=False, **options):
    """Runs a program to its end, in any thread, as subprocess.Popen takes the command and
    options (capture: its standard output and error are returned as text), in a process group
    of its own. Raises Stopped, having ended the program, when and only when the script
    received a stopping signal, before or while the program ran; once one arrived, no program
    starts. Returns how the program ended (Ran): a program ended by a signal the script did
    not receive gives a negative status; its resource usage is its own (and that of the
    processes it waited for), or None where the launcher that started it was ended before it
    could report it, its peak memory flagged where it holds the script's.
    The processes of its group still there when it ends are ended with it.
    The program ends when the calling thread ends (so that a killed script takes it with it),
    which this thread outlives, and when an exception ends the wait for it (Ctrl-C in a
    Python program that runs it outside run_script)."""
    if capture:
        options.update(stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    _starting.now = True
    try:
        with _lock:  # not while a pause looks for the programs to stop
            number = _received_signal()
            if number is None:
                program, reports = _start(command, options)
                _programs[program.pid] = program
                late = _stopped_by is not None
    finally:
        _starting.now = False
        paused_by, _starting.pause = getattr(_starting, "pause", None), None
        if paused_by is not None:
            _pause_by_terminal_signal(paused_by)
    if number is not None:
        _stop(number)
        raise Stopped(number)
    if late:  # the stop began while this program started, and may not have found it
        if reports is not None:
            os.close(reports)
        _end_programs([program])
        raise Stopped(_stopped_by)
    try:
        program.watch(capture)
        # A stopping signal the system gives to a thread that waits for its program does not
        # wake the main thread, whose handler acts on it, where it waits for that thread's
        # work: the waiting thread looks for one meanwhile and begins the stop itself.
        while not program.settled.wait(0.1):
            number = _received_signal()
            if number is not None:
                _stop(number)
    except BaseException:
        if reports is not None:
            os.close(reports)
        if _stopped_by is None:  # not the script's stop, which ends the program itself
            _end_programs([program])
            with _lock:
                _programs.pop(program.pid, None)
            with contextlib.suppress(ChildProcessError):  # one the caller's SIGCHLD left ignored
                os.waitpid(program.pid, os.WNOHANG)
        raise
    with _lock:
        ours = _stopped_by is None and _programs.pop(program.pid, None) is not None
    if not ours:  # the stop signals its group still: its leader stays unreaped
        if reports is not None:
            os.close(reports)
        _stop_done.wait()
        raise Stopped(_stopped_by)
    # Read once the launcher ended, which closed the pipe.
    failure, reported = (None, None) if reports is None else _launcher_report(reports)
    if failure is not None:  # the launcher started nothing: raised as Popen raises it
        program.reap()
        for stream in (program.child.stdin, program.child.stdout, program.child.stderr):
            if stream is not None:
                stream.close()
        raise OSError(failure, os.strerror(failure), program.program)
    # Processes the program started and left behind (a wrapper that crashed while its program
    # works) end with it, its leader still unreaped: nothing the run started outlives it.
    if _living([program]):
        _end_programs([program])
    usage = program.reap()
    number = _received_signal()
    if number is not None:
        _stop(number)
        raise Stopped(number)
    if capture:
        return Ran(program.child.returncode, None, *program.text())
    if program.floor is not None:  # started in Python: ru_maxrss is that of the script's memory or above
        return Ran(program.child.returncode, usage, peak_upper_bound=usage.ru_maxrss <= program.floor)
    # The launcher's own usage is not the program's: without its report, the program's is unknown.
    return Ran(program.child.returncode, reported)


def remove_on_stop(folder):
    """Has a signal that stops the script remove folder, one the script keeps when it ends on
    its own (run_outputs.temporary_folder)."""
    _temporary_folders.append(folder)


@contextlib.contextmanager
def removed_on_stop(folder):
    """Has a signal that stops the script before the with block ends remove folder."""
    _temporary_folders.append(folder)
    try:
        yield
    finally:
        _temporary_folders.remove(folder)


def _remove_temporary_folders():
    """Removes the folders a signal that stopped the script removes."""
    for folder in _temporary_folders:
        shutil.rmtree(folder, ignore_errors=True)


def _end_by_stopping_signal():
    """At the very end of the script, once its threads have ended: when a signal stopped it,
    removes its temporary folders and ends the process by that signal."""
    if _stopped_by is None:
        return
    sys.stdout.flush()  # what the script printed: Python flushes it only after this
    sys.stderr.flush()
    _remove_temporary_folders()
    signal.signal(_stopped_by, signal.SIG_DFL)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, [_stopped_by])
    signal.raise_signal(_stopped_by)


def run_script(main, exits=False):
    """Runs a script's main function and returns its status: 2 when standard output could
    not take what it printed (its other outputs are written all the same), said on standard
    error when that can take it. A stopping signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT; one
    the script was started ignoring, as SIGHUP under nohup, stays ignored), sent to the
    script alone or to its whole process group, ends the programs it runs and stops it: once
    its clean-up is done and its threads have ended, its temporary folders are removed and
    it ends by that signal, without a traceback, as a program without handlers would: a
    shell loop or a driver script that runs it stops on Ctrl-C too. A process that SIGKILL
    does not end is named and left running, and keeps no thread from ending. Ctrl-Z (SIGTSTP,
    SIGTTIN, SIGTTOU; one the script was started ignoring or blocking stays so) stops the
    programs with the script, and fg or bg continues them. When it returns, in every way, the
    script's signal mask, its handlers and its wakeup descriptor are those it was called with,
    and Ctrl-Z stops the process as by default: a program the caller starts after it starts so
    too. exits: the caller ends the process with the status at once (a script's entry), so
    the stopping signals keep their handlers to its end: one that arrives once main has
    returned ends the script by that signal at its very end, without a traceback, and
    standard output and error keep dropping what a lost reader cannot take; else they are
    given back as found. A call after one that a signal stopped, whose SystemExit the caller
    took, starts with nothing received. Called by a main function that run_script runs, it
    runs main within that call's handling, leaving it as it was, and returns main's status."""
    global _wakeup, _job_control_held, _end_registered, _main_running
    if _main_running:
        return main()
    _forget_earlier_call()
    found_streams = sys.stdout, sys.stderr
    for name in ("stdout", "stderr"):
        if not isinstance(getattr(sys, name), _PrintedLines):
            setattr(sys, name, _PrintedLines(getattr(sys, name)))
    printed, said = sys.stdout, sys.stderr
    if not _end_registered:
        atexit.register(_end_by_stopping_signal)  # the first registered, so run last
        _end_registered = True
    found_mask = signal.pthread_sigmask(signal.SIG_BLOCK, [])
    found_handlers = {number: signal.getsignal(number)
                      for number in (signal.SIGCHLD, *STOPPING_SIGNALS, *TERMINAL_SIGNALS)}
    # The programs stay children to reap, whose groups stay reserved until then: a parent may
    # have left SIGCHLD ignored, which reaps them unasked.
    signal.signal(signal.SIGCHLD, signal.SIG_DFL)
    _wakeup, writer = os.pipe2(os.O_NONBLOCK | os.O_CLOEXEC)
    found_wakeup = signal.set_wakeup_fd(writer, warn_on_full_buffer=False)
    for number in STOPPING_SIGNALS:
        if signal.getsignal(number) != signal.SIG_IGN:
            signal.signal(number, _on_stopping_signal)
    # Blocked here, before the script starts a thread, so that every thread blocks it.
    held = {signal.SIGTSTP} if signal.getsignal(signal.SIGTSTP) == signal.SIG_DFL else set()
    held -= found_mask
    signal.pthread_sigmask(signal.SIG_BLOCK, held)
    for number in TERMINAL_SIGNALS:
        if signal.getsignal(number) == signal.SIG_DFL and number not in found_mask:
            signal.signal(number, _on_terminal_signal)
    end_job_control = None
    if held:
        _job_control_held = frozenset(held)
        end_job_control = _take_job_control(signal.SIGTSTP)
    try:
        _main_running = True
        stop_if_received()  # one that arrived while the handlers were set: main does nothing
        status = main()
    except KeyboardInterrupt as interrupt:  # Stopped, or one the script's own code raised: taken as SIGINT
        _main_running = False
        _stop(_received_signal() or getattr(interrupt, "number", signal.SIGINT))
        raise SystemExit(128 + _stopped_by)  # the status, should the signal not end the process
    finally:
        _main_running = False
        if exits:
            found_handlers = {number: handler for number, handler in found_handlers.items()
                              if number not in STOPPING_SIGNALS}
        _leave_signals(found_mask, found_handlers, found_wakeup, writer, end_job_control)
        printed.flush()
        if not exits:  # the caller's own printing meets a lost reader as Python's does
            sys.stdout, sys.stderr = found_streams
    if printed.lost is not None:
        print(f"{Path(sys.argv[0]).name}: standard output cannot be written: {printed.lost.strerror or printed.lost}; "
              "what the script printed after that was lost, its other outputs were written", file=said)
        return status or 2
    return status


def _forget_earlier_call():
    """Starts a run_script call with nothing received, after an earlier call of the process
    that a signal stopped (its caller took the SystemExit and went on) or that met a signal
    as it ended: that call's temporary folders are removed, as its stop would have removed
    them at the script's end, the leaders of the programs it ended are reaped, and the
    process no longer ends by its signal."""
    global _stopped_by
    if _stopped_by is not None:
        _remove_temporary_folders()
        with _lock:
            for pid in list(_programs):
                with contextlib.suppress(ChildProcessError):
                    if os.waitpid(pid, os.WNOHANG)[0] == 0:
                        continue  # one SIGKILL did not end, named and left running
                del _programs[pid]
    _temporary_folders.clear()
    _received.clear()
    _stopped_by = None
    _stop_done.clear()


def _leave_signals(mask, handlers, wakeup, writer, end_job_control):
    """Gives the signals back as run_script found them: the thread that takes Ctrl-Z ends
    (end_job_control, None where there is none), the handlers and the wakeup descriptor are
    those found, and the main thread's mask that found, which unblocks Ctrl-Z; a stopping
    signal that arrives meanwhile waits, blocked, for the handler found. handlers: those to
    give back, by signal."""
    global _wakeup, _job_control_held
    signal.pthread_sigmask(signal.SIG_BLOCK, STOPPING_SIGNALS)
    if end_job_control is not None:
        end_job_control()
    _job_control_held = frozenset()
    signal.set_wakeup_fd(wakeup)
    for number, handler in handlers.items():
        if handler is not None:  # None: one set outside Python, which it cannot set again
            signal.signal(number, handler)
    with _lock:
        _received_signal()  # what the pipe holds: a stop that a worker thread still meets
        os.close(_wakeup)
        os.close(writer)
        _wakeup = None
    signal.pthread_sigmask(signal.SIG_SETMASK, mask)
