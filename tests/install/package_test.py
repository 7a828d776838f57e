#!/usr/bin/env python3
"""Builds the Debian packages and the tarball with tools/package (which fails
on any lintian error or warning) twice, in two scratch directories of the
build tree under two umasks, and checks that the two results are the same
bytes; then checks what the package would install: every file in its place
and nothing else, the control fields and Installed-Size, xz compression, the
manual page and changelog compressed reproducibly, the copyright file's
licence text, a program that looks for its catalogs where the package puts
them, that hardening-check finds every hardening feature that Debian 12 can
give, the -dbgsym package of its debugging information, and the tarball.
Last, a package of the command renamed: every file in it takes the name."""
import argparse
import gzip
import io
import math
import os
import pathlib
import shutil
import subprocess
import sys
import tarfile
import tempfile

from install_test import languages

SKIP = 77  # tools/package's status when a tool is missing; CTest's skip code
VERSION = "2.12.1"
ARCH = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                      check=True).stdout.strip()
DEB = f"ostrel_{VERSION}_{ARCH}.deb"
DBGSYM = f"ostrel-dbgsym_{VERSION}_{ARCH}.deb"
TARBALL = f"ostrel-{VERSION}-{ARCH}-binary"
UMASKS = (0o022, 0o002)

FILES = [
    "usr/bin/ostrel",
    "usr/share/man/man1/ostrel.1.gz",
    "usr/share/bash-completion/completions/ostrel",
    "usr/share/zsh/vendor-completions/_ostrel",
    "usr/share/fish/vendor_completions.d/ostrel.fish",
    "usr/share/doc/ostrel/README.md",
    "usr/share/doc/ostrel/changelog.gz",
    "usr/share/doc/ostrel/copyright",
]
CATALOG = "usr/share/locale/{}/LC_MESSAGES/ostrel.mo"
CONTROL = {
    "Package": "ostrel",
    "Section": "utils",
    "Priority": "optional",
    "Maintainer": "Quorvin Ostrel Authors <ostrel-bugs@quorvin.example.org>",
}


def gzip_problems(name, data, original):
    """What is wrong with data as the gzip -9n compression of original."""
    problems = []
    flags, mtime = data[3], int.from_bytes(data[4:8], "little")
    if flags & 0x08 or mtime:
        problems.append(f"{name}: the gzip header holds a file name or time stamp (not -n)")
    if data[8] != 2:
        problems.append(f"{name}: not compressed at the best level (not -9)")
    if gzip.decompress(data) != original:
        problems.append(f"{name}: does not decompress to its source")
    return problems


def installed_size(tree):
    """Installed-Size as dpkg-gencontrol computes it over a package tree: each
    regular file and symbolic link in KiB, rounded up, and 1 for anything
    else, the tree's top directory and the control directory included."""
    size = 1 + 1  # the top directory and DEBIAN/
    for path in tree.rglob("*"):
        if path.is_symlink() or path.is_file():
            size += math.ceil(path.lstat().st_size / 1024)
        else:
            size += 1
    return size


def build(source, work, umask, cmake_args):
    """Runs tools/package under umask in work; its status and output."""
    shutil.rmtree(work, ignore_errors=True)
    previous = os.umask(umask)
    # Unset, SOURCE_DATE_EPOCH comes from the changelog.
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    try:
        return subprocess.run(["sh", source / "tools" / "package", work, *cmake_args],
                              capture_output=True, text=True, env=env)
    finally:
        os.umask(previous)


def fields_of(deb):
    fields = subprocess.run(["dpkg-deb", "--field", deb], capture_output=True, text=True,
                            check=True).stdout
    return dict(line.split(": ", 1) for line in fields.splitlines() if ": " in line)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source", required=True, type=pathlib.Path)
    parser.add_argument("--work", required=True, type=pathlib.Path)
    parser.add_argument("--cmake-arg", action="append", default=[])
    args = parser.parse_args()
    source = args.source.resolve()
    work = args.work.resolve()

    # The same package from two build directories and two umasks.
    builds = [work / f"umask-{umask:03o}" for umask in UMASKS]
    for umask, tree in zip(UMASKS, builds):
        made = build(source, tree, umask, args.cmake_arg)
        print(f"== tools/package {tree} under umask {umask:03o}\n{made.stdout}{made.stderr}")
        if made.returncode != 0:
            return made.returncode
    failures = []
    for name in (DEB, DBGSYM, f"{TARBALL}.tar.xz"):
        first, second = (tree / name for tree in builds)
        if not first.exists() or not second.exists():
            failures.append(f"tools/package did not make {name}")
        elif first.read_bytes() != second.read_bytes():
            failures.append(f"{name} differs between {builds[0].name} and {builds[1].name}")
    out = builds[1]
    deb, dbgsym = out / DEB, out / DBGSYM
    if not deb.exists() or not dbgsym.exists():
        for failure in failures:
            print("FAIL:", failure)
        return 1

    control = fields_of(deb)
    for field, value in CONTROL.items():
        if control.get(field) != value:
            failures.append(f"control field {field}: {control.get(field)!r} instead of {value!r}")
    if not control.get("Depends", "").startswith("libc6 ("):
        failures.append(f"Depends is not computed from the binary: {control.get('Depends')!r}")
    for package in (deb, dbgsym):
        members = subprocess.run(["ar", "t", package], capture_output=True, text=True,
                                 check=True).stdout.split()
        if "data.tar.xz" not in members:
            failures.append(f"{package.name}: the data is not compressed with xz: {members}")

    # No time stamp in the package is later than the changelog's date.
    epoch = int(subprocess.run(["dpkg-parsechangelog", "-l",
                                source / "cmake" / "debian" / "changelog", "-S", "Timestamp"],
                               capture_output=True, text=True, check=True).stdout)
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True,
                          check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(data)) as members:
        late = [m.name for m in members.getmembers() if m.mtime > epoch]
    if late:
        failures.append(f"time stamps later than the changelog's date: {late}")

    with tempfile.TemporaryDirectory(dir=work) as scratch:
        tree = pathlib.Path(scratch) / "deb"
        subprocess.run(["dpkg-deb", "--extract", deb, tree], check=True)
        expected = sorted(FILES + [CATALOG.format(lang) for lang in languages(source)])
        packaged = sorted(str(p.relative_to(tree)) for p in tree.rglob("*") if not p.is_dir())
        if packaged != expected:
            failures.append(f"package contents differ: missing "
                            f"{sorted(set(expected) - set(packaged))}, unexpected "
                            f"{sorted(set(packaged) - set(expected))}")
        if control.get("Installed-Size") != str(installed_size(tree)):
            failures.append(f"Installed-Size {control.get('Installed-Size')}, but dpkg counts "
                            f"{installed_size(tree)}")

        def read(name):
            path = tree / name
            return path.read_bytes() if path.exists() else b""

        page = (out / "doc" / "ostrel.1").read_bytes()
        failures += gzip_problems("ostrel.1.gz", read("usr/share/man/man1/ostrel.1.gz"), page)
        failures += gzip_problems("changelog.gz", read("usr/share/doc/ostrel/changelog.gz"),
                                  (source / "cmake" / "debian" / "changelog").read_bytes())
        # The licence in DEP-5 form: LICENSE from its permission notice on,
        # each line indented by a blank and empty lines written as " .".
        licence = (source / "LICENSE").read_text(encoding="utf-8")
        licence = licence[licence.index("Permission is hereby granted"):].rstrip("\n")
        dep5 = "\n".join(" " + line if line else " ." for line in licence.split("\n"))
        if "License: Expat\n" + dep5 not in read("usr/share/doc/ostrel/copyright").decode():
            failures.append("the copyright file's Expat licence text is not that of LICENSE")
        program = tree / "usr/bin/ostrel"
        # The catalog directory compiled into the program, and no trace of
        # where it was built.
        if b"/usr/share/locale\0" not in read("usr/bin/ostrel"):
            failures.append("usr/bin/ostrel does not look for its catalogs in /usr/share/locale")

        # Every hardening feature but control-flow protection, whose mark the
        # start files of Debian 12's C library lack (see the README).
        if shutil.which("hardening-check") is None:
            print("NOTICE: hardening-check is not installed (tools/deps --ci installs it)")
            return SKIP
        check = subprocess.run(["hardening-check", "--nocfprotection", program],
                               capture_output=True, text=True)
        print(check.stdout + check.stderr)
        if check.returncode != 0:
            failures.append("hardening-check finds a hardening feature missing")

        # The -dbgsym package: the debugging information under the program's
        # build ID, where a debugger finds it for the stripped program.
        dbg = pathlib.Path(scratch) / "dbgsym"
        subprocess.run(["dpkg-deb", "--extract", dbgsym, dbg], check=True)
        notes = subprocess.run(["readelf", "-n", program], capture_output=True, text=True,
                               env=dict(os.environ, LC_ALL="C")).stdout
        build_id = next((line.split(":", 1)[1].strip() for line in notes.splitlines()
                         if "Build ID:" in line), "")
        debug = f"usr/lib/debug/.build-id/{build_id[:2]}/{build_id[2:]}.debug"
        debug_files = sorted(str(p.relative_to(dbg)) for p in dbg.rglob("*.debug"))
        if not build_id or debug_files != [debug]:
            failures.append(f"the -dbgsym package holds {debug_files}, not {debug}")
        else:
            sections = subprocess.run(["readelf", "-S", "-W", dbg / debug], capture_output=True,
                                      text=True, check=True).stdout
            if ".debug_info" not in sections:
                failures.append(f"{debug} has no debugging information")
            # Debuggers find the file by the build ID the two share.
            notes = subprocess.run(["readelf", "-n", dbg / debug], capture_output=True,
                                   text=True, check=True,
                                   env=dict(os.environ, LC_ALL="C")).stdout
            if f"Build ID: {build_id}" not in notes:
                failures.append(f"{debug} does not carry the program's build ID {build_id}")
            # The debugging information is compressed: look at it plain.
            plain = pathlib.Path(scratch) / "plain.debug"
            subprocess.run(["objcopy", "--decompress-debug-sections", dbg / debug, plain],
                           check=True)
            for name in (program, plain):
                for place in (out.name, str(source)):
                    if place.encode() in name.read_bytes():
                        failures.append(f"{name.name} names the build or source directory "
                                        f"({place})")
        dbg_control = fields_of(dbgsym)
        wanted = {"Package": "ostrel-dbgsym", "Section": "debug",
                  "Depends": f"ostrel (= {VERSION})", "Auto-Built-Package": "debug-symbols",
                  "Build-Ids": build_id}
        for field, value in wanted.items():
            if dbg_control.get(field) != value:
                failures.append(f"ostrel-dbgsym: control field {field}: "
                                f"{dbg_control.get(field)!r} instead of {value!r}")
        if dbg_control.get("Installed-Size") != str(installed_size(dbg)):
            failures.append(f"ostrel-dbgsym: Installed-Size {dbg_control.get('Installed-Size')}, "
                            f"but dpkg counts {installed_size(dbg)}")

        # The tarball: the package's tree and LICENSE under one directory.
        with tarfile.open(out / f"{TARBALL}.tar.xz") as tarball:
            names = sorted(member.name for member in tarball.getmembers() if not member.isdir())
        wanted = sorted([f"{TARBALL}/LICENSE"] + [f"{TARBALL}/{name}" for name in packaged])
        if names != wanted:
            failures.append(f"the tarball differs from the package: missing "
                            f"{sorted(set(wanted) - set(names))}, unexpected "
                            f"{sorted(set(names) - set(wanted))}")

    # Renamed, the packages take the command's name, and so does every file
    # in them (lintian's verdict included, in tools/package).
    renamed = work / "renamed"
    made = build(source, renamed, 0o022, [*args.cmake_arg, "-DOSTREL_COMMAND=greet"])
    if made.returncode != 0:
        failures.append(f"tools/package -DOSTREL_COMMAND=greet failed:\n{made.stdout}{made.stderr}")
    else:
        debs = sorted(p.name for p in renamed.glob("*.deb"))
        wanted = [f"greet-dbgsym_{VERSION}_{ARCH}.deb", f"greet_{VERSION}_{ARCH}.deb"]
        if debs != wanted:
            failures.append(f"renamed, tools/package made {debs} instead of {wanted}")
        else:
            listing = subprocess.run(["dpkg-deb", "--fsys-tarfile", renamed / wanted[1]],
                                     capture_output=True, check=True).stdout
            with tarfile.open(fileobj=io.BytesIO(listing)) as data:
                names = sorted(m.name.removeprefix("./") for m in data.getmembers()
                               if not m.isdir())
            expected = sorted(name.replace("ostrel", "greet") for name in
                              FILES + [CATALOG.format(lang) for lang in languages(source)])
            if names != expected:
                failures.append(f"renamed package contents differ: missing "
                                f"{sorted(set(expected) - set(names))}, unexpected "
                                f"{sorted(set(names) - set(expected))}")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
