#!/usr/bin/env python3
"""Draws the cost curves that the benchmark tables summarise, as SVG, from
results that run.py saved (--save): the option scanner's time per element
against the length of the vector, the substring search's time per haystack
byte against its size, and trimming's, each log-log, the search and trimming
with their peers beside them (strstr; the copy alone), and, given the results
of an earlier build, that build's curve dashed.
"""
import argparse
import json
import os
import sys

import matplotlib

matplotlib.use("svg")
import matplotlib.pyplot as plt  # noqa: E402

# Fixed metadata, so that the same figures give the same files; text kept as
# text rather than drawn as glyph outlines, which halves the files that the
# README shows.
SVG_METADATA = {"Date": None, "Creator": None}
matplotlib.rcParams["svg.hashsalt"] = "ostrel"
matplotlib.rcParams["svg.fonttype"] = "none"


def medians(results):
    table = {}
    for r in results:
        if r.get("error_occurred"):
            continue
        if r.get("run_type") == "aggregate" and r.get("aggregate_name") != "median":
            continue
        table[r["run_name"]] = r
    return table


def curve(table, prefix, counter):
    """(sizes, values) of the cases prefix/SIZE, in order of size."""
    points = []
    for name, r in table.items():
        head, _, size = name.rpartition("/")
        if head == prefix and size.isdigit() and counter in r:
            points.append((int(size), r[counter]))
    points.sort()
    return [p[0] for p in points], [p[1] for p in points]


def draw(path, title, xlabel, ylabel, series, xunit=None):
    fig, ax = plt.subplots(figsize=(10, 4.6))
    for label, (xs, ys), style in series:
        if xs:
            ax.plot(xs, ys, style, label=label, markersize=4, linewidth=1.4)
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_title(title, fontsize=11)
    ax.set_xlabel(xlabel)
    ax.set_ylabel(ylabel)
    if xunit == "bytes":
        ticks = [1 << 10, 1 << 16, 1 << 20, 1 << 24, 1 << 26]
        ax.set_xticks(ticks, ["1 KiB", "64 KiB", "1 MiB", "16 MiB", "64 MiB"])
    ax.grid(True, which="major", linewidth=0.4, alpha=0.6)
    # Beside the axes rather than on them, where a dozen curves leave no
    # free corner.
    if any(xs for _, (xs, _), _ in series):
        ax.legend(fontsize=8, loc="upper left", bbox_to_anchor=(1.01, 1.0), borderaxespad=0)
    fig.tight_layout()
    fig.savefig(path, format="svg", metadata=SVG_METADATA)
    plt.close(fig)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("results", help="results saved by run.py --save")
    parser.add_argument("--before", help="results of an earlier build, drawn dashed")
    parser.add_argument("--out", required=True, help="directory for the SVG files")
    opts = parser.parse_args()
    with open(opts.results) as f:
        now = medians(json.load(f))
    then = {}
    if opts.before:
        with open(opts.before) as f:
            then = medians(json.load(f))
    os.makedirs(opts.out, exist_ok=True)

    scanner = []
    for kind, colour in (("alternating", "C0"), ("operands_first", "C1"),
                         ("options_first", "C2"), ("options", "C3")):
        scanner.append((f"scanner, {kind.replace('_', ' ')}",
                        curve(now, f"optscan/permute/{kind}", "ns_per_element"), f"{colour}o-"))
    for kind, colour in (("alternating", "C0"), ("operands_first", "C1")):
        if then:
            scanner.append((f"before, {kind.replace('_', ' ')}",
                            curve(then, f"optscan/permute/{kind}", "ns_per_element"),
                            f"{colour}x--"))
    draw(os.path.join(opts.out, "optscan.svg"),
         "Option scanner, permuting: time per element", "elements in the vector",
         "ns per element", scanner)

    search = []
    for family, locale, colour in (("english", "C.UTF-8", "C0"), ("multilingual", "C.UTF-8", "C1"),
                                   ("khalf", "C.UTF-8", "C2"),
                                   ("khalf_invalid", "C.UTF-8", "C3")):
        label = family.replace("khalf_invalid", "half needle, invalid byte").replace(
            "khalf", "half needle")
        search.append((f"mbsstr, {label}, {locale}",
                       curve(now, f"mbsstr/{family}/{locale}", "ns_per_byte"), f"{colour}o-"))
        search.append((f"strstr, {label}", curve(now, f"strstr/{family}", "ns_per_byte"),
                       f"{colour}^:"))
        if then:
            search.append((f"before, {label}",
                           curve(then, f"mbsstr/{family}/{locale}", "ns_per_byte"),
                           f"{colour}x--"))
    draw(os.path.join(opts.out, "mbsstr.svg"), "Substring search: time per haystack byte",
         "haystack size", "ns per byte", search, xunit="bytes")

    trim = [("trim2, C.UTF-8", curve(now, "trim2/both/C.UTF-8", "ns_per_byte"), "C0o-"),
            ("trim2, C", curve(now, "trim2/both/C", "ns_per_byte"), "C1o-"),
            ("strdup and free", curve(now, "strdup", "ns_per_byte"), "C2^:")]
    if then:
        trim.append(("before, trim2, C.UTF-8", curve(then, "trim2/both/C.UTF-8", "ns_per_byte"),
                     "C0x--"))
    draw(os.path.join(opts.out, "trim.svg"), "trim2, both ends: time per byte", "string size",
         "ns per byte", trim, xunit="bytes")
    print(f"Curves drawn in {opts.out}: optscan.svg, mbsstr.svg, trim.svg")
    return 0


if __name__ == "__main__":
    sys.exit(main())
