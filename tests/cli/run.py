#!/usr/bin/env python3
"""Runs every end-to-end case table (cases_*.py beside this file) against a
built ostrel and prints a unified diff for each case that fails."""
import argparse
import difflib
import importlib.util
import os
import pathlib
import signal
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from cli import SYSTEM_LOCALES  # noqa: E402


def load_cases(only):
    cases = []
    for path in sorted(HERE.glob("cases_*.py")):
        mod_def = importlib.util.spec_from_file_location(path.stem, path)
        module = importlib.util.module_from_spec(mod_def)
        mod_def.loader.exec_module(module)
        for case in module.CASES:
            if not only or any(o in case.name for o in only):
                cases.append((path.stem, case))
    return cases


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


def run_case(case, program, locpath, wrapper):
    env = environment(case, locpath)
    argv = [case.argv0] + list(case.args)
    executable = program
    if wrapper:
        # A wrapper such as valgrind starts the program itself, so argv[0]
        # becomes the program's path; cases that depend on it still compare
        # their own expectations.
        argv = wrapper + [program] + list(case.args)
        executable = wrapper[0]

    stdout_file = subprocess.PIPE
    stderr_file = subprocess.PIPE
    reader = None
    to_close = []

    def child_setup():
        if case.sigpipe == "ignore":
            signal.signal(signal.SIGPIPE, signal.SIG_IGN)
        if case.stdout == "closed":
            os.close(1)
        if case.stderr == "closed":
            os.close(2)

    if case.stdout == "full":
        stdout_file = open("/dev/full", "wb")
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

    try:
        proc = subprocess.Popen(argv, executable=executable, env=env,
                                stdin=subprocess.DEVNULL, stdout=stdout_file,
                                stderr=stderr_file, preexec_fn=child_setup)
        out, err = proc.communicate(timeout=120)
    finally:
        for f in to_close:
            if isinstance(f, int):
                os.close(f)
            else:
                f.close()
    return out or b"", err or b"", proc.returncode


def diff(label, expected, actual):
    exp = expected.decode("utf-8", "backslashreplace").splitlines(keepends=True)
    act = actual.decode("utf-8", "backslashreplace").splitlines(keepends=True)
    text = "".join(difflib.unified_diff(exp, act, f"expected {label}", f"actual {label}"))
    if not text:  # differences only in bytes that decode alike
        text = f"--- expected {label}\n{expected!r}\n+++ actual {label}\n{actual!r}\n"
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--locpath", required=True)
    parser.add_argument("--wrapper", default=os.environ.get("OSTREL_CLI_WRAPPER", ""),
                        help="command to run the program under, e.g. valgrind options")
    parser.add_argument("only", nargs="*", help="run only cases whose name contains this")
    args = parser.parse_args()
    wrapper = args.wrapper.split() if args.wrapper else []

    passed = failed = skipped = 0
    for table, case in load_cases(args.only):
        title = f"{table}: {case.name}"
        if locale_missing(case, args.locpath):
            print(f"SKIP {title}: locale {case.locale} is missing")
            skipped += 1
            continue
        if wrapper and case.argv0 != "ostrel":
            print(f"SKIP {title}: argv[0] cannot be set under a wrapper")
            skipped += 1
            continue
        out, err, status = run_case(case, args.program, args.locpath, wrapper)
        problems = []
        if out != as_bytes(case.out):
            problems.append(diff("stdout", as_bytes(case.out), out))
        if err != as_bytes(case.err):
            problems.append(diff("stderr", as_bytes(case.err), err))
        if status != case.status:
            problems.append(f"exit status: expected {case.status}, actual {status}\n")
        if problems:
            failed += 1
            print(f"FAIL {title}")
            for p in problems:
                sys.stdout.write(p)
        else:
            passed += 1
    print(f"{passed} passed, {failed} failed, {skipped} skipped")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
