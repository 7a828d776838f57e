#!/usr/bin/env python3
"""Runs i18nspector on the catalog template and on every catalog listed in
LINGUAS, and fails on any error or warning but one kind: the addresses in the
headers lie in a reserved example domain, which i18nspector rightly calls
invalid. Exits with 77 (skipped) when i18nspector is not installed."""
import pathlib
import re
import shutil
import subprocess
import sys

EXAMPLE_DOMAIN = "quorvin.example.org"
# The header fields whose address i18nspector checks.
ADDRESS_TAGS = {"invalid-report-msgid-bugs-to", "invalid-last-translator",
                "invalid-language-team"}
SKIPPED = 77


def expected(line):
    m = re.match(r"W: \S+: (\S+) '(.*)'$", line)
    return bool(m and m.group(1) in ADDRESS_TAGS
                and re.search(r"[@.]" + re.escape(EXAMPLE_DOMAIN) + r"\b", m.group(2)))


def main():
    po_dir = pathlib.Path(sys.argv[1])
    i18nspector = shutil.which("i18nspector")
    if i18nspector is None:
        print("i18nspector is not installed; skipped")
        return SKIPPED
    linguas = [line.strip() for line in (po_dir / "LINGUAS").read_text().splitlines()
               if line.strip() and not line.startswith("#")]
    files = sorted(po_dir.glob("*.pot")) + [po_dir / f"{lang}.po" for lang in linguas]
    run = subprocess.run([i18nspector] + [str(f) for f in files], capture_output=True,
                         text=True, check=False)
    print(run.stdout, end="")
    print(run.stderr, end="", file=sys.stderr)
    bad = [line for line in run.stdout.splitlines()
           if line[:2] in ("E:", "W:") and not expected(line)]
    if run.returncode != 0 or run.stderr or bad:
        print(f"\n{len(bad)} unexpected finding(s):")
        print("\n".join(bad))
        return 1
    print(f"{len(files)} files checked, no unexpected finding")
    return 0


if __name__ == "__main__":
    sys.exit(main())
