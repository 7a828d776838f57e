#!/usr/bin/env python3
"""Checks that the debian directory agrees with the build's own settings:
the changelog's first entry is for the project's version, the control file,
the copyright file and upstream/metadata name the project's bug-report and
home-page addresses, the watch file finds the release tarball under the home
page's address, and Build-Depends lists exactly the packages of tools/deps'
build and test tiers, the test tier's own marked <!nocheck>, but for those
that every Debian build has already; the RPM build file's BuildRequires
name each of them too. The copyright file's years are those of the notices
in the files each of its stanzas covers (the program's own year, set in
CMakeLists.txt, among them), and of the changelog's entries for debian/*."""
import argparse
import fnmatch
import os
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


# The RPM distributions' names of Debian's build dependencies, where they
# differ; None where another BuildRequires brings the package along.
RPM_NAMES = {"libgtest-dev": "gtest-devel", "locales": "glibc-locale-source", "python3": None}

# uscan's substitutions in a watch file's pattern, as devscripts' uscan(1)
# defines them.
USCAN_SUBSTITUTIONS = {
    "@ANY_VERSION@": r"(?:[-_]?v?(\d[\-+\.:\~\da-zA-Z]*))",
    "@ARCHIVE_EXT@": r"(?:\.(?:tar\.xz|tar\.bz2|tar\.gz|tar\.zstd?|zip|tgz|tbz|txz))",
}
# A notice: the word, an optional sign ((C), the character or the manual
# page's \(co), then years, each alone or in a range, separated by commas.
NOTICE = re.compile(r"Copyright:?\s+(?:\(c\)\s*|©\s*|\\\(co\s*)?(\d{4}(?:\s*[-,]\s*\d{4})*)",
                    re.I)


def years(text):
    """The years that "2020", "2020-2022" or "2020, 2026" name."""
    found = set()
    for part in re.split(r"\s*,\s*", text.strip()):
        first, _, last = part.partition("-")
        found.update(range(int(first), int(last or first) + 1))
    return found


def watch_problems(watch, name, version, home_url):
    """What keeps the watch file from finding NAME-VERSION.tar.xz, the dist
    target's tarball, under the home page's address."""
    if not watch.exists():
        return ["debian/watch is missing"]
    lines = [line for line in watch.read_text(encoding="utf-8").splitlines()
             if line.strip() and not line.startswith("#")]
    if not lines or lines[0] != "version=4":
        return ["debian/watch does not begin with version=4"]
    if len(lines) != 2 or len(lines[1].split()) != 2:
        return [f"debian/watch has not one line of an address and a pattern: {lines[1:]}"]
    address, pattern = lines[1].split()
    problems = []
    if address != home_url:
        problems.append(f"debian/watch looks under {address}, not the home page {home_url}")
    pattern = pattern.replace("@PACKAGE@", re.escape(name))
    for word, regex in USCAN_SUBSTITUTIONS.items():
        pattern = pattern.replace(word, regex)
    tarball = f"{name}-{version}.tar.xz"
    found = re.fullmatch(pattern, tarball)
    if not found or found.group(1) != version:
        problems.append(f"debian/watch's pattern does not find version {version} in {tarball}")
    if re.fullmatch(pattern, tarball + ".sha256"):
        problems.append(f"debian/watch's pattern takes {tarball}.sha256 for a tarball")
    return problems


def tree_files(source):
    """The files of the source tree, by their paths in it, without build trees
    (a directory that holds a CMakeCache.txt), git's directory or debian/."""
    files = []
    for top, dirs, names in os.walk(source):
        if "CMakeCache.txt" in names:
            dirs[:] = []
            continue
        here = pathlib.Path(top).relative_to(source)
        dirs[:] = [d for d in dirs if not (here == pathlib.Path(".") and d in (".git", "debian"))]
        files += [str(here / n) if str(here) != "." else n for n in names]
    return files


def copyright_problems(source, stanzas, changelog, year):
    """Where the copyright file's stanzas and the files' own notices disagree,
    YEAR among them: the year of the program's notice, which CMakeLists.txt
    sets for the version screen and the manual page."""
    files = tree_files(source)
    patterns = [(f["Files"].split(), years(re.sub(r"[^\d,\s-].*", "", f["Copyright"])))
                for f in stanzas if "Files" in f]
    problems = [f"debian/copyright: no file matches \"{p}\"" for globs, _ in patterns
                for p in globs if p != "debian/*" and not fnmatch.filter(files, p)]
    if not any("debian/*" in globs for globs, _ in patterns):
        problems.append("debian/copyright has no stanza \"Files: debian/*\"")
    for path in sorted(files):
        try:
            text = (source / path).read_text(encoding="utf-8")
        except (UnicodeDecodeError, OSError):
            continue
        noticed = {year} if path == "CMakeLists.txt" else set()
        for notice in NOTICE.finditer(text):
            noticed |= years(notice.group(1))
        covered = next((y for globs, y in reversed(patterns)
                        if any(fnmatch.fnmatchcase(path, g) for g in globs)), set())
        if noticed - covered:
            problems.append(f"{path}: its notices name {sorted(noticed)}, but its stanza in "
                            f"debian/copyright {sorted(covered)}")
    entries = {int(y) for y in re.findall(r"^ -- .*\d \w{3} (\d{4}) ", changelog, re.M)}
    covered = next((y for globs, y in reversed(patterns) if "debian/*" in globs), set())
    if entries - covered:
        problems.append(f"debian/changelog has entries of {sorted(entries)}, but the stanza "
                        f"for debian/* names {sorted(covered)}")
    return problems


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
    parser.add_argument("--copyright-year", required=True, type=int)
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

    failures += copyright_problems(args.source, paragraphs(debian / "copyright")[1:],
                                   (debian / "changelog").read_text(encoding="utf-8"),
                                   args.copyright_year)
    failures += watch_problems(debian / "watch", args.name, args.version, args.home_url)
    metadata_file = debian / "upstream" / "metadata"
    metadata = {}
    if metadata_file.exists():
        metadata = dict(line.split(": ", 1) for line in
                        metadata_file.read_text(encoding="utf-8").splitlines() if ": " in line)
    if not metadata.get("Contact", "").endswith(f"<{args.bug_address}>"):
        failures.append(f"debian/upstream/metadata's Contact is not at {args.bug_address}")
    if metadata.get("Bug-Submit") != f"mailto:{args.bug_address}":
        failures.append(f"debian/upstream/metadata's Bug-Submit is not mailto:{args.bug_address}")

    always, tests = build_depends(source.get("Build-Depends", ""))
    build, test = tier(args.source) - BUILD_ESSENTIAL, tier(args.source, "--test")
    test -= build | BUILD_ESSENTIAL
    always.discard("debhelper-compat")
    for what, listed, wanted in (("the build", always, build), ("the tests", tests, test)):
        if listed != wanted:
            failures.append(f"Build-Depends for {what} differs from tools/deps: missing "
                            f"{sorted(wanted - listed)}, unexpected {sorted(listed - wanted)}")

    # The RPM build file builds and tests with what Debian's build does.
    # It is the template in a git tree and the file made from it in a tree
    # unpacked from the tarball: whichever of packaging/ names BuildRequires.
    rpm_file, rpm = next((p, p.read_text(encoding="utf-8"))
                         for p in sorted((args.source / "packaging").glob(f"{args.name}.*"))
                         if "\nBuildRequires:" in p.read_text(encoding="utf-8"))
    requires = set(re.findall(r"^BuildRequires:\s*([^\s,]+)", rpm, re.M))
    for package in sorted(always | tests):
        wanted = RPM_NAMES.get(package, package)
        if wanted and wanted not in requires:
            failures.append(f"packaging/{rpm_file.name} has no BuildRequires {wanted}, "
                            f"which debian/control lists as {package}")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
