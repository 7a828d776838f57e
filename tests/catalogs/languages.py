#!/usr/bin/env python3
"""Compares the list of languages in the README's Translation section with
po/LINGUAS: each language listed once, and the same languages on both sides.
The README names them as "English name (`code`)", ordered by name.  The
example of po/README.md that starts a catalog must start one that does not
exist: msginit would overwrite it."""
import pathlib
import re
import sys


def main():
    readme, po_dir = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    text = readme.read_text(encoding="utf-8")
    section = re.search(r"^## Translation\n(.*?)(?=^## )", text, re.M | re.S)
    paragraph = section and re.search(r"^Languages: (.*?)\n\n", section.group(1), re.M | re.S)
    if not paragraph:
        print("no paragraph beginning \"Languages: \" in the README's Translation section")
        return 1
    entries = re.findall(r"(.+?) \(`([^`]+)`\)(?:, | and |\.$)",
                         " ".join(paragraph.group(1).split()))
    names = [name for name, _ in entries]
    readme_codes = [code for _, code in entries]
    linguas = [line.strip() for line in (po_dir / "LINGUAS").read_text().splitlines()
               if line.strip() and not line.startswith("#")]

    problems = []
    for label, codes in (("README", readme_codes), ("po/LINGUAS", linguas)):
        twice = sorted({c for c in codes if codes.count(c) > 1})
        if twice:
            problems.append(f"{label} lists more than once: {' '.join(twice)}")
    only_readme = sorted(set(readme_codes) - set(linguas))
    only_linguas = sorted(set(linguas) - set(readme_codes))
    if only_readme:
        problems.append(f"in the README, not in po/LINGUAS: {' '.join(only_readme)}")
    if only_linguas:
        problems.append(f"in po/LINGUAS, not in the README: {' '.join(only_linguas)}")
    if names != sorted(names):
        problems.append("the README's languages are not in the order of their names")
    started = re.findall(r"^msginit .*--output-file=po/(\S+)\.po$",
                         (po_dir / "README.md").read_text(encoding="utf-8"), re.M)
    if not started:
        problems.append("po/README.md has no msginit example")
    for code in started:
        if code in linguas or (po_dir / f"{code}.po").exists():
            problems.append(f"po/README.md's msginit example overwrites po/{code}.po")
    for p in problems:
        print(p)
    if not problems:
        print(f"README and po/LINGUAS list the same {len(linguas)} languages")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
