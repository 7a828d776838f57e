#!/usr/bin/env python3
"""Checks doc/layout.md against the source tree: every folder of the tree
down to three levels has a row, and, in a git checkout, every folder with a
row is in the tree (the release tarball leaves some out). Folders that
.gitignore leaves out, build trees and hidden folders without a row are not
the tree's."""
import fnmatch
import pathlib
import re
import sys

DEPTH = 3


def ignored(relative, patterns):
    """Whether .gitignore's patterns leave out the folder at relative."""
    name = relative.name
    for pattern in patterns:
        anchored = pattern.startswith("/")
        pattern = pattern.strip("/")
        if anchored and len(relative.parts) != 1:
            continue
        if fnmatch.fnmatch(name, pattern):
            return True
    return False


def main():
    source = pathlib.Path(sys.argv[1])
    # The release tarball has no .gitignore.
    gitignore = source / ".gitignore"
    patterns = [line.strip() for line in
                (gitignore.read_text().splitlines() if gitignore.exists() else [])
                if line.strip().endswith("/") and not line.startswith("#")]
    listed = set(re.findall(r"^\| `([^`]+)/` \|", (source / "doc" / "layout.md").read_text(),
                            re.M))
    folders = set()
    pending = [source]
    while pending:
        folder = pending.pop()
        for entry in folder.iterdir():
            relative = entry.relative_to(source)
            # A hidden folder without a row is a tool's (.git, caches).
            hidden = entry.name.startswith(".") and relative.as_posix() not in listed
            # A build tree inside the source tree, as Debian's obj-<triplet>/,
            # is the builder's.
            if (not entry.is_dir() or hidden or ignored(relative, patterns)
                    or len(relative.parts) > DEPTH or (entry / "CMakeCache.txt").exists()):
                continue
            folders.add(relative.as_posix())
            pending.append(entry)
    failures = [f"{folder}/ has no row in doc/layout.md" for folder in sorted(folders - listed)]
    if (source / ".git").exists():
        failures += [f"doc/layout.md has a row for {folder}/, which is not in the tree"
                     for folder in sorted(listed - folders)]
    else:
        print("not a git checkout: the rows are not checked against the tree")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
