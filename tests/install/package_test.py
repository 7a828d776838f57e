#!/usr/bin/env python3
"""Builds the Debian package with tools/package (which fails on any lintian
error or warning) in a scratch directory of the build tree, and checks what
the package would install: every file in its place and nothing else, the
control fields, the manual page and changelog compressed reproducibly, the
copyright file's licence text, and a program that looks for its catalogs
where the package puts them."""
import argparse
import gzip
import pathlib
import subprocess
import sys
import tarfile
import tempfile

from install_test import languages

SKIP = 77  # tools/package's status when a tool is missing; CTest's skip code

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


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source", required=True, type=pathlib.Path)
    parser.add_argument("--work", required=True, type=pathlib.Path)
    parser.add_argument("--cmake-arg", action="append", default=[])
    args = parser.parse_args()
    source = args.source.resolve()

    build = subprocess.run(["sh", source / "tools" / "package", args.work, *args.cmake_arg],
                           capture_output=True, text=True)
    print(build.stdout + build.stderr)
    if build.returncode != 0:
        return build.returncode
    debs = sorted(args.work.glob("ostrel_*.deb"))
    if len(debs) != 1:
        sys.exit(f"tools/package left {debs} instead of one package")
    deb = debs[0]

    failures = []
    fields = subprocess.run(["dpkg-deb", "--field", deb], capture_output=True, text=True,
                            check=True).stdout
    control = dict(line.split(": ", 1) for line in fields.splitlines() if ": " in line)
    for field, value in CONTROL.items():
        if control.get(field) != value:
            failures.append(f"control field {field}: {control.get(field)!r} instead of {value!r}")
    if not control.get("Depends", "").startswith("libc6 ("):
        failures.append(f"Depends is not computed from the binary: {control.get('Depends')!r}")

    with tempfile.TemporaryDirectory(dir=args.work) as tree:
        tree = pathlib.Path(tree)
        subprocess.run(["dpkg-deb", "--extract", deb, tree], check=True)
        expected = sorted(FILES + [CATALOG.format(lang) for lang in languages(source)])
        packaged = sorted(str(p.relative_to(tree)) for p in tree.rglob("*") if not p.is_dir())
        if packaged != expected:
            failures.append(f"package contents differ: missing "
                            f"{sorted(set(expected) - set(packaged))}, unexpected "
                            f"{sorted(set(packaged) - set(expected))}")

        def read(name):
            path = tree / name
            return path.read_bytes() if path.exists() else b""

        failures += gzip_problems("ostrel.1.gz", read("usr/share/man/man1/ostrel.1.gz"),
                                  (source / "doc" / "ostrel.1").read_bytes())
        failures += gzip_problems("changelog.gz", read("usr/share/doc/ostrel/changelog.gz"),
                                  (source / "cmake" / "debian" / "changelog").read_bytes())
        # The licence in DEP-5 form: LICENSE from its permission notice on,
        # each line indented by a blank and empty lines written as " .".
        licence = (source / "LICENSE").read_text(encoding="utf-8")
        licence = licence[licence.index("Permission is hereby granted"):].rstrip("\n")
        dep5 = "\n".join(" " + line if line else " ." for line in licence.split("\n"))
        if "License: Expat\n" + dep5 not in read("usr/share/doc/ostrel/copyright").decode():
            failures.append("the copyright file's Expat licence text is not that of LICENSE")
        # The catalog directory compiled into the program.
        if b"/usr/share/locale\0" not in read("usr/bin/ostrel"):
            failures.append("usr/bin/ostrel does not look for its catalogs in /usr/share/locale")

    tarballs = sorted(args.work.glob("ostrel-*.tar.gz"))
    if len(tarballs) != 1:
        failures.append(f"tools/package left {tarballs} instead of one tarball")
    else:
        with tarfile.open(tarballs[0]) as tarball:
            names = {name.split("/", 1)[1] for name in tarball.getnames() if "/" in name}
        if not set(FILES) <= names:
            failures.append(f"the tarball lacks {sorted(set(FILES) - names)}")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
