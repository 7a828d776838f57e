#!/usr/bin/env python3
"""Configures the source tree as Debian's packaging helper configures a CMake
project (prefix /usr, its build type and install variables, the Ninja
generator), with a renamed command and install directories of a packager's
choosing, relative and absolute, installs it into a staging tree through
DESTDIR, and checks what lands there: every file in its place and nothing
named after the original command, no name of it left inside the manual page
or the completions, a program that says its new name, finds its catalogs
where they were installed, and that each shell completes by its new name."""
import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys

from install_test import files_under, languages, program_env, run, translation

COMMAND = "greet"
# As the helper passes them, and then the packager's own choices.
HELPER_ARGS = [
    "-DCMAKE_INSTALL_PREFIX=/usr", "-DCMAKE_BUILD_TYPE=None",
    "-DCMAKE_INSTALL_SYSCONFDIR=/etc", "-DCMAKE_INSTALL_LOCALSTATEDIR=/var",
    "-DCMAKE_EXPORT_NO_PACKAGE_REGISTRY=ON", "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF",
    "-DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON", "-DFETCHCONTENT_FULLY_DISCONNECTED=ON",
    "-DCMAKE_INSTALL_RUNSTATEDIR=/run", "-DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON",
    "-DCMAKE_INSTALL_LIBDIR=lib/" + subprocess.run(
        ["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], capture_output=True, text=True,
        check=True).stdout.strip(),
]
DIRS = {
    "BINDIR": "games",
    "DATADIR": "/usr/share",
    "MANDIR": "/usr/share/man",
    "DOCDIR": f"share/doc/{COMMAND}-common",
    "LOCALEDIR": f"share/{COMMAND}/locale",
}
PACKAGER_ARGS = [f"-DCMAKE_INSTALL_{name}={value}" for name, value in DIRS.items()] + [
    f"-DOSTREL_COMMAND={COMMAND}",
    "-DBUILD_TESTING=OFF", "-DOSTREL_BENCH=OFF",  # as with DEB_BUILD_OPTIONS=nocheck
]

PROGRAM = f"usr/games/{COMMAND}"
PAGE = f"usr/share/man/man1/{COMMAND}.1"
COMPLETIONS = {
    "bash": f"usr/share/bash-completion/completions/{COMMAND}",
    "zsh": f"usr/share/zsh/vendor-completions/_{COMMAND}",
    "fish": f"usr/share/fish/vendor_completions.d/{COMMAND}.fish",
}
FILES = [PROGRAM, PAGE, *COMPLETIONS.values(),
         f"usr/share/doc/{COMMAND}-common/README.md", f"usr/share/doc/{COMMAND}-common/NEWS",
         f"usr/share/doc/{COMMAND}-common/LICENSE"]
CATALOGS = f"/usr/share/{COMMAND}/locale"
CATALOG = CATALOGS[1:] + "/{}/LC_MESSAGES/" + COMMAND + ".mo"

# The addresses and the display name are settings of their own, and keep the
# original name; every other "ostrel" in an installed file is a fault.
KEPT = ["ostrel-bugs@quorvin.example.org", "https://ostrel.quorvin.example.org/",
        "Quorvin Ostrel"]


def left_over_names(text):
    """The lines of text that still name the original command."""
    for kept in KEPT:
        text = text.replace(kept, "").replace(kept.replace("-", "\\-"), "")
    return [line for line in text.splitlines() if re.search("ostrel", line, re.I)]


def in_namespace(stage, argv, env=None):
    """Runs argv with the staged usr/share mounted over /usr/share, where the
    program looks for its catalogs, in a mount namespace of its own (nothing
    that the program reads at run time other than its catalogs lives there)."""
    script = 'mount --bind "$1" /usr/share || exit 125; shift; exec "$@"'
    return subprocess.run(
        ["unshare", "--mount", "--map-root-user", "sh", "-c", script, "sh",
         str(stage / "usr/share"), *map(str, argv)], env=env, capture_output=True)


def namespace_refusal(stage):
    """Why in_namespace cannot run here, or None: unshare is refused in a
    chroot and where unprivileged user namespaces are turned off, and a bind
    mount may be refused inside."""
    if shutil.which("unshare") is None:
        return "unshare is not installed"
    probe = in_namespace(stage, ["true"])
    if probe.returncode == 125:
        return "mount --bind is refused in a user namespace"
    if probe.returncode != 0:
        said = probe.stderr.decode("utf-8", "replace").strip()
        return f"unshare --mount --map-root-user: {said or probe.returncode}"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--source", required=True, type=pathlib.Path)
    parser.add_argument("--work", required=True, type=pathlib.Path)
    parser.add_argument("--cmake-arg", action="append", default=[])
    args = parser.parse_args()
    source = args.source.resolve()
    work = args.work.resolve()
    build, stage = work / "build", work / "stage"
    shutil.rmtree(stage, ignore_errors=True)

    configured = run([args.cmake, "-S", source, "-B", build, "-G", "Ninja",
                      *HELPER_ARGS, *PACKAGER_ARGS, *args.cmake_arg])
    failures = []
    said = configured.stdout + configured.stderr
    unused = re.search(r"Manually-specified variables were not used.*?\n\n(.*?)\n\n", said, re.S)
    for name in DIRS:
        if unused and f"CMAKE_INSTALL_{name}" in unused.group(1):
            failures.append(f"CMake says CMAKE_INSTALL_{name} was not used")
    run([args.cmake, "--build", build])
    run([args.cmake, "--install", build], env=dict(os.environ, DESTDIR=str(stage)))

    expected = sorted(FILES + [CATALOG.format(lang) for lang in languages(source)])
    installed = files_under(stage)
    if installed != expected:
        failures.append(f"installed tree differs: missing {sorted(set(expected) - set(installed))}"
                        f", unexpected {sorted(set(installed) - set(expected))}")
    named = [p for p in installed if "ostrel" in p]
    if named:
        failures.append(f"installed under the original name: {named}")
    for name in [PAGE, *COMPLETIONS.values()]:
        path = stage / name
        lines = left_over_names(path.read_text(encoding="utf-8")) if path.exists() else []
        if lines:
            failures.append(f"{name} still names ostrel: {lines}")
    page = (stage / PAGE).read_text(encoding="utf-8") if (stage / PAGE).exists() else ""
    if not re.search(rf"^\.SH NAME\n{COMMAND} \\- ", page, re.M):
        failures.append(f"the NAME section of {PAGE} does not name {COMMAND}")
    if not re.search(rf"^\.TH {COMMAND.upper()} 1 ", page, re.M):
        failures.append(f"the title line of {PAGE} does not name {COMMAND.upper()}")
    if f"{CATALOGS.replace('-', chr(92) + '-')}/" not in page:
        failures.append(f"the FILES section of {PAGE} does not name {CATALOGS}")

    program = stage / PROGRAM
    if not program.exists():
        failures.append(f"{PROGRAM} is missing")
    else:
        data = program.read_bytes()
        if f"{CATALOGS}\0".encode() not in data:
            failures.append(f"{PROGRAM} does not look for its catalogs in {CATALOGS}")
        env = program_env(LC_ALL="C")
        shown = subprocess.run([program, "--help"], env=env, capture_output=True, text=True)
        if not shown.stdout.startswith(f"Usage: {program} "):
            failures.append(f"{PROGRAM} --help: {shown.stdout[:80]!r}")
        shown = subprocess.run([program, "--version"], env=env, capture_output=True, text=True)
        if not shown.stdout.startswith(f"{COMMAND} (Quorvin Ostrel) "):
            failures.append(f"{PROGRAM} --version: {shown.stdout[:80]!r}")
        # Started by its bare name, as from the PATH, it says that name.
        path_env = program_env(LC_ALL="C", PATH=str(program.parent))
        shown = subprocess.run([COMMAND, "--help"], env=path_env, capture_output=True, text=True)
        if not shown.stdout.startswith(f"Usage: {COMMAND} "):
            failures.append(f"{COMMAND} --help from the PATH: {shown.stdout[:80]!r}")

        # The catalogs, found where the program was built to look for them.
        checked = 0
        refusal = namespace_refusal(stage)
        if refusal:
            print(f"NOTICE: {refusal}: the staged catalogs are not looked up")
        for lang in [] if refusal else languages(source):
            mo = stage / CATALOG.format(lang)
            wanted = translation(mo, "Hello, world!") if mo.exists() else None
            if not wanted:
                continue
            greeted = in_namespace(stage, [program],
                                   program_env(LANGUAGE=lang, LC_ALL="C.UTF-8"))
            checked += 1
            got = greeted.stdout.decode("utf-8", "replace")
            if got != wanted + "\n":
                failures.append(f"LANGUAGE={lang} {PROGRAM}: {got!r} instead of {wanted!r}, "
                                f"{greeted.stderr.decode('utf-8', 'replace')}")
        print(f"catalogs looked up in {checked} languages")

    # Each shell completes the new name with the installed completion.
    for shell, name in COMPLETIONS.items():
        completed = subprocess.run(
            [sys.executable, source / "tests" / "completions" / "complete.py",
             "--shell", shell, "--completion", stage / name, "--command", COMMAND,
             "--program", stage / PROGRAM],
            capture_output=True, text=True)
        if completed.returncode != 0:
            failures.append(f"{shell} does not complete {COMMAND}:\n{completed.stdout}"
                            f"{completed.stderr}")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
