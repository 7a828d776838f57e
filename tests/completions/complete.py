#!/usr/bin/env python3
"""Runs a shell's completion of the command in that shell itself, one case
per line of the table below: bash through the function that the completion
registers, zsh through its completion system in a pseudo-terminal (the zpty
module), fish through "complete -C"; zsh and fish find the file by the
command's name in its directory, as they find an installed one.  A shell that is not installed is a
failure: tools/deps --test installs all three."""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent

SHORT = {"-g", "-t"}
LONG = {"--greeting", "--help", "--traditional", "--version"}
ALL = SHORT | LONG
NONE = set()

# Line before the cursor ({} is the command) -> the words offered, with a
# trailing "=" left off (bash offers "--greeting=").  A dict gives a shell's
# own answer where the shells' conventions differ.
CASES = [
    # Options, long and short, and abbreviations.
    ("{} -", ALL),
    ("{} --", LONG),
    ("{} --tr", {"--traditional"}),
    ("{} --g", {"--greeting"}),
    ("{} --x", NONE),
    ("{} -t -", ALL),                   # the last -t or -g wins: both repeat
    ("{} --help=x -", ALL),             # rejected, and the scan goes on
    # The option argument of -g and --greeting, and what follows it.
    ("{} -g ", NONE),                   # free text: nothing to offer
    ("{} -g -", NONE),
    ("{} -tg ", NONE),                  # a cluster ending in -g
    ("{} --greeting ", NONE),
    ("{} --gre ", NONE),                # abbreviation of --greeting
    ("{} --greeting=", NONE),
    ("{} --greeting=H", NONE),
    ("{} -gHi -", ALL),                 # argument attached to -g
    ("{} --greeting=Hi -", ALL),
    ("{} --gre x -", ALL),              # the abbreviation took x
    ("{} -g --help -", ALL),            # "--help" is the greeting here
    # Nothing after --help, --version or "--", and no operands.
    ("{} --help ", NONE),
    ("{} --help -", NONE),
    ("{} --he -", NONE),                # abbreviation of --help
    ("{} --vers -", NONE),              # abbreviation of --version
    ("{} -t --version -", NONE),
    ("{} -- -", NONE),
    ("{} ", {"zsh": ALL, "bash": NONE, "fish": NONE}),  # zsh lists options here
]


# bash-completion's loader, which finds a completion on its search path.
BASH_LOADER = "/usr/share/bash-completion/bash_completion"


def offers(shell, completion, command, program, lines, wrapper=(), env=None):
    """The words offered for each line, as one set per line.  With completion
    None the shell looks the completion up on its own search path, as at a
    user's first Tab: started without --no-config and the like, under env,
    which should hold no setting of a user's.  wrapper runs the shell under
    another command."""
    if shell == "bash":
        argv = ["bash", "--norc", "--noprofile", HERE / "bash_complete.bash",
                completion or BASH_LOADER, command, *lines]
    elif shell == "zsh":
        argv = ["zsh", "-f", HERE / "zsh_complete.zsh", completion.parent if completion else "",
                *lines]
    else:
        # Found as fish finds it: by the command's name in its directory,
        # once the command is on the PATH.
        script = ('for line in $argv[2..-1]; echo "<case>"; '
                  'complete -C $line | string replace -r "\\t.*" "" '
                  '| string replace -r "^" "<hit>"; end; true')
        if completion:
            argv = ["fish", "--no-config", "-c",
                    "set -p fish_complete_path (dirname $argv[1]); " + script, completion]
        else:
            argv = ["fish", "-c", script, ""]
        argv += lines
    env = dict(env or os.environ)
    env["PATH"] = f"{program.parent}:{env.get('PATH', '/usr/bin:/bin')}"
    argv = [*wrapper, *map(str, argv)]
    run = subprocess.run(argv, capture_output=True, text=True, timeout=120,
                         stdin=subprocess.DEVNULL, env=env)
    if run.returncode != 0:
        sys.exit(f"{shell} failed ({run.returncode}):\n{run.stdout}{run.stderr}")
    answers = []
    for line in run.stdout.splitlines():
        if line == "<case>":
            answers.append(set())
        elif line.startswith("<hit>") and answers:
            answers[-1].add(line[len("<hit>"):].removesuffix("="))
    if len(answers) != len(lines):
        sys.exit(f"{shell} answered {len(answers)} of {len(lines)} lines:\n"
                 f"{run.stdout}{run.stderr}")
    return answers


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--shell", required=True, choices=["bash", "zsh", "fish"])
    parser.add_argument("--completion", required=True, type=pathlib.Path,
                        help="the completion file, under the name its shell looks for")
    parser.add_argument("--command", required=True)
    parser.add_argument("--program", required=True, type=pathlib.Path,
                        help="the built program, named as the command, put on the PATH")
    args = parser.parse_args()
    if args.program.name != args.command:
        sys.exit(f"the program {args.program} is not named {args.command}")
    if shutil.which(args.shell) is None:
        print(f"FAIL: {args.shell} is not installed (tools/deps --test installs it)")
        return 1

    lines = [line.format(args.command) for line, _ in CASES]
    failures = 0
    answers = offers(args.shell, args.completion.resolve(), args.command,
                     args.program.resolve(), lines)
    for (line, expected), offered in zip(CASES, answers):
        if isinstance(expected, dict):
            expected = expected[args.shell]
        if offered != expected:
            failures += 1
            print(f"FAIL: {args.shell}: {line.format(args.command)!r}\n"
                  f"  expected: {' '.join(sorted(expected))}\n"
                  f"  offered:  {' '.join(sorted(offered))}")
    print(f"{len(CASES) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
