#!/usr/bin/env python3
"""Runs the benchmark programs given on the command line and summarises the
medians of their repetitions: time per unit at each size, how it grows with
the size, and the ratios against the platform's own routines.

With --quick each case runs once at tiny sizes, only to show that the
benchmarks still build and run; nothing is judged then.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

LINEAR_BUDGET = 1.3      # time per byte at 16 MiB / at 64 KiB
WALK_BUDGET = 5.0        # mbrtowc loop / mbuiter walk, ASCII text
SMALL, LARGE = 64 * 1024, 16 * 1024 * 1024


def run(program, quick, repetitions, min_time):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "result.json")
        args = [program, f"--benchmark_out={out}", "--benchmark_out_format=json"]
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


def summarise(table):
    """Markdown tables of the medians, and the budgets missed."""
    missed = []
    lines = []

    lines += ["", "mbsstr, adversarial input (ns per haystack byte; needle of 64 letters a "
              "and b, or of half the haystack):", "",
              "| case | 1 KiB | 64 KiB | 1 MiB | 4 MiB | 16 MiB | 16 MiB / 64 KiB "
              "| strstr 64 KiB | strstr 16 MiB | mbsstr / strstr at 16 MiB |",
              "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for family in ("k64", "khalf"):
        for locale in ("C", "C.UTF-8"):
            name = f"mbsstr/{family}/{locale}"
            per = {s: value(table, f"{name}/{s}", "ns_per_byte")
                   for s in (1024, SMALL, 1 << 20, 1 << 22, LARGE)}
            strstr_small = value(table, f"strstr/{family}/{SMALL}", "ns_per_byte")
            strstr = value(table, f"strstr/{family}/{LARGE}", "ns_per_byte")
            growth = ratio(per[LARGE], per[SMALL])
            lines.append(f"| {family} {locale} | {fmt(per[1024])} | {fmt(per[SMALL])} "
                         f"| {fmt(per[1 << 20])} | {fmt(per[1 << 22])} | {fmt(per[LARGE])} "
                         f"| {fmt(growth, 2)} | {fmt(strstr_small)} | {fmt(strstr)} "
                         f"| {fmt(ratio(per[LARGE], strstr), 1)} |")
            if growth is not None and growth > LINEAR_BUDGET:
                missed.append(f"{name}: {growth:.2f} times the time per byte at 16 MiB")
    names = [value(table, f"mbsstr/names/{loc}", "ns_per_search") for loc in ("C", "C.UTF-8")]
    lines += ["", f"mbsstr, the version screen's author-name searches: {fmt(names[0], 1)} ns "
              f"per search in C, {fmt(names[1], 1)} ns in C.UTF-8."]

    lines += ["", "Character walk over 64 KiB in C.UTF-8 (ns per character):", "",
              "| text | mbuiter | mbslen | mbrtowc loop | mbrtowc / mbuiter |",
              "|---|---:|---:|---:|---:|"]
    for text in ("ascii", "mixed"):
        walk = {how: value(table, f"walk/{how}/{text}", "ns_per_char")
                for how in ("mbuiter", "mbslen", "mbrtowc")}
        speedup = ratio(walk["mbrtowc"], walk["mbuiter"])
        lines.append(f"| {text} | {fmt(walk['mbuiter'], 2)} | {fmt(walk['mbslen'], 2)} "
                     f"| {fmt(walk['mbrtowc'], 2)} | {fmt(speedup, 1)} |")
        if text == "ascii" and speedup is not None and speedup < WALK_BUDGET:
            missed.append(f"mbuiter walk over ASCII only {speedup:.1f} times the mbrtowc loop")

    lines += ["", "trim2, both ends, white-space runs of 64 bytes (ns per byte), beside the "
              "copy alone (strdup and free):", "",
              "| case | 1 KiB | 64 KiB | 1 MiB | 16 MiB | 16 MiB / 64 KiB "
              "| over the copy, 64 KiB | over the copy, 16 MiB |",
              "|---|---:|---:|---:|---:|---:|---:|---:|"]
    copy = {s: value(table, f"strdup/{s}", "ns_per_byte") for s in (1024, SMALL, 1 << 20, LARGE)}
    for name in ("trim2/both/C", "trim2/both/C.UTF-8", "strdup"):
        per = {s: value(table, f"{name}/{s}", "ns_per_byte") for s in (1024, SMALL, 1 << 20, LARGE)}
        growth = ratio(per[LARGE], per[SMALL])
        lines.append(f"| {name} | {fmt(per[1024])} | {fmt(per[SMALL])} | {fmt(per[1 << 20])} "
                     f"| {fmt(per[LARGE])} | {fmt(growth, 2)} "
                     f"| {fmt(ratio(per[SMALL], copy[SMALL]), 1)} "
                     f"| {fmt(ratio(per[LARGE], copy[LARGE]), 1)} |")
        # Past the caches the copy itself slows down per byte, and the byte
        # path is a few such passes over memory: trimming is linear when its
        # time per byte grows no more than the copy's.
        allowed = max(LINEAR_BUDGET, ratio(copy[LARGE], copy[SMALL]) or 0)
        if name != "strdup" and growth is not None and growth > allowed:
            missed.append(f"{name}: {growth:.2f} times the time per byte at 16 MiB "
                          f"(the copy alone: {allowed:.2f})")

    lines += ["", "Option scanner (ns per element):", "",
              "| vector | 10 | 1,000 | 100,000 | 100,000 / 1,000 |", "|---|---:|---:|---:|---:|"]
    for kind in ("options", "operands", "alternating"):
        per = {n: value(table, f"optscan/{kind}/{n}", "ns_per_element")
               for n in (10, 1000, 100000)}
        lines.append(f"| {kind} | {fmt(per[10], 1)} | {fmt(per[1000], 1)} "
                     f"| {fmt(per[100000], 1)} | {fmt(ratio(per[100000], per[1000]), 1)} |")
    return lines, missed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("programs", nargs="+", help="benchmark programs")
    parser.add_argument("--quick", action="store_true", help="each case once, tiny sizes")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--min-time", type=float, default=0.2,
                        help="seconds per repetition of a case")
    opts = parser.parse_args()

    results = []
    for program in opts.programs:
        results += run(program, opts.quick, opts.repetitions, opts.min_time)
    if opts.quick:
        return 0
    lines, missed = summarise(medians(results))
    print("\n".join(lines))
    print()
    for m in missed:
        print(f"Budget missed: {m}")
    if not missed:
        print("Every budget of the text routines is met.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
