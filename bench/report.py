#!/usr/bin/env python3
"""Writes the record of measurements, doc/perf/README.md, from what the
perf-report target measured: the benchmarks' raw results (run.py --save),
the start-up comparison (startup.py's output) and the budget tests'
instruction counts (the output of each test of ctest's budget label, run by
report.py budgets). The curves beside it are
drawn by plot.py from the same results. Nothing in the page is typed by
hand but the history at its end, bench/perf_history.md."""
import argparse
import json
import os
import pathlib
import platform
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run import medians, value  # noqa: E402

KIB64, MIB, MIB16, MIB64 = 64 << 10, 1 << 20, 16 << 20, 64 << 20
SCAN_SIZES = (10, 1000, 100000, 1000000)
SCAN_KINDS = (("options", "options only"), ("operands", "operands only"),
              ("alternating", "alternating"), ("operands_first", "operands first, then options"),
              ("options_first", "options first, then operands"))
SCAN_MODES = (("permute", "permuting"), ("long_only", "permuting, long-only"),
              ("require_order", '"+" (POSIXLY_CORRECT)'), ("in_place", '"-" (in order)'))


def fmt(v, digits=3):
    if v is None:
        return "n/a"
    if 0 < v < 0.1 and digits == 2:
        return f"{v:.2g}"
    if digits > 1 and v >= 100:
        return f"{v:,.0f}"
    return f"{v:.{digits}f}"


def ratio(a, b):
    return None if a is None or b is None or b == 0 else a / b


def command_output(args):
    try:
        return subprocess.run(args, capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return None


def machine(opts):
    cpuinfo = pathlib.Path("/proc/cpuinfo").read_text()
    model = re.search(r"^model name\s*:\s*(.*)$", cpuinfo, re.M)
    meminfo = pathlib.Path("/proc/meminfo").read_text()
    mem_kib = int(re.search(r"^MemTotal:\s*(\d+)", meminfo, re.M).group(1))
    os_release = pathlib.Path("/etc/os-release").read_text()
    distribution = re.search(r'^ID="?([^"\n]*)', os_release, re.M)
    distribution_version = re.search(r'^VERSION_ID="?([^"\n]*)', os_release, re.M)
    release = (f"{distribution.group(1).capitalize()} {distribution_version.group(1)}"
               if distribution and distribution_version else platform.system())
    cpus = opts.cpus or "any"
    load = " ".join(pathlib.Path(opts.load_file).read_text().split()[:3]) if opts.load_file \
        else "unknown"
    valgrind = command_output(["valgrind", "--version"])
    # The page, its curves and the README's table are this command's output:
    # changes to them do not make the measured tree another one.
    commit = command_output(["git", "-C", opts.source, "describe", "--always"])
    changed = command_output(["git", "-C", opts.source, "status", "--porcelain", "--", ".",
                              ":!doc/perf", ":!README.md"])
    if commit and changed:
        commit += ", with changes not committed"
    parts = [
        f"{os.cpu_count()} CPUs, {model.group(1) if model else platform.machine()}, "
        f"{mem_kib / (1 << 20):.0f} GiB, {release}, "
        f"C library {platform.libc_ver()[1] or 'unknown'}, {opts.compiler} at {opts.build_type}, "
        f"{valgrind or 'no valgrind'}.",
        f"The benchmarks ran pinned to the CPUs {cpus} (`taskset`), with a load average of "
        f"{load} over the whole machine when they started: other builds may have run on the "
        "other CPUs and on the memory they share, so the times are those of a busy machine "
        "and move by tens of per cent from one run to the next. Where this page compares "
        "and a budget is set, it compares instruction counts, which do not move.",
        f"Commit {commit or 'unknown'}.",
    ]
    return parts


def search_table(table):
    lines = ["| case | 64 KiB | 1 MiB | 16 MiB | 64 MiB | 64 MiB / 64 KiB "
             "| ÷ strstr, 64 KiB | ÷ strstr, 1 MiB | ÷ strstr, 64 MiB |",
             "|---|---:|---:|---:|---:|---:|---:|---:|---:|"]
    labels = {"english": "English", "multilingual": "German, Russian, Japanese",
              "k64": "a…ab, 64 a", "khalf": "a…ab, half the haystack",
              "khalf_invalid": "a…a\\xffb, half the haystack",
              "periodic_ab": "(ab)…(ab)b, a quarter of the haystack",
              "periodic_e": "é…éb, a quarter of the haystack"}
    for family, label in labels.items():
        rows = [(f"{label}, {loc}", f"mbsstr/{family}/{loc}") for loc in ("C", "C.UTF-8")]
        rows.append((f"{label}, strstr", f"strstr/{family}"))
        for row_label, name in rows:
            per = {sz: value(table, f"{name}/{sz}", "ns_per_byte")
                   for sz in (KIB64, MIB, MIB16, MIB64)}
            if all(v is None for v in per.values()):
                continue
            peer = {sz: value(table, f"strstr/{family}/{sz}", "ns_per_byte")
                    for sz in (KIB64, MIB, MIB64)}
            lines.append(f"| {row_label} | {fmt(per[KIB64])} | {fmt(per[MIB])} "
                         f"| {fmt(per[MIB16])} | {fmt(per[MIB64])} "
                         f"| {fmt(ratio(per[MIB64], per[KIB64]), 2)} "
                         f"| {fmt(ratio(per[KIB64], peer[KIB64]), 2)} "
                         f"| {fmt(ratio(per[MIB], peer[MIB]), 2)} "
                         f"| {fmt(ratio(per[MIB64], peer[MIB64]), 2)} |")
    names = [value(table, f"mbsstr/names/{loc}", "ns_per_search") for loc in ("C", "C.UTF-8")]
    return lines, names


def walk_table(table):
    lines = ["| text | mbuiter | mbslen | mbrtowc loop | mbrtowc / mbuiter |",
             "|---|---:|---:|---:|---:|"]
    for text, label in (("ascii", "ASCII"), ("mixed", "mixed German, Russian, Japanese")):
        walk = {how: value(table, f"walk/{how}/{text}", "ns_per_char")
                for how in ("mbuiter", "mbslen", "mbrtowc")}
        lines.append(f"| {label} | {fmt(walk['mbuiter'], 2)} | {fmt(walk['mbslen'], 2)} "
                     f"| {fmt(walk['mbrtowc'], 2)} "
                     f"| {fmt(ratio(walk['mbrtowc'], walk['mbuiter']), 1)} |")
    return lines


def trim_table(table):
    sizes = (1024, KIB64, MIB, MIB16)
    lines = ["| case | 1 KiB | 64 KiB | 1 MiB | 16 MiB | 16 MiB / 64 KiB |",
             "|---|---:|---:|---:|---:|---:|"]
    for name, label in (("trim2/both/C", "trim2, C"), ("trim2/both/C.UTF-8", "trim2, C.UTF-8"),
                        ("strdup", "strdup and free")):
        per = {sz: value(table, f"{name}/{sz}", "ns_per_byte") for sz in sizes}
        lines.append(f"| {label} | " + " | ".join(fmt(per[sz]) for sz in sizes)
                     + f" | {fmt(ratio(per[MIB16], per[KIB64]), 2)} |")
    return lines


def scan_table(table):
    lines = ["| vector | mode | 10 | 1,000 | 100,000 | 1,000,000 | 1,000,000 / 1,000 |",
             "|---|---|---:|---:|---:|---:|---:|"]
    for kind, kind_label in SCAN_KINDS:
        for mode, mode_label in SCAN_MODES:
            per = {n: value(table, f"optscan/{mode}/{kind}/{n}", "ns_per_element")
                   for n in SCAN_SIZES}
            lines.append(f"| {kind_label} | {mode_label} | "
                         + " | ".join(fmt(per[n], 1) for n in SCAN_SIZES)
                         + f" | {fmt(ratio(per[1000000], per[1000]), 2)} |")
    return lines


def option_forms(source):
    """The forms of option that the scanner's benchmark and budgets cycle
    through, as bench_cases.h lists them."""
    text = pathlib.Path(source).read_text()
    table = re.search(r"option_forms\[\] = \{(.*?)\n\};", text, re.S).group(1)
    return [f"{element} {argument}" if argument else element
            for element, argument in re.findall(r'\{"([^"]*)", (?:"([^"]*)"|nullptr)\}', table)]


def capture(argv):
    """report.py capture FILE COMMAND...: runs COMMAND, shows its output and
    keeps its standard output in FILE, for the page."""
    path, command = argv[0], argv[1:]
    result = subprocess.run(command, stdout=subprocess.PIPE, text=True)
    sys.stdout.write(result.stdout)
    with open(path, "a") as f:
        f.write(result.stdout)
    return 0


def run_budgets(argv):
    """report.py budgets FILE CTEST BUILD [PIN...]: runs every test of the
    budget label as ctest has it registered in BUILD (behind the PIN
    command, if any), shows their output and keeps it in FILE, for the page
    and the README's table. A missed budget is shown as the test printed it;
    the tests judge, this only collects."""
    path, ctest, build, pin = argv[0], argv[1], argv[2], argv[3:]
    listing = subprocess.run([ctest, "--test-dir", build, "-L", "budget", "--show-only=json-v1"],
                             capture_output=True, text=True, check=True).stdout
    tests = json.loads(listing).get("tests", [])
    with open(path, "w") as f:
        if not tests:
            f.write("No budget tests in this build: nothing counted.\n")
        for test in tests:
            result = subprocess.run(pin + test["command"], stdout=subprocess.PIPE, text=True)
            sys.stdout.write(result.stdout)
            f.write(result.stdout)
    return 0


def span(values, digits):
    values = sorted(values)
    if not values:
        return "n/a"
    if f"{values[0]:.{digits}f}" == f"{values[-1]:.{digits}f}":
        return f"{values[0]:.{digits}f}"
    return f"{values[0]:.{digits}f} to {values[-1]:.{digits}f}"


def limit(pattern, budgets):
    """The limit that budget.py printed beside its figures, or n/a."""
    match = re.search(pattern, budgets, re.M)
    return match.group(1) if match else "n/a"


def readme_table(budgets):
    """The README's table of the budgets, from budget.py's lines, limits and
    figures alike: the limits live in tests/perf/budget.py alone."""
    command = re.findall(r"^command path (.*?), ([^,:]*): .*?: (\d+\.\d+), as set (\d+\.\d+)",
                         budgets, re.M)
    greeting = {locale: ratio for path, locale, ratio, _ in command if path == "the greeting"}
    quotients = [float(ratio) / float(was) for _, _, ratio, was in command]
    paths = list(dict.fromkeys(path for path, _, _, _ in command))
    growth = [float(g) for g in re.findall(r"^scanner, .*: growth (\d+\.\d+)", budgets, re.M)]
    worst = {}
    for mode, per in re.findall(r"^scanner, (\w+), [^:]*: [\d.]+ instructions per element at "
                                r"[\d,]+, ([\d.]+) at", budgets, re.M):
        worst[mode] = max(worst.get(mode, 0.0), float(per))
    ratios = [float(r) for r in re.findall(r"^search, \w+ text, .*: (\d+\.\d+) \(budget",
                                           budgets, re.M)]
    flat = [float(r) for r in re.findall(r"^search, needle of half .*: (\d+\.\d+) \(budget",
                                         budgets, re.M)]
    modes = (("permute", "permuting"), ("long_only", "long-only"), ("require_order", '"+"'),
             ("in_place", '"-"'))
    return [
        "| budget | limit | measured |",
        "|---|---:|---:|",
        "| start-up instructions of the greeting, ostrel ÷ baseline (C, C.UTF-8, German) | "
        + limit(r"the start-up limit (\d+\.\d+)", budgets) + " | "
        + ", ".join(greeting.get(k, "n/a") for k in ("C", "C.UTF-8", "German")) + " |",
        "| every command path (" + ", ".join(paths) + "), ostrel ÷ baseline, ÷ that ratio "
        "when it was set (C, C.UTF-8, German; largest) | "
        + limit(r"(\d+\.\d+) times as set", budgets) + " | "
        + (f"{max(quotients):.4f}" if quotients else "n/a") + " |",
        "| scanner, instructions per element at 100,000 ÷ at 1,000 (largest) | "
        + limit(r"^scanner, .*\(budget (\d+\.\d+)\)", budgets) + " | "
        + (f"{max(growth):.3f}" if growth else "n/a") + " |",
        "| scanner, most instructions per element at 100,000 ("
        + ", ".join(label for _, label in modes)
        + ") | a ceiling per case | "
        + ", ".join(f"{worst[m]:.0f}" if m in worst else "n/a" for m, _ in modes) + " |",
        "| search instructions, `mbsstr` ÷ `strstr` (English and multilingual, 1 MiB) | "
        + limit(r"^search, \w+ text, .*\(budget (\d+\.\d+)\)", budgets)
        + f" | {span(ratios, 3)} |",
        "| search, half-length needle, instructions per byte at 4 MiB ÷ at 64 KiB | "
        + limit(r"^search, needle of half .*\(budget (\d+\.\d+)\)", budgets)
        + f" | {span(flat, 3)} |",
    ]


def rewrite_readme(path, budgets):
    """Replaces the table between the README's perf-table markers."""
    text = pathlib.Path(path).read_text()
    begin, end = "<!-- perf-table: written by perf-report -->\n", "<!-- end perf-table -->\n"
    head, sep, rest = text.partition(begin)
    _, sep2, tail = rest.partition(end)
    if not sep or not sep2:
        print(f"{path}: no perf-table markers; its table left as it is", file=sys.stderr)
        return
    pathlib.Path(path).write_text(head + begin + "\n".join(readme_table(budgets)) + "\n" + end
                                  + tail)


def main():
    if sys.argv[1:2] == ["capture"]:
        return capture(sys.argv[2:])
    if sys.argv[1:2] == ["budgets"]:
        return run_budgets(sys.argv[2:])
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--results", required=True, help="raw results saved by run.py")
    parser.add_argument("--startup", required=True, help="startup.py's output")
    parser.add_argument("--budgets", required=True, help="budget.py's output")
    parser.add_argument("--history", required=True, help="bench/perf_history.md")
    parser.add_argument("--out", required=True, help="the page to write")
    parser.add_argument("--readme", help="the README whose table of budgets to rewrite")
    parser.add_argument("--cpus", help="the CPUs the benchmarks were pinned to")
    parser.add_argument("--load-file", help="/proc/loadavg when they started")
    parser.add_argument("--compiler", default="the compiler")
    parser.add_argument("--build-type", default="its default build type")
    parser.add_argument("--source", default=".", help="the source tree, for its commit")
    opts = parser.parse_args()

    with open(opts.results) as f:
        table = medians(json.load(f))
    startup = pathlib.Path(opts.startup).read_text().strip()
    budgets = pathlib.Path(opts.budgets).read_text().strip()
    search, names = search_table(table)
    forms = option_forms(pathlib.Path(__file__).with_name("bench_cases.h"))

    page = [
        "# Measurements of ostrel",
        "",
        "<!-- Written by `cmake --build build --target perf-report` (bench/report.py) from the "
        "benchmarks' output; edit bench/report.py or bench/perf_history.md, not this page. -->",
        "",
        "`ostrel` runs for a moment and exits, so what it costs is almost all start-up. "
        "`bench/` compares it with two C programs built by the same CMake with the same "
        "settings: `bench/baseline.c` makes only the calls any program with this job must "
        "make (setlocale, the catalog, gettext, mbsrtowcs, wprintf, exit), and "
        "`bench/baseline_required.c` adds the calls of ostrel's required behaviour (the "
        "invocation names, `POSIXLY_CORRECT`, an exit handler that closes both streams), so "
        "that what ostrel costs above the second is its own code. Google Benchmark cases "
        "time the text routines and the option scanner, and the budget tests of `tests/perf/` "
        "count instructions under callgrind.",
        "",
        "## How these were taken",
        "",
        *[line for part in machine(opts) for line in (part, "")],
        "One command measures everything and rewrites this page and its curves (about ten "
        "minutes; `OSTREL_PERF_CPUS` sets the CPUs to pin to):",
        "",
        "```sh",
        "cmake --build build --target perf-report",
        "```",
        "",
        "Each time is the median of the benchmark's repetitions. Instruction counts are "
        "callgrind's for the whole process (start-up) or for the one call measured (the "
        "scanner and the search), and repeat exactly for the same program, environment and "
        "`argv[0]`.",
        "",
        "## Budgets",
        "",
        "Each line is one figure of a budget test (`ctest -L budget`), as it printed it:",
        "",
        "```",
        budgets,
        "```",
        "",
        "## Start-up",
        "",
        startup,
        "",
        "## Substring search",
        "",
        "`mbsstr` (ns per haystack byte), with the C library's `strstr` on the same bytes: "
        "English words in C and C.UTF-8, German, Russian and Japanese words in C.UTF-8, with "
        "the needle once at the very end; a haystack of letters a ending in b and a needle of "
        "k letters a then b, with k = 64 or half the haystack, the last also with an invalid "
        "byte before the b, which keeps the search by characters in UTF-8; and a periodic "
        "needle, a two-byte unit (ab, or é) repeated and then b, a quarter of the haystack's "
        "units, in a haystack of that unit ending in the needle (the C library's `strstr` on "
        "this machine compares it afresh at each place, so it runs only up to 64 KiB here):",
        "",
        *search,
        "",
        "![mbsstr and strstr: ns per haystack byte against haystack size, log-log](mbsstr.svg)",
        "",
        f"The author-name searches of the version screen take {fmt(names[0], 1)} ns each in C "
        f"and {fmt(names[1], 1)} ns in C.UTF-8.",
        "",
        "## Character walk",
        "",
        "A walk over 64 KiB in C.UTF-8 (ns per character), against a loop that calls mbrtowc "
        "for every character:",
        "",
        *walk_table(table),
        "",
        "## Trimming",
        "",
        "`trim2`, both ends, on text whose white space comes in runs of 64 bytes, with an "
        "eighth of the length in white space at each end (ns per byte), beside the copy alone:",
        "",
        *trim_table(table),
        "",
        "![trim2 and the copy alone: ns per byte against string size, log-log](trim.svg)",
        "",
        "## Option scanner",
        "",
        "`_getopt_long_r` (or `_getopt_long_only_r` in long-only mode), a fresh state for each "
        "scan, the vector restored before each one and the copy counted in the time, in ns per "
        "element of the vector. The sizes count options and operands, an option with the "
        f"argument after it once. Options come in {len(forms)} forms in turn "
        f"({', '.join(f'`{form}`' for form in forms)}), `W;` in every option string; "
        "operands are `file`. Stopping at the first operand, a scan reads only the options in "
        "front of it; its time is still divided by the whole vector:",
        "",
        *scan_table(table),
        "",
        "![Option scanner, permuting and long-only: ns per element against the number of "
        "elements, log-log](optscan.svg)",
        "",
        pathlib.Path(opts.history).read_text().strip(),
        "",
    ]
    pathlib.Path(opts.out).write_text("\n".join(page))
    print(f"Wrote {opts.out}")
    if opts.readme and not budgets.startswith("No budget tests"):
        rewrite_readme(opts.readme, budgets)
        print(f"Rewrote the table of budgets in {opts.readme}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
