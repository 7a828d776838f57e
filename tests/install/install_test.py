#!/usr/bin/env python3
"""Configures, builds and installs the source tree into a scratch prefix in
the build tree, with and without DESTDIR and under a strict umask, and checks
what lands there: every file in its place with its mode and nothing else, the
manual page and completions as the build wrote them, and an installed program
that runs and finds its catalogs under the prefix it was configured with.
The README's console examples are run against the installed program.
Then installs with "cmake --install --prefix" elsewhere, which must warn that
the program still looks for its catalogs under the configured prefix."""
import argparse
import filecmp
import os
import pathlib
import re
import shutil
import stat
import struct
import subprocess
import sys

import readme_examples

# Installed path (relative to the prefix) -> the file it is a copy of, in the
# source tree or, from "build/", in the build tree.
VERBATIM = {
    "share/man/man1/ostrel.1": "build/doc/ostrel.1",
    "share/bash-completion/completions/ostrel": "build/completions/bash/ostrel",
    "share/zsh/site-functions/_ostrel": "build/completions/zsh/_ostrel",
    "share/fish/vendor_completions.d/ostrel.fish": "build/completions/fish/ostrel.fish",
    "share/doc/ostrel/LICENSE": "LICENSE",
    "share/doc/ostrel/README.md": "README.md",
    "share/doc/ostrel/NEWS": "NEWS",
}
PROGRAM = "bin/ostrel"
CATALOG = "share/locale/{}/LC_MESSAGES/ostrel.mo"
UTF8_LOCALE = "C.UTF-8"


def run(argv, **kwargs):
    result = subprocess.run(argv, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit(f"{' '.join(map(str, argv))} failed ({result.returncode}):\n"
                 f"{result.stdout}{result.stderr}")
    return result


def languages(source):
    """The languages of po/LINGUAS: one a line, "#" comments and blanks left out."""
    linguas = source / "po" / "LINGUAS"
    if not linguas.exists():
        return []
    lines = (line.strip() for line in linguas.read_text(encoding="utf-8").splitlines())
    return [line for line in lines if line and not line.startswith("#")]


def files_under(root):
    return sorted(str(p.relative_to(root)) for p in root.rglob("*") if not p.is_dir())


def translation(mo_path, msgid):
    """The msgstr of msgid in a compiled catalog, or None."""
    data = mo_path.read_bytes()
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">"
    count, ids_at, strs_at = struct.unpack(order + "3I", data[8:20])
    for i in range(count):
        length, offset = struct.unpack(order + "2I", data[ids_at + 8 * i:ids_at + 8 * i + 8])
        if data[offset:offset + length] == msgid.encode():
            length, offset = struct.unpack(order + "2I", data[strs_at + 8 * i:strs_at + 8 * i + 8])
            return data[offset:offset + length].decode("utf-8")
    return None


def mode_problems(root, programs):
    """Modes that are not those of an installed tree: directories 755,
    programs 755, everything else 644."""
    problems = []
    for path in sorted(root.rglob("*")):
        name = str(path.relative_to(root))
        want = 0o755 if path.is_dir() or name in programs else 0o644
        mode = stat.S_IMODE(path.stat().st_mode)
        if mode != want:
            problems.append(f"{name} has mode {mode:03o}, not {want:03o}")
    return problems


def program_env(**settings):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("LC_", "LANG")) and k != "LOCPATH"}
    env.update(settings)
    return env


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--source", required=True, type=pathlib.Path)
    parser.add_argument("--work", required=True, type=pathlib.Path,
                        help="scratch directory for the build and the install trees")
    parser.add_argument("--generator", default="Ninja")
    parser.add_argument("--cmake-arg", action="append", default=[],
                        help="a further configure argument, such as the compilers")
    args = parser.parse_args()

    source = args.source.resolve()
    work = args.work.resolve()
    build, prefix, stage = work / "build", work / "prefix", work / "stage"
    for tree in (prefix, stage):
        shutil.rmtree(tree, ignore_errors=True)

    # The build is kept between runs, so that a rerun only rebuilds what changed.
    run([args.cmake, "-S", source, "-B", build, "-G", args.generator,
         f"-DCMAKE_INSTALL_PREFIX={prefix}", "-DBUILD_TESTING=OFF", "-DOSTREL_BENCH=OFF",
         *args.cmake_arg])
    run([args.cmake, "--build", build])
    # The modes of what is installed must not depend on the umask.
    previous = os.umask(0o077)
    try:
        run([args.cmake, "--install", build], env=dict(os.environ, DESTDIR=str(stage)))
        run([args.cmake, "--install", build])
    finally:
        os.umask(previous)

    failures = []
    langs = languages(source)
    expected = sorted([PROGRAM, *VERBATIM, *(CATALOG.format(lang) for lang in langs)])
    installed = files_under(prefix)
    if installed != expected:
        missing = sorted(set(expected) - set(installed))
        extra = sorted(set(installed) - set(expected))
        failures.append(f"installed tree differs: missing {missing}, unexpected {extra}")

    staged_prefix = stage / prefix.relative_to(prefix.anchor)
    if files_under(stage) != [str(staged_prefix.relative_to(stage) / f) for f in installed]:
        failures.append(f"DESTDIR install: {files_under(stage)} instead of {installed} "
                        f"under {staged_prefix.relative_to(stage)}")
    for name in installed:
        staged = staged_prefix / name
        if staged.exists() and not filecmp.cmp(prefix / name, staged, shallow=False):
            failures.append(f"DESTDIR install: {name} differs")

    failures += mode_problems(prefix, {PROGRAM})

    for name, origin in VERBATIM.items():
        copied = build / origin[len("build/"):] if origin.startswith("build/") else source / origin
        if (prefix / name).exists() and not filecmp.cmp(prefix / name, copied, shallow=False):
            failures.append(f"{name} is not a copy of {origin}")

    program = prefix / PROGRAM
    if not os.access(program, os.X_OK):
        failures.append(f"{PROGRAM} is not executable")
    else:
        greeting = subprocess.run([program], env=program_env(LC_ALL="C"),
                                  capture_output=True, text=True)
        if (greeting.returncode, greeting.stdout) != (0, "Hello, world!\n"):
            failures.append(f"{PROGRAM}: status {greeting.returncode}, output "
                            f"{greeting.stdout!r}, errors {greeting.stderr!r}")

        catalogs = [(lang, prefix / CATALOG.format(lang)) for lang in langs]
        catalogs = [(lang, mo) for lang, mo in catalogs if mo.exists()]
        if not catalogs:
            print("NOTICE: po/ has no catalogs yet: catalog lookup not checked")
        for lang, mo in catalogs:
            wanted = translation(mo, "Hello, world!")
            if not wanted:
                print(f"NOTICE: the {lang} catalog does not translate \"Hello, world!\"")
                continue
            env = program_env(LANGUAGE=lang, LC_ALL=UTF8_LOCALE)
            greeting = subprocess.run([program], env=env, capture_output=True)
            got = greeting.stdout.decode("utf-8", "replace")
            if got != wanted + "\n":
                failures.append(f"LANGUAGE={lang} LC_ALL={UTF8_LOCALE} {PROGRAM}: "
                                f"{got!r} instead of {wanted + chr(10)!r}")

    # The README's examples, with the program installed and first on the PATH.
    env = program_env(PATH=f"{prefix / 'bin'}:{os.environ.get('PATH', '/usr/bin:/bin')}")
    env.pop("LANGUAGE", None)
    env.pop("POSIXLY_CORRECT", None)
    readme = (source / "README.md").read_text(encoding="utf-8")
    failures += readme_examples.run(readme, env)
    print(f"{len(readme_examples.examples(readme))} README examples run")

    # Installing under another prefix moves the files, not the catalog
    # directory compiled into the program: the install step says so.
    moved = work / "moved"
    shutil.rmtree(moved, ignore_errors=True)
    result = run([args.cmake, "--install", build, "--prefix", moved])
    said = " ".join((result.stdout + result.stderr).split())
    warning = (f"Installing into the prefix {moved}, but ostrel was configured for the "
               f"prefix {prefix}: the installed program looks for its message catalogs in "
               f"{prefix}/share/locale")
    if warning not in said:
        failures.append(f"cmake --install --prefix {moved} does not warn:\n{said}")
    if sorted(files_under(moved)) != installed:
        failures.append(f"cmake --install --prefix {moved} installed {files_under(moved)}")
    # The configured prefix, however spelt, is no cause for the warning.
    quiet = run([args.cmake, "--install", build, "--prefix", f"{prefix}/"],
                env=dict(os.environ, DESTDIR=str(stage)))
    if re.search("Warning", quiet.stdout + quiet.stderr):
        failures.append(f"a DESTDIR install under the configured prefix warns:\n"
                        f"{quiet.stdout}{quiet.stderr}")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
