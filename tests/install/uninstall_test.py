#!/usr/bin/env python3
"""Configures and builds the source tree, installs it and removes it again
with the uninstall target: into a staging directory through DESTDIR, which
must then be gone, and into a scratch prefix that already holds an unrelated
catalog in share/locale/de/LC_MESSAGES and an empty share/man/man1, where
only those, their directories and a file added after the install may
remain."""
import argparse
import os
import pathlib
import shutil
import sys

from install_test import run

UNRELATED = "share/locale/de/LC_MESSAGES/unrelated.mo"
EMPTY_BEFORE = "share/man/man1"
ADDED = "bin/mine"


def tree(root):
    """Every file and directory under root, directories with a trailing "/"."""
    return sorted(str(p.relative_to(root)) + ("/" if p.is_dir() else "")
                  for p in root.rglob("*"))


def differs(got, want):
    """What got lacks and what it has too many of, against want."""
    return (f"missing {sorted(set(want) - set(got))}, "
            f"unexpected {sorted(set(got) - set(want))}")


def ancestors(name):
    parts = pathlib.PurePath(name).parts
    return [str(pathlib.PurePath(*parts[:i])) + "/" for i in range(1, len(parts))]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--source", required=True, type=pathlib.Path)
    parser.add_argument("--work", required=True, type=pathlib.Path)
    parser.add_argument("--generator", default="Ninja")
    parser.add_argument("--cmake-arg", action="append", default=[])
    args = parser.parse_args()

    work = args.work.resolve()
    build, prefix, stage = work / "build", work / "prefix", work / "stage"
    for scratch in (prefix, stage):
        shutil.rmtree(scratch, ignore_errors=True)
    # The build is kept between runs; its record of the directories that an
    # install made is not, as those are gone.
    (build / "install_directories.txt").unlink(missing_ok=True)
    run([args.cmake, "-S", args.source, "-B", build, "-G", args.generator,
         f"-DCMAKE_INSTALL_PREFIX={prefix}", "-DBUILD_TESTING=OFF", "-DOSTREL_BENCH=OFF",
         *args.cmake_arg])
    run([args.cmake, "--build", build])
    uninstall = [args.cmake, "--build", build, "--target", "uninstall"]
    failures = []

    # Everything under a staging directory is the install's own.
    staged = dict(os.environ, DESTDIR=str(stage))
    run([args.cmake, "--install", build], env=staged)
    run(uninstall, env=staged)
    if stage.exists():
        failures.append(f"DESTDIR: the uninstall left {tree(stage)} in {stage}")

    unrelated = prefix / UNRELATED
    unrelated.parent.mkdir(parents=True)
    unrelated.write_bytes(b"not the program's\n")
    (prefix / EMPTY_BEFORE).mkdir(parents=True)
    before = tree(prefix)
    run([args.cmake, "--install", build])
    (prefix / ADDED).write_text("a file of the user's\n")
    run(uninstall)
    kept = sorted(set(before) | {ADDED, *ancestors(ADDED)})
    if tree(prefix) != kept:
        failures.append(f"after the uninstall: {differs(tree(prefix), kept)}")
    if unrelated.read_bytes() != b"not the program's\n":
        failures.append(f"{UNRELATED} changed")

    # Once the added file is gone, a second uninstall finds the files gone
    # and removes the directory the install made for them.
    (prefix / ADDED).unlink()
    again = run(uninstall)
    if tree(prefix) != before:
        failures.append(f"after a second uninstall: {differs(tree(prefix), before)}")
    if "Already gone" not in again.stdout:
        failures.append(f"a second uninstall does not say the files are gone:\n{again.stdout}")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
