"""Runs one end-to-end case (a Case of cli.py) against a built ostrel, as a
user would: the case's argv[0], an environment that starts empty, its
standard streams, and if asked a limited address space. test_cases.py runs
every case table through pytest with this.

Under a wrapper (--wrapper, e.g. valgrind) the program is reached through
links in <program's directory>/wrapped, named and placed so that the wrapper
starts it with the case's own argv[0]: a bare name through PATH, a relative
path from that directory. Only absolute names other than the program's own
path cannot be kept; those cases are skipped. "{logfd}" in the wrapper
becomes a descriptor open on a log file of the case, shown when it fails.

Under an emulator (--emulator, qemu-user for a program built for another
architecture) the program is started through it, with the case's argv[0]
passed by qemu-user's -0, so that every argv[0] is kept; the cases that limit
the address space are skipped, the emulator needing address space of its
own.

With --sanitized (a program built with AddressSanitizer and
UndefinedBehaviorSanitizer) the sanitizers write their reports to files of
each case, and any report fails the case.

With --other-libc (a program built on another C library than the one the
cases were written on, such as musl) the cases whose expectations are that C
library's own are skipped: those that use a locale other than C or set a
locale variable (its locale data, its catalog lookup), that pass or expect
bytes beyond ASCII (its C locale's character set), or that expect one of its
error texts.
"""
import dataclasses
import difflib
import importlib.util
import os
import pathlib
import resource
import signal
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from cli import SYSTEM_LOCALES  # noqa: E402

PAGE = 4096


def load_tables():
    """Every case table beside this file: [(table name, module)], the name
    without its "cases_" prefix. A table may define prepare(catalogs), called
    with the program's catalog directory before any case runs, to make the
    fixtures it needs there."""
    tables = []
    for path in sorted(HERE.glob("cases_*.py")):
        mod_def = importlib.util.spec_from_file_location(path.stem, path)
        module = importlib.util.module_from_spec(mod_def)
        mod_def.loader.exec_module(module)
        tables.append((path.stem.removeprefix("cases_"), module))
    return tables


def as_bytes(text):
    return text if isinstance(text, bytes) else text.encode("utf-8")


def locale_missing(case, locpath):
    if not case.locale or case.locale in SYSTEM_LOCALES:
        return False
    return not (pathlib.Path(locpath) / case.locale / "LC_CTYPE").exists()


def environment(case, locpath):
    env = {}
    if case.locale:
        env["LC_ALL"] = case.locale
        if case.locale not in SYSTEM_LOCALES:
            env["LOCPATH"] = locpath
    for key, value in case.env.items():
        env[key] = value.replace("{locpath}", locpath)
    return env


# The error texts of the C library that runs this script, which is the one
# the cases were written on.
ERROR_TEXTS = [os.strerror(n) for n in range(1, 256)
               if not os.strerror(n).startswith("Unknown error")]


def own_to_the_c_library(case):
    """Why a case's expectations hold only on the C library it was written
    on, or None."""
    if case.locale not in ("", "C", "POSIX"):
        return f"locale {case.locale}"
    for key, value in case.env.items():
        if key in ("LANGUAGE", "LANG", "LOCPATH") or key.startswith("LC_"):
            if value not in ("C", "POSIX"):
                return f"{key} set"
    texts = [case.out, case.err] + list(case.args)
    if any(not as_bytes(t).isascii() for t in texts) or not as_bytes(case.argv0 or "").isascii():
        return "bytes beyond ASCII"
    err = as_bytes(case.err).decode("utf-8", "replace")
    for text in ERROR_TEXTS:
        if f": {text}\n" in err:
            return f"the error text {text!r}"
    return None


@dataclasses.dataclass
class Setup:
    program: str
    locpath: str
    wrapper: list
    emulator: list
    sanitized: bool
    other_libc: bool
    links: pathlib.Path    # where the wrapper finds the program by argv[0]
    logs: pathlib.Path


def wrapped_start(case, setup):
    """How the wrapper starts the program so that it sees the case's argv[0]:
    (argv[0] to pass, working directory, directory to put on PATH), or None
    when that argv[0] cannot be kept."""
    argv0 = case.argv0
    if not isinstance(argv0, str) or not argv0:
        return None
    if argv0.startswith("/"):
        return (argv0, None, None) if argv0 == setup.program else None
    link = setup.links / argv0
    if link.resolve() != pathlib.Path(setup.program).resolve():
        return None
    if "/" in argv0:
        return argv0, str(setup.links), None
    return argv0, None, str(setup.links)


def make_links(cases, setup):
    for _, case in cases:
        argv0 = case.argv0
        if not isinstance(argv0, str) or not argv0 or argv0.startswith("/"):
            continue
        link = setup.links / argv0
        link.parent.mkdir(parents=True, exist_ok=True)
        if link.is_symlink() or link.exists():
            link.unlink()
        link.symlink_to(setup.program)


def padding_env(size):
    """Variables that take size bytes of the new process's stack, each within
    the kernel's limit for a single string."""
    env = {}
    for n in range(0, size, 65536):
        env[f"OSTREL_PAD{n // 65536}"] = "x" * min(65536, size - n)
    return env


def execute(case, setup, argv0=None, args=None, env=None, limit=None, log_path=None):
    """Runs the program once as the case says; returns (stdout, stderr,
    status, log text)."""
    env = dict(environment(case, setup.locpath) if env is None else env)
    if setup.sanitized:
        # Leaks of the C library's own, listed there, are not the program's.
        env.setdefault("LSAN_OPTIONS", f"suppressions={HERE / 'lsan.supp'}:print_suppressions=0")
        # The program closes standard error at exit, before the leak check
        # reports, and a report on it would be taken for the program's
        # output: every report goes to a file of the case instead.
        if log_path is not None:
            env.setdefault("ASAN_OPTIONS", f"log_path={log_path}")
            env.setdefault("UBSAN_OPTIONS", f"log_path={log_path}:print_stacktrace=1")
    args = list(case.args) if args is None else args
    argv = [case.argv0 if argv0 is None else argv0] + args
    executable = setup.program
    cwd = None
    to_close = []
    pass_fds = ()
    log = None
    if setup.wrapper:
        start_argv0, cwd, path_dir = wrapped_start(case, setup)
        if path_dir:
            env["PATH"] = path_dir
        wrapper = list(setup.wrapper)
        if log_path is not None:
            log = open(log_path, "w+b")
            to_close.append(log)
            pass_fds = (log.fileno(),)
            wrapper = [w.replace("{logfd}", str(log.fileno())) for w in wrapper]
        argv = wrapper + [start_argv0] + args
        executable = wrapper[0]
    elif setup.emulator:
        argv = setup.emulator + ["-0", argv[0], setup.program] + args
        executable = setup.emulator[0]

    stdout_file = subprocess.PIPE
    stderr_file = subprocess.PIPE

    def child_setup():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        if case.sigpipe == "ignore":
            signal.signal(signal.SIGPIPE, signal.SIG_IGN)
        if case.stdout == "closed":
            os.close(1)
        if case.stderr == "closed":
            os.close(2)

    if case.stdout == "full":
        stdout_file = open("/dev/full", "wb")
        to_close.append(stdout_file)
    elif case.stdout == "readonly":
        stdout_file = open("/dev/null", "rb")
        to_close.append(stdout_file)
    elif case.stdout == "gone":
        reader, writer = os.pipe()
        os.close(reader)
        stdout_file = writer
        to_close.append(writer)
    elif case.stdout == "closed":
        stdout_file = None
    if case.stderr == "closed":
        stderr_file = None
    elif case.stderr == "full":
        stderr_file = open("/dev/full", "wb")
        to_close.append(stderr_file)

    timeout = case.timeout * (10 if setup.wrapper or setup.emulator else 1)
    log_text = ""
    try:
        proc = subprocess.Popen(argv, executable=executable, env=env, cwd=cwd,
                                stdin=subprocess.DEVNULL, stdout=stdout_file,
                                stderr=stderr_file, preexec_fn=child_setup, pass_fds=pass_fds)
        try:
            out, err = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, err = proc.communicate()
            err = (err or b"") + f"[killed after {timeout} s]\n".encode()
        if log is not None:
            log.seek(0)
            log_text = log.read().decode("utf-8", "backslashreplace")
        elif setup.sanitized and log_path is not None:
            # The sanitizers add the process id to the name.
            for report in sorted(log_path.parent.glob(log_path.name + ".*")):
                log_text += report.read_text(errors="backslashreplace")
                report.unlink()
    finally:
        for f in to_close:
            if isinstance(f, int):
                os.close(f)
            else:
                f.close()
    return out or b"", err or b"", proc.returncode, log_text


def smallest_limit(starts):
    """The smallest address-space limit, to a page, under which starts(limit)
    holds, or None when it does not hold even under 16 GiB; starts must hold
    for every limit above one for which it holds."""
    low, high = PAGE, 1 << 34
    if not starts(high):
        return None
    while high - low > PAGE:
        middle = (low + high) // 2 // PAGE * PAGE
        if starts(middle):
            high = middle
        else:
            low = middle
    return high


def startup_need(case, setup):
    """The smallest address-space limit, to a page, under which the program
    starts and prints a one-byte greeting given the case's environment and,
    in padding, as many bytes of strings as the case's arguments take."""
    size = sum(len(as_bytes(a)) + 1 for a in case.args)
    env = environment(case, setup.locpath)
    env.update(padding_env(size))

    def starts(limit):
        out, err, status, _ = execute(case, setup, args=["-g", "x"], env=env, limit=limit)
        return status == 0 and out == b"x\n" and err == b""

    high = smallest_limit(starts)
    if high is None:
        raise RuntimeError("the program does not start even with a generous address space")
    return high


def skip_reason(case, setup):
    if setup.other_libc:
        own = own_to_the_c_library(case)
        if own:
            return f"another C library: {own}"
    if setup.wrapper and wrapped_start(case, setup) is None:
        return f"argv[0] {case.argv0!r} cannot be kept under a wrapper"
    if (case.memory_headroom or case.memory_sweep) and setup.emulator:
        return "an address-space limit means nothing under an emulator, which needs its own"
    if (case.memory_headroom or case.memory_sweep) and (setup.wrapper or setup.sanitized):
        return "an address-space limit means nothing under a wrapper or a sanitizer"
    return None


def sweep_memory(case, setup):
    """Runs the case under each limit of its sweep; returns the first result
    that is neither the expected one nor an alternative, else the result
    under the highest limit."""
    need = startup_need(case, setup)
    accepted = [(as_bytes(case.out), as_bytes(case.err), case.status)]
    accepted += [(as_bytes(o), as_bytes(e), s) for o, e, s in case.alternatives]
    result = None
    for limit in range(need, need + case.memory_sweep + 1, PAGE):
        result = execute(case, setup, limit=limit)
        if result[:3] not in accepted:
            return result[:3] + (f"under an address-space limit of {limit} bytes"
                                 f" ({limit - need} above the start-up need)\n",)
    return result


def run(case, setup, log_path=None):
    """Runs the case as its record says: (stdout, stderr, status, log)."""
    if case.memory_sweep:
        return sweep_memory(case, setup)
    limit = None
    if case.memory_headroom:
        limit = startup_need(case, setup) + case.memory_headroom
    return execute(case, setup, limit=limit, log_path=log_path)


def diff(label, expected, actual):
    exp = expected.decode("utf-8", "backslashreplace").splitlines(keepends=True)
    act = actual.decode("utf-8", "backslashreplace").splitlines(keepends=True)
    text = "".join(difflib.unified_diff(exp, act, f"expected {label}", f"actual {label}"))
    if not text:  # differences only in bytes that decode alike
        text = f"--- expected {label}\n{expected!r}\n+++ actual {label}\n{actual!r}\n"
    return text


def shorten(data, limit=4000):
    if len(data) <= limit:
        return data
    return data[:limit // 2] + f"\n[... {len(data) - limit} bytes ...]\n".encode() + data[-limit // 2:]


def problems(case, result, setup):
    """What differs between the case's expectations and a run's result, as
    text for the failure report; empty when the case passes."""
    out, err, status, log = result
    found = []
    if out != as_bytes(case.out):
        found.append(diff("stdout", shorten(as_bytes(case.out)), shorten(out)))
    if err != as_bytes(case.err):
        found.append(diff("stderr", shorten(as_bytes(case.err)), shorten(err)))
    if status != case.status:
        found.append(f"exit status: expected {case.status}, actual {status}\n")
    if log and setup.sanitized:
        found.append("a sanitizer reported:\n")
    if found and log and case.memory_sweep:
        found.append(log)
    elif found and log:
        found.append(f"{'sanitizer' if setup.sanitized else 'wrapper'} log:\n{log}")
    return "".join(found)
