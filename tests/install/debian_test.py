#!/usr/bin/env python3
"""Checks that the debian directory agrees with the build's own settings:
the changelog's first entry is for the project's version, the control file
and the copyright file name the project's bug-report and home-page
addresses, and Build-Depends lists exactly the packages of tools/deps' build
and test tiers, the test tier's own marked <!nocheck>, but for those that
every Debian build has already."""
import argparse
import pathlib
import re
import subprocess
import sys

# Every package build has build-essential (the compiler and dpkg-dev), and
# Build-Depends must not name it; debhelper comes with debhelper-compat.
BUILD_ESSENTIAL = {"g++", "dpkg-dev", "debhelper"}


def paragraphs(path):
    """The paragraphs of a control-format file, each a dict of its fields
    with continuation lines joined by newlines."""
    result, fields, name = [], {}, None
    for line in path.read_text(encoding="utf-8").splitlines():
        if not line.strip():
            if fields:
                result.append(fields)
            fields, name = {}, None
        elif line[0] in " \t" and name:
            fields[name] += "\n" + line.strip()
        elif not line.startswith("#"):
            name, value = line.split(":", 1)
            fields[name] = value.strip()
    if fields:
        result.append(fields)
    return result


def build_depends(value):
    """Build-Depends as two sets of package names: those always needed and
    those marked <!nocheck>. Versions and architectures are left out."""
    always, tests = set(), set()
    for item in filter(None, (part.strip() for part in value.split(","))):
        name = re.match(r"[a-z0-9][a-z0-9.+-]*", item).group(0)
        (tests if "<!nocheck>" in item else always).add(name)
    return always, tests


def tier(source, *options):
    return set(subprocess.run([source / "tools" / "deps", *options, "--print"],
                              capture_output=True, text=True, check=True).stdout.split())


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source", required=True, type=pathlib.Path)
    parser.add_argument("--name", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--bug-address", required=True)
    parser.add_argument("--home-url", required=True)
    args = parser.parse_args()
    debian = args.source / "debian"
    failures = []

    entry = (debian / "changelog").read_text(encoding="utf-8").split("\n", 1)[0]
    found = re.match(r"(\S+) \(([^)]*)\)", entry)
    if not found or found.group(1) != args.name:
        failures.append(f"debian/changelog's first entry is not for {args.name}: {entry}")
    elif not re.fullmatch(re.escape(args.version) + r"-\d+", found.group(2)):
        failures.append(f"debian/changelog's first entry is for {found.group(2)}, but "
                        f"CMakeLists.txt says version {args.version}: add an entry for "
                        f"{args.version}-1")

    source, *binaries = paragraphs(debian / "control")
    if source.get("Source") != args.name or [p.get("Package") for p in binaries] != [args.name]:
        failures.append(f"debian/control does not build one package {args.name}")
    if not source.get("Maintainer", "").endswith(f"<{args.bug_address}>"):
        failures.append(f"debian/control's Maintainer is not at {args.bug_address}")
    if source.get("Homepage") != args.home_url:
        failures.append(f"debian/control's Homepage is not {args.home_url}")
    header = paragraphs(debian / "copyright")[0]
    if not header.get("Upstream-Contact", "").endswith(f"<{args.bug_address}>"):
        failures.append(f"debian/copyright's Upstream-Contact is not at {args.bug_address}")
    if header.get("Source") != args.home_url:
        failures.append(f"debian/copyright's Source is not {args.home_url}")

    always, tests = build_depends(source.get("Build-Depends", ""))
    build, test = tier(args.source) - BUILD_ESSENTIAL, tier(args.source, "--test")
    test -= build | BUILD_ESSENTIAL
    always.discard("debhelper-compat")
    for what, listed, wanted in (("the build", always, build), ("the tests", tests, test)):
        if listed != wanted:
            failures.append(f"Build-Depends for {what} differs from tools/deps: missing "
                            f"{sorted(wanted - listed)}, unexpected {sorted(listed - wanted)}")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
