#!/usr/bin/env python3
"""Runs tools/deps against stand-ins for dpkg-query, apt-get, sudo and sleep
on the PATH, so that nothing is installed: with every package present it must
do nothing; with one missing, while another package manager holds the
package lists' lock for a while, it must wait and then install that package
with apt's lock timeout for dpkg's lock; a lock held for good, or any other
failure, must end it with apt-get's log."""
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
    # The cross builds' architectures are known already; nothing is added.
    "dpkg": """#!/bin/sh
case $1 in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) printf 'arm64\\ns390x\\n' ;;
  *) echo "dpkg $*" >>"$CALLS" ;;
esac
""",
    "sudo": '#!/bin/sh\nexec "$@"\n',
    "sleep": '#!/bin/sh\necho "sleep $*" >>"$CALLS"\n',
}

# Packages missing, updates refused for the lock -> exit status, and what the
# calls must contain.
CASES = [
    ("nothing missing", "", 0, 0, []),
    ("lock held for a while", "zsh", 3, 0,
     ["sleep 5", "-o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends zsh"]),
    ("lock held for good", "zsh", 10000, 1, ["sleep 5"]),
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
        for name, missing, locked, status, wanted in CASES:
            calls, count = scratch / f"{name}.calls", scratch / f"{name}.count"
            env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}", MISSING=missing,
                       LOCKED_UPDATES=str(locked), CALLS=str(calls), COUNT=str(count))
            result = subprocess.run(["sh", args.source / "tools" / "deps"], env=env,
                                    capture_output=True, text=True, timeout=60)
            made = calls.read_text() if calls.exists() else ""
            if result.returncode != status:
                failures.append(f"{name}: status {result.returncode}, not {status}:\n"
                                f"{result.stderr}")
            for call in wanted:
                if call not in made:
                    failures.append(f"{name}: no call with {call!r} among:\n{made}")
            if not missing and (made or result.stdout or result.stderr):
                failures.append(f"{name}: ran {made!r} and said {result.stderr!r}")
            if status and "Could not get lock" not in result.stderr:
                failures.append(f"{name}: apt-get's log not shown:\n{result.stderr}")
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(CASES)} cases, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
