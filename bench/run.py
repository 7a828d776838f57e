#!/usr/bin/env python3
"""Runs the benchmark programs given on the command line and summarises the
medians of their repetitions: time per unit at each size, how it grows with
the size, and the ratios against the platform's own routines and, given the
saved results of an earlier build (--before), against those.

With --quick each case runs once at tiny sizes, only to show that the
benchmarks still build and run. Times are figures, never judged: the
budgets are the instruction-count tests of tests/perf (ctest -L budget).
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

SMALL, LARGE = 64 * 1024, 16 * 1024 * 1024


def run(program, quick, repetitions, min_time, name_filter=None):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "result.json")
        args = [program, f"--benchmark_out={out}", "--benchmark_out_format=json"]
        if name_filter:
            args.append(f"--benchmark_filter={name_filter}")
        if quick:
            args += ["--max_size=4096", "--benchmark_min_time=0.001"]
        else:
            args += [f"--benchmark_repetitions={repetitions}",
                     "--benchmark_report_aggregates_only=true",
                     f"--benchmark_min_time={min_time}"]
        subprocess.run(args, check=True)
        with open(out) as f:
            return json.load(f)["benchmarks"]


def medians(results):
    """run name -> the median's fields; a single run stands for its median."""
    table = {}
    for r in results:
        if r.get("error_occurred"):
            continue
        if r.get("run_type") == "aggregate" and r.get("aggregate_name") != "median":
            continue
        table[r["run_name"]] = r
    return table


def value(table, name, counter):
    r = table.get(name)
    return None if r is None else r.get(counter)


def fmt(v, digits=3):
    return "n/a" if v is None else f"{v:.{digits}f}"


def ratio(a, b):
    return None if a is None or b is None or b == 0 else a / b


KIB64, MIB, MIB16, MIB64 = 64 * 1024, 1 << 20, 16 << 20, 64 << 20
SCAN_SIZES = (10, 1000, 100000, 1000000)
SCAN_KINDS = ("options", "operands", "alternating", "operands_first", "options_first")
SCAN_MODES = ("permute", "long_only", "require_order", "in_place")


def summarise(table, before=None):
    """Markdown tables of the medians. With before, the results of the same
    cases from an earlier build, tables show both."""
    before = before or {}
    lines = []

    lines += ["", "mbsstr (ns per haystack byte): English text in C and C.UTF-8, German, Russian "
              "and Japanese text in C.UTF-8, each with the needle at the end; a needle of 64 "
              "letters a and b, or of half the haystack, the last also with an invalid byte "
              "(the search by characters):", "",
              "| case | 64 KiB | 1 MiB | 16 MiB | 64 MiB | 64 MiB / 64 KiB "
              "| strstr 64 MiB | strstr 64 MiB / 64 KiB | mbsstr / strstr, 1 MiB | 64 MiB "
              "| before: 64 KiB | 64 MiB | before / now, 64 MiB |",
              "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for family in ("english", "multilingual", "k64", "khalf", "khalf_invalid"):
        for locale in ("C", "C.UTF-8"):
            name = f"mbsstr/{family}/{locale}"
            per = {sz: value(table, f"{name}/{sz}", "ns_per_byte")
                   for sz in (KIB64, MIB, MIB16, MIB64)}
            if all(v is None for v in per.values()):
                continue
            peer = {sz: value(table, f"strstr/{family}/{sz}", "ns_per_byte") for sz in (MIB, MIB64)}
            old = {sz: value(before, f"{name}/{sz}", "ns_per_byte") for sz in (KIB64, MIB64)}
            growth = ratio(per[MIB64], per[KIB64])
            peer_growth = ratio(peer[MIB64], value(table, f"strstr/{family}/{KIB64}",
                                                   "ns_per_byte"))
            vs_peer = {sz: ratio(per[sz], peer[sz]) for sz in (MIB, MIB64)}
            lines.append(f"| {family} {locale} | {fmt(per[KIB64])} | {fmt(per[MIB])} "
                         f"| {fmt(per[MIB16])} | {fmt(per[MIB64])} | {fmt(growth, 2)} "
                         f"| {fmt(peer[MIB64])} | {fmt(peer_growth, 2)} | {fmt(vs_peer[MIB], 2)} "
                         f"| {fmt(vs_peer[MIB64], 2)} | {fmt(old[KIB64])} | {fmt(old[MIB64])} "
                         f"| {fmt(ratio(old[MIB64], per[MIB64]), 1)} |")
    names = [value(table, f"mbsstr/names/{loc}", "ns_per_search") for loc in ("C", "C.UTF-8")]
    old_names = [value(before, f"mbsstr/names/{loc}", "ns_per_search") for loc in ("C", "C.UTF-8")]
    lines += ["", f"mbsstr, the version screen's author-name searches: {fmt(names[0], 1)} ns "
              f"per search in C, {fmt(names[1], 1)} ns in C.UTF-8 (before: "
              f"{fmt(old_names[0], 1)} and {fmt(old_names[1], 1)})."]

    lines += ["", "Character walk over 64 KiB in C.UTF-8 (ns per character):", "",
              "| text | mbuiter | mbslen | mbrtowc loop | mbrtowc / mbuiter |",
              "|---|---:|---:|---:|---:|"]
    for text in ("ascii", "mixed"):
        walk = {how: value(table, f"walk/{how}/{text}", "ns_per_char")
                for how in ("mbuiter", "mbslen", "mbrtowc")}
        speedup = ratio(walk["mbrtowc"], walk["mbuiter"])
        lines.append(f"| {text} | {fmt(walk['mbuiter'], 2)} | {fmt(walk['mbslen'], 2)} "
                     f"| {fmt(walk['mbrtowc'], 2)} | {fmt(speedup, 1)} |")

    lines += ["", "trim2, both ends, white-space runs of 64 bytes (ns per byte), beside the "
              "copy alone (strdup and free):", "",
              "| case | 1 KiB | 64 KiB | 1 MiB | 16 MiB | 16 MiB / 64 KiB "
              "| over the copy, 64 KiB | over the copy, 16 MiB | before: 64 KiB | 16 MiB |",
              "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    copy = {sz: value(table, f"strdup/{sz}", "ns_per_byte") for sz in (1024, SMALL, 1 << 20, LARGE)}
    for name in ("trim2/both/C", "trim2/both/C.UTF-8", "strdup"):
        per = {sz: value(table, f"{name}/{sz}", "ns_per_byte")
               for sz in (1024, SMALL, 1 << 20, LARGE)}
        old = {sz: value(before, f"{name}/{sz}", "ns_per_byte") for sz in (SMALL, LARGE)}
        growth = ratio(per[LARGE], per[SMALL])
        lines.append(f"| {name} | {fmt(per[1024])} | {fmt(per[SMALL])} | {fmt(per[1 << 20])} "
                     f"| {fmt(per[LARGE])} | {fmt(growth, 2)} "
                     f"| {fmt(ratio(per[SMALL], copy[SMALL]), 1)} "
                     f"| {fmt(ratio(per[LARGE], copy[LARGE]), 1)} "
                     f"| {fmt(old[SMALL])} | {fmt(old[LARGE])} |")

    lines += ["", "Option scanner (ns per element), and the scanner before:", "",
              "| mode | vector | 10 | 1,000 | 100,000 | 1,000,000 | 1,000,000 / 1,000 "
              "| before 100,000 | before 1,000,000 |",
              "|---|---|---:|---:|---:|---:|---:|---:|---:|"]
    for mode in SCAN_MODES:
        for kind in SCAN_KINDS:
            name = f"optscan/{mode}/{kind}"
            per = {n: value(table, f"{name}/{n}", "ns_per_element") for n in SCAN_SIZES}
            old = {n: value(before, f"{name}/{n}", "ns_per_element") for n in (100000, 1000000)}
            lines.append(f"| {mode} | {kind} | {fmt(per[10], 1)} | {fmt(per[1000], 1)} "
                         f"| {fmt(per[100000], 1)} | {fmt(per[1000000], 1)} "
                         f"| {fmt(ratio(per[1000000], per[1000]), 2)} "
                         f"| {fmt(old[100000], 1)} | {fmt(old[1000000], 1)} |")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("programs", nargs="*", help="benchmark programs")
    parser.add_argument("--quick", action="store_true", help="each case once, tiny sizes")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--min-time", type=float, default=0.2,
                        help="seconds per repetition of a case")
    parser.add_argument("--filter", help="only the cases whose names match this expression")
    parser.add_argument("--save", metavar="FILE", help="write the raw results as JSON")
    parser.add_argument("--load", metavar="FILE", action="append", default=[],
                        help="add raw results saved earlier instead of running")
    parser.add_argument("--before", metavar="FILE",
                        help="raw results of an earlier build, shown beside")
    opts = parser.parse_args()

    results = []
    for program in opts.programs:
        results += run(program, opts.quick, opts.repetitions, opts.min_time, opts.filter)
    for path in opts.load:
        with open(path) as f:
            results += json.load(f)
    if opts.save:
        with open(opts.save, "w") as f:
            json.dump(results, f)
    if opts.quick:
        return 0
    before = None
    if opts.before:
        with open(opts.before) as f:
            before = medians(json.load(f))
    print("\n".join(summarise(medians(results), before)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
