#!/usr/bin/env python3
"""Configures the source tree for the prefixes /usr and /usr/local, installs
its completions into a staging tree, and checks that each shell finds its
completion where it was installed, by itself: in a mount namespace where the
staged tree lies over the prefix, each shell, started with no setting of a
user's, looks the completion up on its own search path.  Where the install
said, in one line, that a shell does not look there, that shell must find
nothing, and must find the completion once XDG_DATA_DIRS is set as the line
advises."""
import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys

from complete import offers

SKIP = 77

# Prefix -> the shells that the install says do not look under it: Debian's
# fish searches no directory under /usr/local unless XDG_DATA_DIRS lists one.
PREFIXES = [
    ("/usr", set()),
    ("/usr/local", {"fish"}),
]

ADVICE = re.compile(r"^(bash|zsh|fish) does not look for completions in (/\S+): (.*)$", re.M)

# Lays the staged tree ($1, holding the prefix $2) over the prefix, read
# only, and runs the rest of the arguments there.
OVERLAY = ('mount -t overlay overlay -o "lowerdir=$1$2:$2" "$2" 2>/dev/null || exit 125; '
           'shift 2; exec "$@"')


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--generator", default="Ninja")
    parser.add_argument("--source", required=True, type=pathlib.Path)
    parser.add_argument("--work", required=True, type=pathlib.Path)
    parser.add_argument("--command", required=True)
    parser.add_argument("--program", required=True, type=pathlib.Path,
                        help="the built program, named as the command, put on the PATH")
    parser.add_argument("--cmake-arg", action="append", default=[])
    args = parser.parse_args()
    work = args.work.resolve()
    program = args.program.resolve()
    home = work / "home"
    shutil.rmtree(home, ignore_errors=True)
    home.mkdir(parents=True)
    # No setting of a user's: an empty home, and XDG_DATA_DIRS unset.
    env = {name: value for name, value in os.environ.items()
           if not name.startswith("XDG_")}
    env["HOME"] = str(home)
    unshare = shutil.which("unshare")

    failures = []
    unchecked = []
    line = f"{args.command} --tr"
    files = {"bash": args.command, "zsh": f"_{args.command}", "fish": f"{args.command}.fish"}
    for prefix, unseen in PREFIXES:
        name = prefix.strip("/").replace("/", "-")
        build, stage = work / name, work / f"{name}-stage"
        shutil.rmtree(stage, ignore_errors=True)
        subprocess.run([args.cmake, "-S", args.source, "-B", build, "-G", args.generator,
                        f"-DCMAKE_INSTALL_PREFIX={prefix}", f"-DOSTREL_COMMAND={args.command}",
                        "-DBUILD_TESTING=OFF", "-DOSTREL_BENCH=OFF", *args.cmake_arg],
                       check=True, stdout=subprocess.DEVNULL, env=env)
        install = subprocess.run([args.cmake, "--install", build, "--component", "completions"],
                                 capture_output=True, text=True, check=True,
                                 env=dict(env, DESTDIR=str(stage)))
        said = {advice[1]: advice for advice in ADVICE.finditer(install.stderr)}
        if set(said) != unseen:
            failures.append(f"{prefix}: the install says that {sorted(said) or 'no shell'} "
                            f"does not look there, not {sorted(unseen) or 'no shell'}:\n"
                            f"{install.stderr}")
        staged = {shell: list(stage.rglob(file)) for shell, file in files.items()}
        wrapper = [unshare or "unshare", "--mount", "--map-root-user", "sh", "-c", OVERLAY, "sh",
                   str(stage), prefix]
        # unshare fails where user namespaces are not allowed (in a chroot,
        # say), and the script with 125 where overlays are not.
        probe = subprocess.run([*wrapper, "true"], capture_output=True) if unshare else None
        if probe is None or probe.returncode != 0:
            unchecked.append(prefix)
            continue
        for shell, file in files.items():
            if len(staged[shell]) != 1:
                failures.append(f"{prefix}: {shell}: not one {file} staged: {staged[shell]}")
                continue
            installed = "/" + str(staged[shell][0].parent.relative_to(stage))
            advice = said.get(shell)
            if advice and advice[2] != installed:
                failures.append(f"{prefix}: {shell}: the install names {advice[2]}, "
                                f"not {installed}")
            found = offers(shell, None, args.command, program, [line], wrapper, env)[0]
            if found != (set() if advice else {"--traditional"}):
                failures.append(f"{prefix}: {shell}: {line!r} offers {sorted(found)} from "
                                f"{installed}, which the install "
                                f"{'says' if advice else 'does not say'} it does not search")
            # The advice that a test can follow: XDG_DATA_DIRS for the session.
            xdg = re.search(r"\(XDG_DATA_DIRS=([^)\s]+)\)", advice[3]) if advice else None
            if xdg:
                advised = dict(env, XDG_DATA_DIRS=xdg[1])
                found = offers(shell, None, args.command, program, [line], wrapper, advised)[0]
                if found != {"--traditional"}:
                    failures.append(f"{prefix}: {shell}: with XDG_DATA_DIRS={xdg[1]}, "
                                    f"{line!r} offers {sorted(found)}")
    for failure in failures:
        print("FAIL:", failure)
    if unchecked and not failures:
        print(f"SKIP: no mount namespace with an overlay here: where the shells look under "
              f"{' and '.join(unchecked)} is not checked")
        return SKIP
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
