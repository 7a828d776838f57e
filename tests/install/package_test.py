#!/usr/bin/env python3
"""Builds the Debian source and binary packages from the release tarball with
dpkg-buildpackage and DEB_BUILD_OPTIONS=nocheck (cmake/debian_package.cmake,
which fails on any lintian tag not overridden), twice, in two scratch
directories under two umasks, and checks that the two builds made the same
.deb files, byte for byte, and that the build without tests configured none.
Then checks what the package would install: every file in its place and
nothing else, the completions where each shell looks, the control fields and
Installed-Size as dpkg counts it, xz compression, the documentation
compressed as policy asks, the copyright file's licence text, a program that
looks for its catalogs where the package puts them, that hardening-check
finds every hardening feature that Debian 12 can give, and the -dbgsym
package of its debugging information."""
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

SKIP = 77  # CTest's skip code, for a machine without Debian's packaging tools
UMASKS = (0o022, 0o002)
TOOLS = ("dpkg-buildpackage", "dh", "lintian", "hardening-check")

FILES = [
    "usr/bin/ostrel",
    "usr/share/man/man1/ostrel.1.gz",
    "usr/share/bash-completion/completions/ostrel",
    "usr/share/zsh/vendor-completions/_ostrel",
    "usr/share/fish/vendor_completions.d/ostrel.fish",
    "usr/share/doc/ostrel/README.md.gz",
    "usr/share/doc/ostrel/NEWS.gz",
    "usr/share/doc/ostrel/changelog.Debian.gz",
    "usr/share/doc/ostrel/copyright",
    "usr/share/lintian/overrides/ostrel",
]
CATALOG = "usr/share/locale/{}/LC_MESSAGES/ostrel.mo"
# Each shell's own list of the directories it loads completions from, asked
# of the shell itself (bash-completion's is its pkg-config variable).
SEARCH_PATHS = {
    "usr/share/bash-completion/completions/ostrel":
        ["pkg-config", "--variable=completionsdir", "bash-completion"],
    "usr/share/zsh/vendor-completions/_ostrel": ["zsh", "-fc", "print -l $fpath"],
    "usr/share/fish/vendor_completions.d/ostrel.fish":
        ["fish", "-c", "string join \\n $fish_complete_path"],
}


def gzip_problems(name, data, original):
    """What is wrong with data as the gzip -9n compression of original."""
    if len(data) < 10:
        return [f"{name} is missing"]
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


def build(args, work, umask):
    """Builds the packages under umask in work; the build's status and output."""
    previous = os.umask(umask)
    # dpkg-buildpackage takes SOURCE_DATE_EPOCH from the changelog when unset.
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    env["DEB_BUILD_OPTIONS"] = "nocheck parallel=2"
    try:
        return subprocess.run(
            [args.cmake, f"-DTARBALL={args.tarball}", f"-DDEBIAN={args.source / 'debian'}",
             f"-DWORK={work}", "-P", args.source / "cmake" / "debian_package.cmake"],
            capture_output=True, text=True, env=env)
    finally:
        os.umask(previous)


def fields_of(deb):
    fields = subprocess.run(["dpkg-deb", "--field", deb], capture_output=True, text=True,
                            check=True).stdout
    return dict(line.split(": ", 1) for line in fields.splitlines() if ": " in line)


def build_id_of(path):
    notes = subprocess.run(["readelf", "-n", path], capture_output=True, text=True,
                           env=dict(os.environ, LC_ALL="C")).stdout
    return next((line.split(":", 1)[1].strip() for line in notes.splitlines()
                 if "Build ID:" in line), "")


def search_path_problems(tree):
    """The packaged completions that their shell would not find, on this
    machine's shells."""
    problems = []
    for name, argv in SEARCH_PATHS.items():
        if shutil.which(argv[0]) is None:
            print(f"NOTICE: {argv[0]} is not installed: {name} not checked")
            continue
        # Unset, XDG_DATA_DIRS leaves the shells their built-in directories.
        env = {k: v for k, v in os.environ.items() if k != "XDG_DATA_DIRS"}
        asked = subprocess.run(argv, capture_output=True, text=True, env=env)
        directories = asked.stdout.split()
        if "/" + str(pathlib.PurePath(name).parent) not in directories:
            problems.append(f"{name}: not in the directories {argv[0]} searches: {directories}")
        if not (tree / name).exists():
            problems.append(f"{name} is not in the package")
    return problems


def dbgsym_problems(dbgsym, program, scratch, places):
    """What is wrong with the -dbgsym package of program."""
    problems = []
    dbg = scratch / "dbgsym"
    subprocess.run(["dpkg-deb", "--extract", dbgsym, dbg], check=True)
    build_id = build_id_of(program)
    debug = f"usr/lib/debug/.build-id/{build_id[:2]}/{build_id[2:]}.debug"
    debug_files = sorted(str(p.relative_to(dbg)) for p in dbg.rglob("*.debug"))
    if not build_id or debug_files != [debug]:
        return [f"the -dbgsym package holds {debug_files}, not {debug}"]
    sections = subprocess.run(["readelf", "-S", "-W", dbg / debug], capture_output=True,
                              text=True, check=True).stdout
    if ".debug_info" not in sections:
        problems.append(f"{debug} has no debugging information")
    if build_id_of(dbg / debug) != build_id:
        problems.append(f"{debug} does not carry the program's build ID {build_id}")
    # The debugging information is compressed: look at it plain.
    plain = scratch / "plain.debug"
    subprocess.run(["objcopy", "--decompress-debug-sections", dbg / debug, plain], check=True)
    for path in (program, plain):
        data = path.read_bytes()
        problems += [f"{path.name} names the build directory {place}" for place in places
                     if place.encode() in data]
    fields = fields_of(dbgsym)
    wanted = {"Package": "ostrel-dbgsym", "Section": "debug",
              "Depends": f"ostrel (= {fields.get('Version')})",
              "Auto-Built-Package": "debug-symbols", "Build-Ids": build_id}
    problems += [f"ostrel-dbgsym: control field {field}: {fields.get(field)!r} instead of "
                 f"{value!r}" for field, value in wanted.items() if fields.get(field) != value]
    if fields.get("Installed-Size") != str(installed_size(dbg)):
        problems.append(f"ostrel-dbgsym: Installed-Size {fields.get('Installed-Size')}, but "
                        f"dpkg counts {installed_size(dbg)}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--source", required=True, type=pathlib.Path)
    parser.add_argument("--tarball", required=True, type=pathlib.Path)
    parser.add_argument("--work", required=True, type=pathlib.Path)
    parser.add_argument("--version", required=True)
    parser.add_argument("--bug-address", required=True)
    args = parser.parse_args()
    args.source = args.source.resolve()
    args.tarball = args.tarball.resolve()
    work = args.work.resolve()
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        print(f"NOTICE: {' '.join(missing)} not installed (tools/deps --ci installs them)")
        return SKIP
    if not args.tarball.exists():
        print(f"NOTICE: no {args.tarball.name}: package.dist made none (no git here, or no "
              f"git work tree)")
        return SKIP

    # The same packages from two build directories and two umasks.
    builds = [work / f"umask-{umask:03o}" for umask in UMASKS]
    for umask, tree in zip(UMASKS, builds):
        made = build(args, tree, umask)
        print(f"== dpkg-buildpackage in {tree} under umask {umask:03o}\n"
              f"{made.stdout[-3000:]}{made.stderr}")
        if made.returncode != 0:
            return made.returncode
    changelog = args.source / "debian" / "changelog"
    version = subprocess.run(["dpkg-parsechangelog", "-l", changelog, "-S", "Version"],
                             capture_output=True, text=True, check=True).stdout.strip()
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                          check=True).stdout.strip()
    debs = [f"ostrel_{version}_{arch}.deb", f"ostrel-dbgsym_{version}_{arch}.deb"]
    failures = []
    if not version.startswith(args.version + "-"):
        failures.append(f"debian/changelog's version {version} is not {args.version}-N")
    for name in debs:
        first, second = (tree / name for tree in builds)
        if not first.exists() or not second.exists():
            failures.append(f"dpkg-buildpackage did not make {name}")
        elif first.read_bytes() != second.read_bytes():
            failures.append(f"{name} differs between {builds[0].name} and {builds[1].name}")
    out = builds[1]
    deb, dbgsym = (out / name for name in debs)
    if not deb.exists() or not dbgsym.exists():
        for failure in failures:
            print("FAIL:", failure)
        return 1
    # DEB_BUILD_OPTIONS=nocheck: no test was configured, so none ran.
    unpacked = out / f"ostrel-{args.version}"
    if list(unpacked.glob("obj-*/CTestTestfile.cmake")):
        failures.append("with nocheck, the build still configured the tests")

    control = fields_of(deb)
    wanted = {"Package": "ostrel", "Version": version, "Section": "utils",
              "Priority": "optional", "Multi-Arch": "foreign"}
    for field, value in wanted.items():
        if control.get(field) != value:
            failures.append(f"control field {field}: {control.get(field)!r} instead of {value!r}")
    if not control.get("Maintainer", "").endswith(f"<{args.bug_address}>"):
        failures.append(f"the Maintainer is not {args.bug_address}: {control.get('Maintainer')}")
    if not control.get("Depends", "").startswith("libc6 ("):
        failures.append(f"Depends is not computed from the binary: {control.get('Depends')!r}")
    for package in (deb, dbgsym):
        members = subprocess.run(["ar", "t", package], capture_output=True, text=True,
                                 check=True).stdout.split()
        if "data.tar.xz" not in members:
            failures.append(f"{package.name}: the data is not compressed with xz: {members}")

    # No time stamp in the package is later than the changelog's date.
    epoch = int(subprocess.run(["dpkg-parsechangelog", "-l", changelog, "-S", "Timestamp"],
                               capture_output=True, text=True, check=True).stdout)
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True,
                          check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(data)) as members:
        late = [m.name for m in members.getmembers() if m.mtime > epoch]
    if late:
        failures.append(f"time stamps later than the changelog's date: {late}")

    with tempfile.TemporaryDirectory(dir=work) as scratch_name:
        scratch = pathlib.Path(scratch_name)
        tree = scratch / "deb"
        subprocess.run(["dpkg-deb", "--extract", deb, tree], check=True)
        expected = sorted(FILES + [CATALOG.format(lang) for lang in languages(args.source)])
        packaged = sorted(str(p.relative_to(tree)) for p in tree.rglob("*") if not p.is_dir())
        if packaged != expected:
            failures.append(f"package contents differ: missing "
                            f"{sorted(set(expected) - set(packaged))}, unexpected "
                            f"{sorted(set(packaged) - set(expected))}")
        failures += search_path_problems(tree)
        if control.get("Installed-Size") != str(installed_size(tree)):
            failures.append(f"Installed-Size {control.get('Installed-Size')}, but dpkg counts "
                            f"{installed_size(tree)}")

        def read(name):
            path = tree / name
            return path.read_bytes() if path.exists() else b""

        pages = list(unpacked.glob("obj-*/doc/ostrel.1"))
        page = pages[0].read_bytes() if pages else b""
        for name, original in (("usr/share/man/man1/ostrel.1.gz", page),
                               ("usr/share/doc/ostrel/README.md.gz",
                                (args.source / "README.md").read_bytes()),
                               ("usr/share/doc/ostrel/NEWS.gz",
                                (args.source / "NEWS").read_bytes()),
                               ("usr/share/doc/ostrel/changelog.Debian.gz",
                                changelog.read_bytes())):
            failures += gzip_problems(name, read(name), original)
        # The licence in the machine-readable form: LICENSE from its
        # permission notice on, each line indented by a blank and empty lines
        # written as " .".
        licence = (args.source / "LICENSE").read_text(encoding="utf-8")
        licence = licence[licence.index("Permission is hereby granted"):].rstrip("\n")
        dep5 = "\n".join(" " + line if line else " ." for line in licence.split("\n"))
        copyright_file = read("usr/share/doc/ostrel/copyright").decode()
        if not copyright_file.startswith(
                "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"):
            failures.append("the copyright file is not in the machine-readable format")
        if "License: Expat\n" + dep5 not in copyright_file:
            failures.append("the copyright file's Expat licence text is not that of LICENSE")
        program = tree / "usr/bin/ostrel"
        if b"/usr/share/locale\0" not in read("usr/bin/ostrel"):
            failures.append("usr/bin/ostrel does not look for its catalogs in /usr/share/locale")

        # Every hardening feature but control-flow protection: the start
        # files of Debian 12's C library are not marked for it, so the linker
        # leaves the mark off every program linked with them.
        check = subprocess.run(["hardening-check", "--nocfprotection", program],
                               capture_output=True, text=True)
        print(check.stdout + check.stderr)
        if check.returncode != 0:
            failures.append("hardening-check finds a hardening feature missing")

        places = [str(tree) for tree in builds] + [str(args.source)]
        failures += dbgsym_problems(dbgsym, program, scratch, places)

    # Each lintian override says why, in a comment just above it.
    for overrides in sorted((args.source / "debian").rglob("*lintian-overrides")):
        previous = ""
        for line in overrides.read_text(encoding="utf-8").splitlines():
            if line and not line.startswith("#") and not previous.startswith("#"):
                failures.append(f"{overrides.name}: no comment says why: {line}")
            previous = line

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
