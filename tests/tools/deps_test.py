#!/usr/bin/env python3
"""Runs tools/deps against stand-ins for dpkg, dpkg-query, apt-get, sudo and sleep
on the PATH, so that nothing is installed: with every package present it must
do nothing; with one missing, while another package manager holds the
package lists' lock for a while, it must wait and then install that package
with apt's lock timeout for dpkg's lock; a lock held for good, or any other
failure, must end it with apt-get's log; the ci tier and --cross add the cross
builds' architectures that dpkg does not know, if the machine's release has
them.  A package of a larger tier is left alone by the smaller ones, and
--print lists a tier and installs nothing."""
import argparse
import os
import pathlib
import subprocess
import sys
import tempfile

FAKES = {
    # Every package is installed except the one named in $MISSING.
    "dpkg-query": """#!/bin/sh
for last; do :; done
[ "$last" = "$MISSING" ] && exit 1
printf 'ii '
""",
    # "update" fails for the lock as often as $LOCKED_UPDATES says.
    "apt-get": """#!/bin/sh
echo "apt-get $*" >>"$CALLS"
case " $* " in
  *" update "*)
    n=$(cat "$COUNT" 2>/dev/null || echo 0)
    echo $((n + 1)) >"$COUNT"
    if [ "$n" -lt "$LOCKED_UPDATES" ]; then
      echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)"
      exit 100
    fi ;;
esac
exit 0
""",
    # dpkg knows the foreign architectures in $FOREIGN.
    "dpkg": """#!/bin/sh
case $1 in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) printf '%s\\n' $FOREIGN ;;
  *) echo "dpkg $*" >>"$CALLS" ;;
esac
""",
    # The package lists are those in $LISTS.
    "apt-config": """#!/bin/sh
echo "lists='$LISTS'"
""",
    # Each Debian architecture's multiarch tuple, as dpkg-architecture -f -aA
    # -qDEB_HOST_MULTIARCH gives it, with its rest made up; none for others.
    "dpkg-architecture": """#!/bin/sh
for arg; do case $arg in -a*) arch=${arg#-a} ;; esac; done
case $arch in
  amd64) echo x86_64-linux-tuple ;;
  arm64|armel|armhf|i386|mips64el|mipsel|ppc64el|s390x|riscv64) echo "$arch-linux-tuple" ;;
  *) exit 1 ;;
esac
""",
    "sudo": '#!/bin/sh\nexec "$@"\n',
    "sleep": '#!/bin/sh\necho "sleep $*" >>"$CALLS"\n',
}

# Arguments, the package missing, updates refused for the lock -> exit
# status, and what the calls must contain (None: nothing may run or be said).
INSTALL = "-o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "
CASES = [
    ("nothing missing", [], "", 0, 0, None),
    ("lock held for a while", [], "cmake", 3, 0, ["sleep 5", INSTALL + "cmake"]),
    ("lock held for good", [], "cmake", 10000, 1, ["sleep 5"]),
    # Each tier installs its own packages and no larger tier's.
    ("test package, build tier", [], "zsh", 0, 0, None),
    ("test package, test tier", ["--test"], "zsh", 0, 0, [INSTALL + "zsh"]),
    ("test package, ci tier", ["--ci"], "zsh", 0, 0, [INSTALL + "zsh"]),
    ("ci package, test tier", ["--test"], "clang", 0, 0, None),
    ("ci package, ci tier", ["--ci"], "clang", 0, 0, [INSTALL + "clang"]),
    ("unknown argument", ["--all"], "", 0, 2, []),
    # A cross build's compiler is named by the target's triplet: its multiarch
    # tuple, but for i386, whose cross compilers are built for the i686.
    ("cross compiler", ["--cross", "i386"], "g++-i686-linux-tuple", 0, 0,
     [INSTALL + "g++-i686-linux-tuple"]),
    ("cross compiler, ci tier", ["--ci"], "g++-armhf-linux-tuple", 0, 0,
     [INSTALL + "g++-armhf-linux-tuple"]),
    ("cross, no architecture", ["--cross"], "", 0, 2, []),
    ("cross, no such architecture", ["--cross", "vax"], "", 0, 2, []),
]

# The architectures of the machine's release, as its package lists say.
RELEASE = """Origin: Debian
Suite: stable
Architectures: all amd64 arm64 armel armhf i386 mips64el mipsel ppc64el s390x
Components: main
"""
CI_ARCHITECTURES = "arm64 s390x armhf ppc64el"

# What each tier must and must not list: a first build asks for no test tool,
# the tests for no other compiler or packaging tool, and no tier for the
# unversioned multilib compiler, which cannot stand beside the cross
# compilers. Each tier lists the one before it; a cross build, the tests'.
TIERS = [
    ([], {"cmake", "ninja-build", "g++", "gettext"},
     {"libgtest-dev", "python3-pytest", "valgrind", "zsh", "libbenchmark-dev",
      "python3-matplotlib"}),
    (["--test"], {"libgtest-dev", "python3-pytest", "python3-pytest-xdist",
                  "python3-hypothesis", "locales", "valgrind", "zsh", "fish"},
     {"clang", "musl-tools", "lintian", "debhelper", "rpm", "clang-tidy"}),
    (["--ci"], {"clang", "libc++-dev", "googletest", "musl-tools", "clang-tidy",
                "cppcheck", "clang-format", "lintian", "debhelper", "rpm", "rpmlint",
                "qemu-user", "g++-arm64-linux-tuple", "g++-s390x-linux-tuple",
                "g++-armhf-linux-tuple", "g++-ppc64el-linux-tuple"},
     {"g++-multilib", "gcc-multilib"}),
    (["--cross", "mips64el"], {"libgtest-dev", "googletest", "qemu-user",
                               "g++-mips64el-linux-tuple"}, {"clang", "lintian"}),
]

def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source", required=True, type=pathlib.Path)
    parser.add_argument("--work", required=True, type=pathlib.Path,
                        help="scratch directory for the stand-ins and their logs")
    args = parser.parse_args()
    args.work.mkdir(parents=True, exist_ok=True)
    failures = []
    with tempfile.TemporaryDirectory(dir=args.work) as scratch:
        scratch = pathlib.Path(scratch)
        bin_dir = scratch / "bin"
        bin_dir.mkdir()
        for name, text in FAKES.items():
            (bin_dir / name).write_text(text)
            (bin_dir / name).chmod(0o755)
        lists = scratch / "lists"
        lists.mkdir()
        (lists / "mirror.example_debian_dists_bookworm_InRelease").write_text(RELEASE)
        def deps(name, arguments, missing, locked=0, foreign=CI_ARCHITECTURES + " i386"):
            calls, count = scratch / f"{name}.calls", scratch / f"{name}.count"
            env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}", MISSING=missing,
                       LOCKED_UPDATES=str(locked), CALLS=str(calls), COUNT=str(count),
                       FOREIGN=foreign, LISTS=f"{lists}/")
            result = subprocess.run(["sh", args.source / "tools" / "deps", *arguments],
                                    env=env, capture_output=True, text=True, timeout=60)
            return result, calls.read_text() if calls.exists() else ""

        for name, arguments, missing, locked, status, wanted in CASES:
            result, made = deps(name, arguments, missing, locked)
            if result.returncode != status:
                failures.append(f"{name}: status {result.returncode}, not {status}:\n"
                                f"{result.stderr}")
            for call in wanted or []:
                if call not in made:
                    failures.append(f"{name}: no call with {call!r} among:\n{made}")
            if wanted is None and (made or result.stdout or result.stderr):
                failures.append(f"{name}: ran {made!r} and said {result.stderr!r}")
            if status == 1 and "Could not get lock" not in result.stderr:
                failures.append(f"{name}: apt-get's log not shown:\n{result.stderr}")

        # The cross builds download their architectures' C library packages:
        # where dpkg lacks one, the ci tier or --cross adds it and updates the
        # package lists, unless the machine's release has no such
        # architecture; the test tier leaves dpkg alone.
        update = "apt-get -o DPkg::Lock::Timeout=600 update"
        for name, arguments, foreign, added in [
                ("ci tier", ["--ci"], "s390x armhf ppc64el", "arm64"),
                ("cross", ["--cross", "mipsel"], "", "mipsel"),
                ("cross, not in the release", ["--cross", "riscv64"], "", None),
                ("test tier", ["--test"], "", None)]:
            result, made = deps(f"architecture unknown, {name}", arguments, "", foreign=foreign)
            wanted = f"dpkg --add-architecture {added}\n{update}" if added else ""
            if (result.returncode != 0 or INSTALL in made or made.count("add-architecture")
                    != bool(added) or not made.startswith(wanted) or bool(made) != bool(added)):
                failures.append(f"architecture unknown, {name}: status {result.returncode},"
                                f" ran {made!r}, said {result.stderr!r}")

        listed = []
        for arguments, present, absent in TIERS:
            # Even with a package of the tier missing, --print only prints.
            name = " ".join(["print", *arguments])
            result, made = deps(name, [*arguments, "--print"], "clang")
            packages = result.stdout.split("\n")
            if result.returncode != 0 or made or result.stderr or packages[-1] != "":
                failures.append(f"{name}: status {result.returncode}, ran {made!r}, "
                                f"said {result.stderr!r}, printed {result.stdout!r}")
            packages = set(packages[:-1])
            if missed := present - packages:
                failures.append(f"{name}: lacks {sorted(missed)}")
            if extra := absent & packages:
                failures.append(f"{name}: lists {sorted(extra)}")
            smaller = listed[1 if "--cross" in arguments else -1] if listed else set()
            if not smaller <= packages:
                failures.append(f"{name}: lacks the smaller tier's {sorted(smaller - packages)}")
            listed.append(packages)
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(CASES) + 4 + len(TIERS)} cases, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
