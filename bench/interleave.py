#!/usr/bin/env python3
"""Runs the cases of one benchmark program of two builds in turn, case by
case, so that both meet the same machine: where the two differ by a few per
cent, a machine whose speed drifts from one minute to the next would
otherwise decide the comparison. Each run is a median of a few repetitions;
the figure of a case is the median of its runs over the rounds, the order of
the two builds swapped from round to round. The results are saved in the
form run.py --load and --before, and plot.py, read.

  interleave.py --program optscan_bench --now build/bench \\
      --before ../old/build/bench --save-now now.json --save-before then.json
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

COUNTERS = ("ns_per_byte", "ns_per_char", "ns_per_element", "ns_per_search")


def case_names(program, name_filter):
    args = [program, "--benchmark_list_tests=true"]
    if name_filter:
        args.append(f"--benchmark_filter={name_filter}")
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    return [line.strip() for line in out.splitlines() if line.strip()]


def literal(name):
    """name as an expression that matches it alone; the library's regular
    expressions may be POSIX ones, which know no escaped '-' as re.escape
    writes it."""
    return "".join("\\" + c if c in ".^$*+?()[]{}|\\" else c for c in name)


def run_case(program, name, repetitions, min_time):
    """The median's entry of one case, or None when it failed."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "result.json")
        subprocess.run([program, f"--benchmark_filter=^{literal(name)}$",
                        f"--benchmark_repetitions={repetitions}",
                        f"--benchmark_min_time={min_time}",
                        "--benchmark_report_aggregates_only=true",
                        f"--benchmark_out={out}", "--benchmark_out_format=json"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out) as f:
            results = [r for r in json.load(f)["benchmarks"] if not r.get("error_occurred")]
    # A single repetition reports no aggregates: its run stands for the median.
    for r in results:
        if r.get("aggregate_name") == "median":
            return r
    return results[0] if len(results) == 1 else None


def combined(runs):
    """One entry whose counters are the medians over the rounds."""
    entry = dict(runs[0])
    for counter in COUNTERS:
        if counter in entry:
            entry[counter] = statistics.median(r[counter] for r in runs)
    entry["rounds"] = len(runs)
    return entry


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="benchmark program name")
    parser.add_argument("--now", required=True, help="bench directory of the current build")
    parser.add_argument("--before", required=True, help="bench directory of the earlier build")
    parser.add_argument("--filter", help="only the cases whose names match this expression")
    parser.add_argument("--now-only", metavar="REGEX",
                        help="cases run in the current build only")
    parser.add_argument("--skip-before", metavar="REGEX",
                        help="cases not run in the earlier build (say, minutes per run)")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--min-time", type=float, default=0.1)
    parser.add_argument("--save-now", required=True, metavar="FILE")
    parser.add_argument("--save-before", required=True, metavar="FILE")
    opts = parser.parse_args()

    programs = {"now": os.path.join(opts.now, opts.program),
                "before": os.path.join(opts.before, opts.program)}
    names = case_names(programs["now"], opts.filter)
    runs = {"now": {}, "before": {}}
    for round_number in range(opts.rounds):
        order = ("now", "before") if round_number % 2 == 0 else ("before", "now")
        for name in names:
            for side in order:
                if side == "before" and (
                        (opts.now_only and re.search(opts.now_only, name)) or
                        (opts.skip_before and re.search(opts.skip_before, name))):
                    continue
                r = run_case(programs[side], name, opts.repetitions, opts.min_time)
                if r is not None:
                    runs[side].setdefault(name, []).append(r)
        print(f"round {round_number + 1} of {opts.rounds} done", flush=True)
    for side, path in (("now", opts.save_now), ("before", opts.save_before)):
        with open(path, "w") as f:
            json.dump([combined(r) for r in runs[side].values()], f)
    return 0


if __name__ == "__main__":
    sys.exit(main())
