#!/usr/bin/env python3
"""Checks NEWS: its entries, "* VERSION (YYYY-MM-DD)" each, run newest first,
and the top one is for the version and the release date of CMakeLists.txt."""
import argparse
import pathlib
import re
import sys

ENTRY = re.compile(r"\* (\d+(?:\.\d+)*) \((\d{4}-\d\d-\d\d)\)")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--news", required=True, type=pathlib.Path)
    parser.add_argument("--version", required=True)
    parser.add_argument("--date", required=True, help="the release date")
    args = parser.parse_args()
    if not args.news.exists():
        print(f"FAIL: {args.news} is missing")
        return 1
    lines = args.news.read_text(encoding="utf-8").splitlines()
    heads = [line for line in lines if line.startswith("*")]
    entries = [ENTRY.fullmatch(line) for line in heads]
    failures = [f"NEWS: not an entry's head \"* VERSION (YYYY-MM-DD)\": {head}"
                for head, entry in zip(heads, entries) if not entry]
    entries = [(tuple(map(int, e.group(1).split("."))), e.group(2)) for e in entries if e]
    if not entries:
        failures.append("NEWS has no entry")
    elif entries[0] != (tuple(map(int, args.version.split("."))), args.date):
        failures.append(f"NEWS's top entry is for {heads[0][2:]}, but CMakeLists.txt says "
                        f"version {args.version} of {args.date}: add an entry for it")
    if entries != sorted(entries, reverse=True):
        failures.append("NEWS's entries are not newest first")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
