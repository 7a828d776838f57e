#!/usr/bin/env python3
"""Start-up cost of ostrel against two baselines: a C program that makes only
the calls any program with the same job must make (locale, catalog, lookup,
conversion, wide output), and the same program with the calls of ostrel's
required behaviour as well (the invocation names, one environment variable,
an exit handler that closes the streams). Beside them, the peers /bin/true,
/bin/echo hello and printf hello.

For each locale and action it measures, for both programs:
  - instructions executed, counted by callgrind (repeatable from run to run;
    the dynamic loader is included, since callgrind starts at its entry);
  - whole-process wall time, the median of many runs, ostrel and baseline
    interleaved so that drift in the machine's speed hits both alike;
  - peak resident memory, through the static launcher bench/maxrss.c: the
    kernel starts a new program's peak at the size of the process that
    executed it, so the ru_maxrss that os.wait4 gives for a child of this
    interpreter is the interpreter's own. The launcher gives ru_maxrss and
    the resident set at exit counted page by page; the difference column is
    the second's, since ru_maxrss comes from approximate per-CPU counters.

The baseline only prints its greeting, whatever it is asked. The figures
judge nothing: the budgets are the tests of tests/perf (ctest -L budget),
which count every command path against the required-behaviour baseline.
"""
import argparse
import os
import pathlib
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ACTIONS = [("greeting", []), ("-t", ["-t"]), ("-g TEXT", ["-g", "Hi"]), ("--help", ["--help"]),
           ("--version", ["--version"])]


def environments(locpath):
    """Name and environment of each locale measured. The catalog locale needs
    the test locales (LOCPATH); the others must not have it, since with
    LOCPATH set the C library looks for locales there only."""
    envs = [("C", {"LC_ALL": "C"}), ("C.UTF-8", {"LC_ALL": "C.UTF-8"})]
    if locpath:
        envs.append(("de_DE.UTF-8", {"LC_ALL": "de_DE.UTF-8", "LOCPATH": locpath}))
    return envs


def instructions(program, args, env, keep):
    """Total of callgrind's Ir event for one run, or None without valgrind."""
    if shutil.which("valgrind") is None:
        return None
    with tempfile.TemporaryDirectory() as tmp:
        out = pathlib.Path(tmp) / "callgrind.out"
        subprocess.run(["valgrind", "--tool=callgrind", "--quiet",
                        f"--callgrind-out-file={out}", program] + args,
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
        text = out.read_text()
        if keep is not None:
            shutil.copy(out, keep)
    match = re.search(r"^(?:totals|summary): (\d+)", text, re.M)
    if match is None:
        raise RuntimeError(f"no instruction total in callgrind's output for {program}")
    return int(match.group(1))


def spawn_once(program, args, env):
    """Wall time of one whole run in nanoseconds, output to /dev/null."""
    actions = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)]
    start = time.perf_counter_ns()
    pid = os.posix_spawn(program, [program] + args, env, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter_ns() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{program} {' '.join(args)} failed")
    return elapsed


def wall_times(programs, args, env, runs):
    """Median wall time in microseconds of each program, runs interleaved."""
    return wall_times_of([(p, args) for p in programs], env, runs)


def peak_memory(maxrss, program, args, env, runs):
    """Medians in KiB of ru_maxrss and of the resident set at exit; the
    second falls back to the first where the launcher could not trace."""
    peaks, finals = [], []
    for _ in range(runs):
        out = subprocess.run([maxrss, program] + args, env=env, check=True,
                             capture_output=True, text=True).stdout.split()
        peaks.append(int(out[0]))
        finals.append(int(out[1]) if out[1] != "-" else int(out[0]))
    return statistics.median(peaks), statistics.median(finals)


def first_line(program, args, env):
    out = subprocess.run([program] + args, env=env, capture_output=True, check=True).stdout
    return out.decode("utf-8", "replace").split("\n", 1)[0]


def needed_objects(program):
    if shutil.which("readelf") is None:
        return None
    out = subprocess.run(["readelf", "-d", program], capture_output=True, text=True,
                         check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def fmt_ratio(a, b):
    return "n/a" if a is None or b is None else f"{a / b:.3f}"


def fmt_int(v):
    return "n/a" if v is None else f"{v:,}"


PEERS = [("/bin/true", []), ("/bin/echo", ["hello"]), ("/usr/bin/printf", ["hello"])]


def print_peers(opts, runs):
    """Instructions and wall time of ostrel's greeting beside the peers, in
    each locale: the installed build in C and C.UTF-8, the fixture build in
    the catalog locale; the peers are taken as the system has them."""
    peers = [(p, a) for p, a in PEERS if os.access(p, os.X_OK)]
    print()
    print("Peers, against ostrel's greeting (instructions; wall µs, "
          "medians, interleaved with ostrel):")
    print()
    print("| locale | program | instructions | ostrel / program | wall µs | ostrel / program |")
    print("|---|---|---:|---:|---:|---:|")
    for locale, env in environments(opts.locpath):
        program = opts.program
        if "LOCPATH" in env:
            if not opts.fixture_program:
                continue
            program = opts.fixture_program
        ostrel_ins = instructions(program, [], env, None)
        for peer, args in peers:
            ins = instructions(peer, args, env, None)
            wall = wall_times_of([(program, []), (peer, args)], env, runs)
            name = " ".join([peer] + args)
            print(f"| {locale} | {name} | {fmt_int(ins)} | {fmt_ratio(ostrel_ins, ins)} "
                  f"| {wall[1]:.0f} | {fmt_ratio(wall[0], wall[1])} |", flush=True)


def wall_times_of(commands, env, runs):
    """As wall_times, for programs that take different arguments."""
    samples = [[] for _ in commands]
    for program, args in commands:  # one unmeasured run each, to fill the page cache
        spawn_once(program, args, env)
    for _ in range(runs):
        for i, (program, args) in enumerate(commands):
            samples[i].append(spawn_once(program, args, env))
    return tuple(statistics.median(s) / 1000 for s in samples)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="ostrel, installed catalog directory")
    parser.add_argument("--baseline", required=True, help="baseline of the same directory")
    parser.add_argument("--fixture-program", help="test build of ostrel (fixture catalogs)")
    parser.add_argument("--required-baseline", required=True,
                        help="required-behaviour baseline of the same directory")
    parser.add_argument("--fixture-baseline", help="baseline of the fixture catalogs")
    parser.add_argument("--fixture-required-baseline",
                        help="required-behaviour baseline of the fixture catalogs")
    parser.add_argument("--locpath", help="directory of the test locales")
    parser.add_argument("--maxrss", required=True, help="the peak-memory launcher")
    parser.add_argument("--runs", type=int, default=300, help="timed runs of each program")
    parser.add_argument("--quick", action="store_true",
                        help="greeting only, a few runs: checks that the script works")
    parser.add_argument("--keep", metavar="DIR",
                        help="keep callgrind's output files, for callgrind_annotate")
    opts = parser.parse_args()
    # valgrind and posix_spawn take no search path: a program is a path.
    for name in ("program", "baseline", "required_baseline", "fixture_program",
                 "fixture_baseline", "fixture_required_baseline", "maxrss"):
        if getattr(opts, name):
            setattr(opts, name, os.path.abspath(getattr(opts, name)))

    runs = 5 if opts.quick else opts.runs
    rss_runs = 1 if opts.quick else 3
    actions = ACTIONS[:1] if opts.quick else ACTIONS
    if opts.keep:
        os.makedirs(opts.keep, exist_ok=True)

    # The fixture build, with a catalog that translates the greeting, in all
    # locales and for every action; the installed build for the greeting.
    configs = []
    if opts.fixture_program and opts.fixture_baseline and opts.fixture_required_baseline:
        configs.append(("fixture", (opts.fixture_program, opts.fixture_baseline,
                                    opts.fixture_required_baseline),
                        environments(opts.locpath), actions))
    configs.append(("installed", (opts.program, opts.baseline, opts.required_baseline),
                    environments(opts.locpath), ACTIONS[:1]))

    print(f"Start-up of ostrel against the baseline ({runs} timed runs each, "
          f"medians; {os.cpu_count()} CPUs)")
    if opts.quick:
        print("A quick run: the figures are for a glance, and nothing is judged on them.")
    print()
    print("| build | locale | action | instructions ostrel | baseline | ratio "
          "| required baseline | ratio | wall µs ostrel | baseline | ratio "
          "| required baseline | ratio | resident KiB ostrel | baseline | difference "
          "| ru_maxrss difference |")
    print("|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    notes = []
    for build, pair, envs, acts in configs:
        for locale, env in envs:
            for action, args in acts:
                keep = [None, None, None]
                if opts.keep:
                    stem = f"{build}-{locale}-{action.lstrip('-').replace(' ', '_')}"
                    keep = [os.path.join(opts.keep, f"{stem}-{who}.out")
                            for who in ("ostrel", "baseline", "required")]
                ins = [instructions(p, args, env, k) for p, k in zip(pair, keep)]
                wall = wall_times(pair, args, env, runs)
                mem = [peak_memory(opts.maxrss, p, args, env, rss_runs) for p in pair[:2]]
                rss = [final for _, final in mem]
                maxrss_diff = mem[0][0] - mem[1][0]
                print(f"| {build} | {locale} | {action} | {fmt_int(ins[0])} | {fmt_int(ins[1])} "
                      f"| {fmt_ratio(ins[0], ins[1])} | {fmt_int(ins[2])} "
                      f"| {fmt_ratio(ins[0], ins[2])} | {wall[0]:.0f} | {wall[1]:.0f} "
                      f"| {fmt_ratio(wall[0], wall[1])} | {wall[2]:.0f} "
                      f"| {fmt_ratio(wall[0], wall[2])} | {rss[0]:,} | {rss[1]:,} "
                      f"| {rss[0] - rss[1]:+,} | {maxrss_diff:+,} |", flush=True)
                if action == "greeting":
                    lines = [first_line(p, args, env) for p in pair]
                    if lines[0] != lines[1]:
                        notes.append(f"{build} {locale}: the two greet differently "
                                     f"({lines[0]!r} against {lines[1]!r})")

    print_peers(opts, runs)

    needed = needed_objects(opts.program)
    print()
    if needed is not None:
        print(f"Shared objects that ostrel names: {', '.join(needed)}")
    for note in notes:
        print(f"Note: {note}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
