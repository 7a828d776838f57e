"""The README's examples: each "$ command" line of its console blocks with
the lines that follow it, what the command writes on standard output and
standard error together.  run() runs them as a user would, through the
shell, with the installed program first on the PATH."""
import re
import subprocess


def examples(readme):
    """(command, expected output) for each example of the console blocks."""
    found = []
    for block in re.findall(r"^```console\n(.*?)^```", readme, re.M | re.S):
        for line in block.splitlines():
            if line.startswith("$ "):
                found.append([line[2:], ""])
            elif found:
                found[-1][1] += line + "\n"
    return [tuple(example) for example in found]


def run(readme, env):
    """The failures of the README's examples, run under env."""
    failures = []
    cases = examples(readme)
    if not cases:
        failures.append("the README has no console examples")
    for command, expected in cases:
        result = subprocess.run(["sh", "-c", command], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        got = result.stdout.decode("utf-8", "replace")
        if got != expected:
            failures.append(f"README example $ {command}\n  expected: {expected!r}\n"
                            f"  got:      {got!r}")
    return failures
