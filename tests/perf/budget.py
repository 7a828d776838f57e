#!/usr/bin/env python3
"""The performance budgets, judged on instruction counts under valgrind's
callgrind, which repeat exactly from run to run on any machine load for a
fixed program, environment and argv[0]. Nothing here is timed.

  budget.py command --program P --baseline B --catalog-program CP
                    --catalog-baseline CB --path NAME | --print | --write
      one command path (the greeting, -t, -t given 1,000 times, -g TEXT,
      --help, --version, a usage error) in C and C.UTF-8 (P against B) and
      in German through the real catalogs (CP against CB, LANGUAGE=de with
      C.UTF-8): the whole run's instructions over those of
      bench/baseline_required.c given the same arguments, at most 1.01 times
      that ratio as RATIOS below holds it, and for the greeting at most 1.01
      (the start-up limit); --print prints the ratios that this build
      counts (every path unless --path names one), --write writes them into
      RATIOS
  budget.py scanner --driver D --mode M | --print | --write
      instructions per element of one scan of each of the benchmarks' five
      patterns of every form of option (bench/bench_cases.h) at 1,000 and
      100,000 options and operands: the larger at most 1.15 times
      the smaller (10,000 counted on the way), and each under its ceiling;
      --print prints the ceilings that this build's counts set (every mode
      unless --mode names one), --write writes them into CEILINGS below
  budget.py search --driver D ratio | level | flat LOCALE half|half_invalid|absent|late
      ratio: mbsstr at most 1.2 times strstr on English and multilingual
      text at 1 MiB, in C and C.UTF-8, with needles on both sides of the
      32 bytes that strstr is handed; level: the instructions per byte of
      the module's own byte search and of its search by characters, each
      under its ceiling in SEARCH_CEILINGS (10 % above its count when set;
      --print and --write as for the scanner), with the search by
      characters' ratio to one decoding walk of its haystack shown; flat:
      with needles of half the haystack, or in letters x that hold none of
      its bytes before its occurrence at the end (late) or nowhere (absent),
      the instructions per byte at 4 MiB at most 1.3 times those at 64 KiB
      (counted from 4 KiB up; a size over 1.3 times the last ends the test
      there)

Exit status 0 when every budget is met, 1 when one is missed (each figure
is printed with its budget), 2 when nothing could be measured (valgrind
missing, a program failed)."""
import argparse
import math
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

STARTUP_BUDGET = 1.01
COMMAND_BUDGET = 1.01
SCANNER_GROWTH_BUDGET = 1.15
SEARCH_RATIO_BUDGET = 1.2
SEARCH_FLAT_BUDGET = 1.3
SIZES = (1000, 100000)
SCANNER_STAGE = 10000
# The half-length needles: the budget compares 4 MiB with 64 KiB. The sizes
# are counted from 4 KiB up, each four times the last, and a size that costs
# more than the budget's 1.3 times the last per byte ends the test there: a
# search that is quadratic again shows it at 16 KiB, where at 4 MiB it would
# take hours under callgrind.
FLAT_SIZES = (4 << 10, 16 << 10, 64 << 10, 256 << 10, 1 << 20, 4 << 20)
FLAT_JUDGED = (64 << 10, 4 << 20)
CEILING_MARGIN = 1.10

# Instructions per element, per mode and pattern: 10 % above the larger of
# the two sizes' counts in the plain optimised g++ build that registers the
# test. `budget.py scanner --driver build/tests/perf/optscan_count --write`
# sets them anew from the current code.
CEILINGS = {
    ('permute', 'options'): 254.12,
    ('permute', 'operands'): 10.21,
    ('permute', 'alternating'): 283.86,
    ('permute', 'operands_first'): 212.75,
    ('permute', 'options_first'): 155.57,
    ('long_only', 'options'): 292.47,
    ('long_only', 'operands'): 10.21,
    ('long_only', 'alternating'): 306.87,
    ('long_only', 'operands_first'): 235.76,
    ('long_only', 'options_first'): 178.58,
    ('require_order', 'options'): 238.09,
    ('require_order', 'operands'): 0.2,
    ('require_order', 'alternating'): 0.3,
    ('require_order', 'operands_first'): 0.16,
    ('require_order', 'options_first'): 142.28,
    ('in_place', 'options'): 238.09,
    ('in_place', 'operands'): 113.49,
    ('in_place', 'alternating'): 187.68,
    ('in_place', 'operands_first'): 187.6,
    ('in_place', 'options_first'): 187.6,
}

# ostrel's instructions over the baseline's, per command path and locale, in
# the plain optimised g++ build that registers the tests: each path's budget
# is 1.01 times its ratio here. `cmake --build build --target budget-ceilings`
# sets them anew from the current code, with the scanner's CEILINGS.
RATIOS = {
    ('greeting', 'C'): 1.0093,
    ('greeting', 'C.UTF-8'): 1.0052,
    ('greeting', 'German'): 1.0051,
    ('traditional', 'C'): 1.02,
    ('traditional', 'C.UTF-8'): 1.0127,
    ('traditional', 'German'): 1.0162,
    ('traditional_repeated', 'C'): 2.5188,
    ('traditional_repeated', 'C.UTF-8'): 1.683,
    ('traditional_repeated', 'German'): 1.6748,
    ('greeting_text', 'C'): 1.0135,
    ('greeting_text', 'C.UTF-8'): 1.0071,
    ('greeting_text', 'German'): 1.0049,
    ('help', 'C'): 1.0633,
    ('help', 'C.UTF-8'): 1.0496,
    ('help', 'German'): 1.1248,
    ('version', 'C'): 1.0391,
    ('version', 'C.UTF-8'): 1.0301,
    ('version', 'German'): 1.1377,
    ('usage_error', 'C'): 0.9982,
    ('usage_error', 'C.UTF-8'): 0.9961,
    ('usage_error', 'German'): 1.0114,
}

# Instructions per haystack byte of each level case of the search, by the
# driver's "LOCALE CASE": 10 % above the count in the plain optimised g++
# build that registers the test. `budget.py search --driver
# build/tests/perf/mbsstr_count level --write` sets them anew.
SEARCH_CEILINGS = {
    'C bytes/english64': 1.28,
    'C bytes/english1024': 0.93,
    'C bytes/periodic': 28.91,
    'C.UTF-8 bytes/periodic_e': 33.86,
    'C bytes/absent': 0.57,
    'C bytes/late': 0.57,
    'ja_JP.EUC-JP characters/text': 179.13,
    'ja_JP.EUC-JP characters/periodic4': 110.56,
    'ja_JP.EUC-JP characters/periodic': 139.71,
    'zh_HK.BIG5-HKSCS characters/text': 159.41,
    'zh_HK.BIG5-HKSCS characters/periodic4': 110.56,
    'zh_HK.BIG5-HKSCS characters/periodic': 135.45,
    'zh_CN.GB18030 characters/text': 170.09,
    'zh_CN.GB18030 characters/periodic4': 110.56,
    'zh_CN.GB18030 characters/periodic': 139.02,
    'C.UTF-8 characters/text': 145.36,
    'C.UTF-8 characters/periodic4': 181.51,
    'C.UTF-8 characters/periodic': 159.5,
}


class Unmeasurable(Exception):
    pass


def valgrind():
    path = shutil.which("valgrind")
    if path is None:
        raise Unmeasurable("valgrind is not installed (tools/deps --test installs it): "
                           "the budgets are counted under callgrind")
    return path


def totals(path):
    match = re.search(r"^(?:totals|summary): (\d+)", path.read_text(), re.M)
    if match is None:
        raise Unmeasurable(f"no instruction total in callgrind's output {path}")
    return int(match.group(1))


def callgrind(command, env, extra=(), cwd=None, status=0):
    """Runs command under callgrind (from cwd), which must exit with status;
    returns its standard output and the totals of its dumps, in order (the
    part dumps .1, .2, ... when there are any, else the whole run)."""
    with tempfile.TemporaryDirectory() as tmp:
        out = pathlib.Path(tmp) / "callgrind.out"
        result = subprocess.run([valgrind(), "--tool=callgrind", "--quiet",
                                 f"--callgrind-out-file={out}", *extra, *command],
                                env=env, cwd=cwd, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
        if result.returncode != status:
            raise Unmeasurable(f"{' '.join(command)} exited with {result.returncode}:\n"
                               + result.stderr.decode("utf-8", "replace"))
        parts = sorted(pathlib.Path(tmp).glob("callgrind.out.*"),
                       key=lambda p: int(p.suffix[1:]))
        counts = [totals(p) for p in parts] if parts else [totals(out)]
        return result.stdout.decode(), counts


def counted_calls(driver, args, function, locpath=None):
    """The cost of each call of function in the driver's run, with the line
    the driver printed for it."""
    # An empty environment: the scanner reads POSIXLY_CORRECT, and the C
    # library's start-up and getenv walk the environment. The search's
    # double-byte locales are the build's test locales.
    env = {"LOCPATH": locpath} if locpath else {}
    stdout, counts = callgrind([driver, *args], env,
                               ["--collect-atstart=no", f"--toggle-collect={function}",
                                f"--dump-after={function}"])
    lines = stdout.splitlines()
    if len(lines) != len(counts):
        raise Unmeasurable(f"{len(lines)} cases printed but {len(counts)} dumps written")
    return list(zip(lines, counts))


def rewrite_table(table, lines):
    """Replaces the entries of the dictionary named table in this script."""
    source = pathlib.Path(__file__)
    text = re.sub(rf"^{table} = \{{\n.*?^\}}", f"{table} = {{\n" + "\n".join(lines) + "\n}",
                  source.read_text(), count=1, flags=re.M | re.S)
    source.write_text(text)
    print(f"{table} rewritten in {source}")


def size_label(size):
    return f"{size >> 20} MiB" if size >= 1 << 20 else f"{size >> 10} KiB"


# The paths a user takes through the program: the name a test is registered
# under, the arguments and ostrel's exit status. The baseline ignores its
# arguments and prints its greeting; it is given the same ones, so that both
# processes start alike.
REPEATED = 1000
COMMANDS = {
    "greeting": ([], 0),
    "traditional": (["-t"], 0),
    "traditional_repeated": (["-t"] * REPEATED, 0),
    "greeting_text": (["-g", "Hi"], 0),
    "help": (["--help"], 0),
    "version": (["--version"], 0),
    "usage_error": (["--bogus"], 1),
}
COMMAND_LABELS = {
    "greeting": "the greeting",
    "traditional": "-t",
    "traditional_repeated": f"-t given {REPEATED:,} times",
    "greeting_text": "-g TEXT",
    "help": "--help",
    "version": "--version",
    "usage_error": "a usage error",
}
LOCALES = (("C", {"LC_ALL": "C"}), ("C.UTF-8", {"LC_ALL": "C.UTF-8"}),
           ("German", {"LANGUAGE": "de", "LC_ALL": "C.UTF-8"}))


def command_ratios(args, paths):
    """ostrel's count, the baseline's and their ratio, by (path, locale)."""
    # Each program is copied to DIR/BUILD/a/NAME and its baseline to
    # DIR/BUILD/b/NAME, and both are run from DIR, so that argv[0] is the
    # same length whatever the scratch directory, under env -i with the
    # listed variables only: argv[0] and the environment move the counts.
    name = pathlib.Path(args.program).name
    pairs = {"installed": (args.program, args.baseline),
             "catalogs": (args.catalog_program, args.catalog_baseline)}
    counts = {}
    with tempfile.TemporaryDirectory() as tmp:
        for build, pair in pairs.items():
            for side, binary in zip("ab", pair):
                copy = pathlib.Path(tmp) / build / side / name
                copy.parent.mkdir(parents=True)
                shutil.copy2(binary, copy)
        for path in paths:
            arguments, status = COMMANDS[path]
            greetings = {}
            for locale, env in LOCALES:
                build = "catalogs" if "LANGUAGE" in env else "installed"
                (_, [ours]), (greetings[locale], [base]) = (
                    callgrind([f"{build}/{side}/{name}", *arguments], env, cwd=tmp,
                              status=expected)
                    for side, expected in (("a", status), ("b", 0)))
                counts[(path, locale)] = (ours, base, ours / base)
            # The baseline prints the greeting whatever it is asked.
            if greetings["German"] == greetings["C"]:
                raise Unmeasurable(f"the baseline greets in German as in C "
                                   f"({greetings['C'].strip()!r}): no catalog was read")
    return counts


def command(args):
    paths = [args.path] if args.path else list(COMMANDS)
    counts = command_ratios(args, paths)
    if args.print or args.write:
        lines = [f"    ({path!r}, {locale!r}): {math.ceil(ratio * 10000) / 10000},"
                 for (path, locale), (_, _, ratio) in counts.items()]
        print("\n".join(lines))
        if args.write:
            rewrite_table("RATIOS", lines)
        return False
    missed = False
    for (path, locale), (ours, base, ratio) in counts.items():
        label = f"command path {COMMAND_LABELS[path]}, {locale}"
        was = RATIOS.get((path, locale))
        if was is None:
            missed = True
            print(f"{label}: ostrel {ours:,} instructions, baseline {base:,}: {ratio:.4f}, "
                  "no ratio set: MISSED")
            continue
        limits = [(was * COMMAND_BUDGET, f"{COMMAND_BUDGET} times as set")]
        if path == "greeting":
            limits.append((STARTUP_BUDGET, f"the start-up limit {STARTUP_BUDGET}"))
        limit, why = min(limits)
        margin = math.floor(base * limit) - ours
        missed |= margin < 0
        print(f"{label}: ostrel {ours:,} instructions, baseline {base:,}: {ratio:.4f}, "
              f"as set {was:.4f} (budget {limit:.4f}: {why}); margin {margin:+,} instructions: "
              f"{'met' if margin >= 0 else 'MISSED'}")
    return missed


MODES = ("permute", "long_only", "require_order", "in_place")


def scan_counts(driver, mode, sizes):
    """Instructions per element of one scan, by (pattern, size), and the
    patterns in the driver's order."""
    per_element = {}
    for line, count in counted_calls(driver, [mode, *map(str, sizes)], "counted_scan"):
        pattern, size, elements = line.split()
        per_element[(pattern, int(size))] = count / int(elements)
    return per_element, list(dict.fromkeys(p for p, _ in per_element))


def scanner(args):
    small, large = SIZES
    if args.print or args.write:
        lines = []
        for mode in [args.mode] if args.mode else MODES:
            per_element, patterns = scan_counts(args.driver, mode, SIZES)
            for pattern in patterns:
                worst = max(per_element[(pattern, n)] for n in SIZES)
                lines.append(f"    ({mode!r}, {pattern!r}): "
                             f"{math.ceil(worst * CEILING_MARGIN * 100) / 100},")
        print("\n".join(lines))
        if args.write:
            rewrite_table("CEILINGS", lines)
        return False
    if args.mode is None:
        raise Unmeasurable("scanner: --mode is needed unless --print or --write is given")
    # A scan that is quadratic again shows it at 10,000 elements, where at
    # 100,000 it would take minutes under callgrind.
    per_element, patterns = scan_counts(args.driver, args.mode, (small, SCANNER_STAGE))
    early = [p for p in patterns
             if per_element[(p, SCANNER_STAGE)] > SCANNER_GROWTH_BUDGET * per_element[(p, small)]]
    for pattern in early:
        a, c = per_element[(pattern, small)], per_element[(pattern, SCANNER_STAGE)]
        print(f"scanner, {args.mode}, {pattern}: {a:.2f} instructions per element at {small:,}, "
              f"{c:.2f} at {SCANNER_STAGE:,}: growth {c / a:.3f} (budget "
              f"{SCANNER_GROWTH_BUDGET} from {small:,} to {large:,}): MISSED, "
              f"{large:,} not counted")
    if early:
        return True
    per_element.update(scan_counts(args.driver, args.mode, (large,))[0])
    missed = False
    for pattern in patterns:
        a, b = per_element[(pattern, small)], per_element[(pattern, large)]
        growth = b / a
        ceiling = CEILINGS.get((args.mode, pattern))
        over = [n for n in SIZES if ceiling is not None and per_element[(pattern, n)] > ceiling]
        bad = growth > SCANNER_GROWTH_BUDGET or over or ceiling is None
        missed |= bool(bad)
        print(f"scanner, {args.mode}, {pattern}: {a:.2f} instructions per element at {small:,}, "
              f"{b:.2f} at {large:,}: growth {growth:.3f} (budget {SCANNER_GROWTH_BUDGET}), "
              f"ceiling {ceiling if ceiling is not None else 'none set'}"
              f"{' exceeded at ' + ', '.join(f'{n:,}' for n in over) if over else ''}: "
              f"{'MISSED' if bad else 'met'}")
    return missed


def search(args):
    if args.group == "flat":
        return flat(args)
    if args.group == "level":
        return search_level(args)
    results = counted_calls(args.driver, ["ratio"], "counted_search", args.locpath)
    counts = {}
    for line, count in results:
        which, locale, text, size = line.split()
        counts[(which, locale, text)] = (int(size), count)
    missed = False
    for (which, locale, text), (size, count) in counts.items():
        if which != "mbsstr":
            continue
        kind, needle = text.split("/")
        platform = counts[("strstr", locale, text)][1]
        ratio = count / platform
        missed |= ratio > SEARCH_RATIO_BUDGET
        print(f"search, {kind} text, needle of {needle} bytes, {locale}, {size_label(size)}: "
              f"mbsstr {count:,} instructions, strstr {platform:,}: {ratio:.3f} "
              f"(budget {SEARCH_RATIO_BUDGET}): "
              f"{'met' if ratio <= SEARCH_RATIO_BUDGET else 'MISSED'}")
    return missed


def search_level(args):
    """The level cases against their ceilings; each search by characters is
    followed in the driver's output by its floor."""
    results = counted_calls(args.driver, ["level"], "counted_search", args.locpath)
    levels = []
    floors = {}
    for line, count in results:
        which, locale, case, size = line.split()
        if which == "floor":
            floors[(locale, case)] = count
        else:
            levels.append((f"{locale} {case}", locale, case, int(size), count))
    if args.print or args.write:
        lines = [f"    {key!r}: {math.ceil(count / size * CEILING_MARGIN * 100) / 100},"
                 for key, _, _, size, count in levels]
        print("\n".join(lines))
        if args.write:
            source = pathlib.Path(__file__)
            text = re.sub(r"^SEARCH_CEILINGS = \{\n.*?^\}",
                          "SEARCH_CEILINGS = {\n" + "\n".join(lines) + "\n}",
                          source.read_text(), count=1, flags=re.M | re.S)
            source.write_text(text)
            print(f"SEARCH_CEILINGS rewritten in {source}")
        return False
    missed = False
    for key, locale, case, size, count in levels:
        per_byte = count / size
        ceiling = SEARCH_CEILINGS.get(key)
        bad = ceiling is None or per_byte > ceiling
        missed |= bad
        floor = floors.get((locale, case))
        against = f", {count / floor:.3f} times one decoding walk" if floor else ""
        print(f"search level, {case}, {locale}, {size_label(size)}: {per_byte:.2f} instructions "
              f"per byte{against}, ceiling {ceiling if ceiling is not None else 'none set'}: "
              f"{'MISSED' if bad else 'met'}")
    return missed


def flat(args):
    if len(args.case) != 2:
        raise Unmeasurable("search flat: give the locale and the needle "
                           "(half, half_invalid, absent or late)")
    locale, text = args.case
    shape = {"absent": "needle that letters x ending in a do not hold",
             "late": "needle at the end of letters x"}.get(
                 text, f"needle of half the haystack, {text}")
    label = f"search, {shape}, {locale}"
    per_byte = {}
    previous = None
    for size in FLAT_SIZES:
        [(_, count)] = counted_calls(args.driver, ["flat", locale, text, str(size)],
                                     "counted_search")
        per_byte[size] = count / size
        if previous is not None and per_byte[size] > SEARCH_FLAT_BUDGET * per_byte[previous]:
            print(f"{label}: {per_byte[previous]:.2f} instructions per byte at "
                  f"{size_label(previous)}, {per_byte[size]:.2f} at {size_label(size)}: "
                  f"{per_byte[size] / per_byte[previous]:.3f} (budget {SEARCH_FLAT_BUDGET} "
                  f"from {size_label(FLAT_JUDGED[0])} to {size_label(FLAT_JUDGED[1])}): "
                  "MISSED, the larger sizes not counted")
            return True
        previous = size
    small, large = (per_byte[size] for size in FLAT_JUDGED)
    growth = large / small
    print(f"{label}: {small:.2f} instructions per byte at {size_label(FLAT_JUDGED[0])}, "
          f"{large:.2f} at {size_label(FLAT_JUDGED[1])}: {growth:.3f} "
          f"(budget {SEARCH_FLAT_BUDGET}): {'met' if growth <= SEARCH_FLAT_BUDGET else 'MISSED'}")
    return growth > SEARCH_FLAT_BUDGET


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="budget", required=True)
    p = sub.add_parser("command")
    for option in ("--program", "--baseline", "--catalog-program", "--catalog-baseline"):
        p.add_argument(option, required=True)
    p.add_argument("--path", choices=COMMANDS, help="every path when left out, with --print")
    p.add_argument("--print", action="store_true", help="print the ratios this build sets")
    p.add_argument("--write", action="store_true",
                   help="and write them into RATIOS of this script")
    p.set_defaults(judge=command)
    p = sub.add_parser("scanner")
    p.add_argument("--driver", required=True)
    p.add_argument("--mode", choices=MODES, help="every mode when left out, with --print")
    p.add_argument("--print", action="store_true", help="print the ceilings this build sets")
    p.add_argument("--write", action="store_true",
                   help="and write them into CEILINGS of this script")
    p.set_defaults(judge=scanner)
    p = sub.add_parser("search")
    p.add_argument("--driver", required=True)
    p.add_argument("group", choices=("ratio", "level", "flat"))
    p.add_argument("case", nargs="*", help="for flat: the locale and the needle")
    p.add_argument("--locpath", help="where the test locales are (LOCPATH)")
    p.add_argument("--print", action="store_true", help="level: print the ceilings this build sets")
    p.add_argument("--write", action="store_true",
                   help="level: and write them into SEARCH_CEILINGS of this script")
    p.set_defaults(judge=search)
    args = parser.parse_args()
    try:
        return 1 if args.judge(args) else 0
    except Unmeasurable as error:
        print(f"budget.py: {error}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
