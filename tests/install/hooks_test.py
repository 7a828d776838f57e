#!/usr/bin/env python3
"""The program as installed carries none of the tests' hooks: its symbol
table names nothing of the search's test seam (lib/mbsstr_internal.h) nor any
probe, note or denial of a watched call.

hooks_test.py --cmake CMAKE --build BUILD --work DIR installs the build with
DESTDIR=DIR and reads the symbols of every program under DIR with nm. Exit
status 77 (skipped) when nm is missing or a program has no symbol table."""
import argparse
import pathlib
import re
import shutil
import subprocess
import sys

# The seam's names, and those its points had when they were compiled into
# every build.
HOOK = re.compile(r"mbsstr_seam|mbsstr_active_probe|mbsstr_probe|mbsstr_stats|"
                  r"\bnote_(path|switch|fast_start|fast_search|simple_search)\b|"
                  r"\b(table|platform_search|byte_search)_denied\b")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    nm = shutil.which("nm")
    if nm is None:
        print("skipped: nm (binutils) is not installed")
        return 77
    work = pathlib.Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    result = subprocess.run([args.cmake, "--install", args.build],
                            env={"DESTDIR": str(work), "PATH": "/usr/bin:/bin"},
                            capture_output=True, text=True)
    if result.returncode != 0:
        print(f"cmake --install failed ({result.returncode}):\n{result.stdout}{result.stderr}")
        return 1
    programs = sorted(p for p in work.rglob("bin/*") if p.is_file())
    if not programs:
        print(f"no program installed under {work}")
        return 1
    failed = 0
    for program in programs:
        out = subprocess.run([nm, "--demangle", str(program)], capture_output=True, text=True)
        if out.returncode != 0 or not out.stdout.strip():
            print(f"skipped: {program} has no symbol table ({out.stderr.strip()})")
            return 77
        hooks = [line.split(maxsplit=2)[-1] for line in out.stdout.splitlines()
                 if HOOK.search(line.split(maxsplit=2)[-1])]
        if hooks:
            failed += 1
            print(f"{program.relative_to(work)} carries test hooks:\n  " + "\n  ".join(hooks))
    print(f"{len(programs) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
