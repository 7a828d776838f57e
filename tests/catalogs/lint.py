#!/usr/bin/env python3
"""Runs i18nspector on every catalog listed in LINGUAS and fails on any tag
it reports, of any severity, but three: the catalogs' headers give addresses
in the project's domain, a reserved example domain (RFC 2606) that can never
receive mail, so i18nspector rightly calls the bug-report address, the last
translator's and the team's invalid. Those three tags are accepted only for
addresses in that domain. The template is left out: its header is the
generator's boilerplate, which msginit replaces in every catalog.

It also fails on a diagnostic whose translation does not keep the ASCII
colon and blank after the program's name, as every diagnostic that is not a
catalog format prints them (French sets a no-break space before the colon)."""
import pathlib
import re
import shutil
import subprocess
import sys

EXAMPLE_DOMAIN = "quorvin.example.org"
ADDRESS_TAGS = {"invalid-report-msgid-bugs-to", "invalid-last-translator",
                "invalid-language-team"}
# A message that begins with the program's name, and its translation.
DIAGNOSTIC = re.compile(r'^msgid "%s: .*"\nmsgstr "(.*)"$', re.M)
SEPARATOR = re.compile("%s(\u00a0)?: ")


def separators(files):
    """The diagnostics whose translation changes the separator after the
    program's name."""
    for po in files:
        for match in DIAGNOSTIC.finditer(po.read_text(encoding="utf-8")):
            if not SEPARATOR.match(match.group(1)):
                yield f"{po.name}: \"{match.group(1)}\" lacks \"%s: \" at its start"


def expected(line):
    m = re.match(r"[A-Z]: \S+: (\S+) '(.*)'$", line)
    return bool(m and m.group(1) in ADDRESS_TAGS
                and re.search(r"[@.]" + re.escape(EXAMPLE_DOMAIN) + r"\b", m.group(2)))


def main():
    po_dir = pathlib.Path(sys.argv[1])
    i18nspector = shutil.which("i18nspector")
    if i18nspector is None:
        print("i18nspector is not installed; tools/deps --test installs it")
        return 1
    linguas = [line.strip() for line in (po_dir / "LINGUAS").read_text().splitlines()
               if line.strip() and not line.startswith("#")]
    files = [po_dir / f"{lang}.po" for lang in linguas]
    run = subprocess.run([i18nspector] + [str(f) for f in files], capture_output=True,
                         text=True, check=False)
    print(run.stdout, end="")
    print(run.stderr, end="", file=sys.stderr)
    bad = [line for line in run.stdout.splitlines() if not expected(line)]
    if run.returncode != 0 or run.stderr or bad:
        print(f"\n{len(bad)} unexpected tag(s):")
        print("\n".join(bad))
        return 1
    changed = list(separators(files))
    if changed:
        print("\n".join(changed))
        return 1
    print(f"{len(files)} catalogs checked, no unexpected tag, every separator kept")
    return 0


if __name__ == "__main__":
    sys.exit(main())
