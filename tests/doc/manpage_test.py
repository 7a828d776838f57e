#!/usr/bin/env python3
"""Checks the manual page: groff formats it and mandoc lints it without a
warning, its OPTIONS section and the built program's --help list the same
options, its title line carries the release's date, the package's name
and the version, and its COPYRIGHT section the copyright line of --version."""
import argparse
import os
import re
import shutil
import subprocess
import sys

SKIP = 77  # CTest's SKIP_RETURN_CODE for this test


def untranslated_output(program, emulator, option):
    """What the program prints for option in the C locale."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG"))}
    env["LC_ALL"] = "C"
    run = subprocess.run(emulator + [program, option], env=env, capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"{program} {option} failed with status {run.returncode}:\n{run.stderr}")
    return run.stdout


def help_options(program, emulator):
    """The option texts of --help, such as "-g" and "--greeting=TEXT"."""
    output = untranslated_output(program, emulator, "--help")
    options = set()
    for line in output.splitlines():
        # "  -t, --traditional       use traditional greeting": the option
        # column ends at the first run of two blanks.
        if line.lstrip().startswith("-"):
            column = re.split(r"\s{2,}", line.strip())[0]
            options.update(o.strip() for o in column.split(","))
    if not options:
        sys.exit(f"no options found in the --help output:\n{output}")
    return options


def rendered_options_section(page):
    """The OPTIONS section as a reader sees it, one paragraph a line (a very
    long line length keeps groff from breaking or hyphenating a word)."""
    run = subprocess.run(
        ["groff", "-man", "-Tascii", "-P-cbou", "-rLL=2000n", page],
        capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"groff failed to render {page}:\n{run.stderr}")
    section = re.search(r"^OPTIONS\n(.*?)^\S", run.stdout, re.M | re.S)
    if not section:
        sys.exit(f"{page} has no OPTIONS section")
    return section.group(1)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--page", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--date", required=True, help="the release date, YYYY-MM-DD")
    parser.add_argument("--package", required=True, help="the package's display name")
    parser.add_argument("--emulator", action="append", default=[],
                        help="one word of the command that runs a foreign program, once per word")
    args = parser.parse_args()

    for tool in ("groff", "mandoc"):
        if shutil.which(tool) is None:
            print(f"{tool} is not installed (tools/deps --test installs it): manual page not checked")
            return SKIP

    failures = []
    lint = subprocess.run(["groff", "-man", "-ww", "-z", args.page],
                          capture_output=True, text=True)
    if lint.returncode != 0 or lint.stderr:
        failures.append(f"groff -man -ww -z warns:\n{lint.stderr}")
    # mandoc's lint also reads the date and the links' blocks, which groff
    # takes as they come.
    lint = subprocess.run(["mandoc", "-T", "lint", "-W", "style", args.page],
                          capture_output=True, text=True)
    if lint.returncode != 0 or lint.stdout or lint.stderr:
        failures.append(f"mandoc -T lint finds:\n{lint.stdout}{lint.stderr}")

    section = rendered_options_section(args.page)
    # The options in the tags of the section's paragraphs, such as "-g TEXT,
    # --greeting=TEXT"; a short tag shares its line with the text.
    tagged = set()
    for tag in re.findall(r"^ {7}(-.*)$", section, re.M):
        tagged.update(w.rstrip(",") for w in tag.split() if w.startswith("-"))
    documented = set()
    for option in sorted(help_options(args.program, args.emulator)):
        word = re.compile(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])")
        if not word.search(section):
            failures.append(f"--help shows {option}, the OPTIONS section does not")
        documented.add(option.split("=")[0])
    for tag in sorted(tagged):
        if tag.split("=")[0] not in documented:
            failures.append(f"the OPTIONS section shows {tag}, --help does not")

    with open(args.page, encoding="utf-8") as page:
        title = next((line for line in page if line.startswith(".TH ")), "")
    want = f'{args.date} "{args.package} {args.version}" "User Commands"'
    if not re.fullmatch(r'\.TH \S+ 1 ' + re.escape(want), title.strip()):
        failures.append(f"the .TH line does not carry {want}: {title.strip()}")

    # Both come from the one copyright-year setting of the build.
    copyright_line = untranslated_output(args.program, args.emulator, "--version").split("\n")[1]
    with open(args.page, encoding="utf-8") as page:
        page_lines = [line.strip().replace("\\(co", "(C)") for line in page]
    if copyright_line.rstrip(".") + "." not in page_lines:
        failures.append(f"the page has no line {copyright_line}.")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
