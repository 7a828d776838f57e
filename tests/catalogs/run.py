#!/usr/bin/env python3
"""Runs the program with the compiled catalogs of po/, once per language
listed in po/LINGUAS, as a user runs it: started as "ostrel" through PATH,
in a real locale, with every screen it can show (the greetings, --help,
--version, every diagnostic and usage message, a write error and exhausted
memory). For each run it checks:

- the exact bytes of standard output and standard error and the exit status,
  against the same screen composed from the compiled catalog, read with
  Python's gettext module, and formatted with the C library's own snprintf;
- that no line is wider than 80 columns, or than the English line it
  translates where that one is already wider, as the C library's wcswidth
  counts them in a UTF-8 locale;
- that the help's option lines keep their option names and start every
  description line at the column of the original.

The texts the program cannot show with its own options (the ambiguity
diagnostics, the other numbers of authors, the unknown system error) get the
width check on their formatted translation with representative arguments.
Every catalog must also be complete: no fuzzy and no untranslated message.
"""
import argparse
import ctypes
import difflib
import errno
import gettext
import locale
import os
import pathlib
import re
import resource
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "cli"))
import harness  # noqa: E402  the address-space search of the end-to-end cases

# A UTF-8 locale whose name does not begin with "en_": the help screen then
# shows the translation-bugs line. LANGUAGE picks the catalog.
UTF8_LOCALE = "de_DE.UTF-8"
# Catalogs are converted to the locale's character set; a language whose
# texts all exist in Latin-1 is also run in this locale.
LATIN1_LOCALE = "de_DE.ISO-8859-1"

SCREEN_WIDTH = 80
COMMAND = "ostrel"
AUTHORS = ["Orvo Tandrel", "Kes Mirrowby", "Ilka Varnesse", "Dov Quillane"]
# The copyright line's format, after the package's name.
COPYRIGHT = "Copyright %s %d The {} Authors"
COPYRIGHT_YEAR = 2020
LICENSE = ("Licensed under the MIT License <%s>.\n"
           "You are free to use, change and share this program.\n"
           "It comes with no warranty of any kind.\n")
# "Written by" for 1 to 10 authors, in the order of the number of names.
WRITTEN_BY = [
    "Written by %s.\n",
    "Written by %s and %s.\n",
    "Written by %s, %s, and %s.\n",
    "Written by %s, %s, %s,\nand %s.\n",
    "Written by %s, %s, %s,\n%s, and %s.\n",
    "Written by %s, %s, %s,\n%s, %s, and %s.\n",
    "Written by %s, %s, %s,\n%s, %s, %s, and %s.\n",
    "Written by %s, %s, %s,\n%s, %s, %s, %s,\nand %s.\n",
    "Written by %s, %s, %s,\n%s, %s, %s, %s,\n%s, and %s.\n",
    "Written by %s, %s, %s,\n%s, %s, %s, %s,\n%s, %s, and others.\n",
]
# The option lines of the help screen, in two groups whose descriptions
# start at one column each.
OPTION_LINES = [
    "  -t, --traditional       use traditional greeting\n",
    "  -g, --greeting=TEXT     use TEXT as the greeting message\n",
    "      --help     display this help and exit\n",
    "      --version  output version information and exit\n",
]
# A 128 KiB greeting, whose wide copy takes four times as much: the address
# space is limited so that the program starts but the copy does not fit.
LONG_GREETING = "a" * (128 * 1024 - 1)

libc = ctypes.CDLL(None, use_errno=True)
libc.wcswidth.restype = ctypes.c_int
libc.wcswidth.argtypes = [ctypes.c_wchar_p, ctypes.c_size_t]
libc.snprintf.restype = ctypes.c_int


def c_format(fmt, *args):
    """The C library's snprintf of a format with string and int arguments,
    positional directives included, all text in UTF-8."""
    c_args = [ctypes.c_char_p(a.encode()) if isinstance(a, str) else ctypes.c_int(a)
              for a in args]
    size = libc.snprintf(None, 0, fmt.encode(), *c_args)
    if size < 0:
        raise ValueError(f"snprintf rejects {fmt!r}")
    buf = ctypes.create_string_buffer(size + 1)
    libc.snprintf(buf, size + 1, fmt.encode(), *c_args)
    return buf.raw[:size].decode()


def columns(line):
    """wcswidth of a line: its screen columns, or -1 when it holds a
    character that is not printable."""
    return libc.wcswidth(line, len(line))


class Catalog:
    """The compiled catalog of one language, remembering which keys that
    the screens need it does not translate."""

    def __init__(self, mo_path):
        # LOCALEDIR/LANG/LC_MESSAGES/DOMAIN.mo
        self.translations = gettext.translation(
            mo_path.stem, localedir=mo_path.parents[2], languages=[mo_path.parents[1].name])
        self.missing = set()
        catalog = self

        class Untranslated(gettext.NullTranslations):
            def gettext(self, message):
                catalog.missing.add(message)
                return message

        self.translations.add_fallback(Untranslated())

    def __call__(self, msgid):
        return self.translations.gettext(msgid)

    def author(self, name):
        """An author's name as the version screen shows it: the translation
        alone when it holds the name as a whole word, else the translation
        followed by the name in parentheses."""
        translation = self(name)
        if translation is name or re.search(r"(?<!\w)" + re.escape(name) + r"(?!\w)",
                                            translation):
            return translation
        return f"{translation} ({name})"


# A screen is a list of parts, each the English text and the text the
# program must print in the language; the platform's own text (the reason of
# a system error, in the C library's words) is None on the translated side:
# any text of one line, whose English side is the C library's English text.
def part(tr, msgid, *args, english_args=None):
    """One message that is a format, translated and formatted."""
    return (c_format(msgid, *(english_args or args)), c_format(tr(msgid), *args))


def text(tr, msgid):
    """One message that is printed as it is."""
    return (msgid, tr(msgid))


def literal(text):
    return (text, text)


def platform_reason(number):
    return (os.strerror(number), None)


def diagnostic(tr, msgid):
    """The start of a line of the diagnostics function: the short name and
    the message."""
    return [literal(f"{COMMAND}: "), text(tr, msgid)]


def try_line(tr):
    return part(tr, "Try '%s --help' for more information.\n", COMMAND)


def help_screen(tr, s):
    translation_bugs = f"Report %s translation bugs to <{s.translation_url}>\n"
    return [
        part(tr, "Usage: %s [OPTION]...\n", COMMAND),
        text(tr, "Print a friendly, customizable greeting.\n"),
        literal("\n"),
        text(tr, OPTION_LINES[0]),
        text(tr, OPTION_LINES[1]),
        literal("\n"),
        text(tr, OPTION_LINES[2]),
        text(tr, OPTION_LINES[3]),
        literal("\n"),
        part(tr, "Report bugs to: %s\n", s.bug_address),
        part(tr, "%s home page: <%s>\n", s.package_name, s.home_url),
        part(tr, "General help using Quorvin software: <%s>\n", s.help_url),
        part(tr, translation_bugs, s.package_name),
    ]


def written_by(tr, count):
    names = [AUTHORS[i % len(AUTHORS)] for i in range(min(count, 9))]
    return part(tr, WRITTEN_BY[count - 1], *[tr.author(n) for n in names],
                english_args=names)


def version_screen(tr, s):
    form = COPYRIGHT.format(s.package_name)
    return [
        literal(f"{s.command} ({s.package_name}) {s.version}\n"),
        (c_format(form, "(C)", COPYRIGHT_YEAR), c_format(form, tr("(C)"), COPYRIGHT_YEAR)),
        literal("\n"),
        part(tr, LICENSE, s.license_url),
        literal("\n"),
        written_by(tr, len(AUTHORS)),
    ]


def cases(tr, s):
    """(name, arguments, how standard output is opened, its parts, the parts
    of standard error, status) of every run of one language."""
    return [
        ("greeting", [], "pipe", [text(tr, "Hello, world!"), literal("\n")], [], 0),
        ("traditional", ["-t"], "pipe", [text(tr, "hello, world"), literal("\n")], [], 0),
        ("help", ["--help"], "pipe", help_screen(tr, s), [], 0),
        ("version", ["--version"], "pipe", version_screen(tr, s), [], 0),
        ("extra operand", ["foo"], "pipe", [],
         diagnostic(tr, "extra operand") + [literal(": foo\n"), try_line(tr)], 1),
        ("invalid option", ["-x"], "pipe", [],
         [part(tr, "%s: invalid option -- '%c'\n", COMMAND, ord("x")), try_line(tr)], 1),
        ("missing short argument", ["-g"], "pipe", [],
         [part(tr, "%s: option requires an argument -- '%c'\n", COMMAND, ord("g")),
          try_line(tr)], 1),
        ("unrecognized long option", ["--foo"], "pipe", [],
         [part(tr, "%s: unrecognized option '%s%s'\n", COMMAND, "--", "foo"), try_line(tr)], 1),
        ("long option without its argument", ["--greeting"], "pipe", [],
         [part(tr, "%s: option '%s%s' requires an argument\n", COMMAND, "--", "greeting"),
          try_line(tr)], 1),
        ("long option with an argument it refuses", ["--help=x"], "pipe", [],
         [part(tr, "%s: option '%s%s' doesn't allow an argument\n", COMMAND, "--", "help"),
          try_line(tr)], 1),
        ("write error", [], "/dev/full", [],
         diagnostic(tr, "write error") + [literal(": "), platform_reason(errno.ENOSPC),
                                          literal("\n")], 1),
        ("greeting not valid in the locale", ["-g", b"\xff"], "pipe", [],
         [literal(f"{COMMAND}: "), part(tr, "conversion to a multibyte string failed")]
         + [literal(": "), platform_reason(errno.EILSEQ), literal("\n")], 1),
        ("memory exhausted", ["-g", LONG_GREETING], "limited", [],
         diagnostic(tr, "memory exhausted") + [literal("\n")], 1),
    ]


def unshown(tr):
    """The texts that the program's own options never show, formatted as a
    caller of the modules would show them: (name, parts)."""
    listing = " '--verbose' '--version'\n"
    return [
        ("ambiguous option", [part(tr, "%s: option '%s%s' is ambiguous\n",
                                   COMMAND, "--", "ver")]),
        ("ambiguous option with its possibilities",
         [part(tr, "%s: option '%s%s' is ambiguous; possibilities:", COMMAND, "--", "ver"),
          literal(listing)]),
        ("unknown system error",
         diagnostic(tr, "write error") + [literal(": "), text(tr, "Unknown system error"),
                                          literal("\n")]),
    ] + [(f"{n} authors", [written_by(tr, n)]) for n in range(1, len(WRITTEN_BY) + 1)
         if n != len(AUTHORS)]


def match(parts, actual):
    """The translated texts of parts as they occur in actual, the platform's
    texts filled in, or None when actual does not have that form."""
    pattern = "".join("([^\n]*)" if local is None else "(" + re.escape(local) + ")"
                      for _, local in parts)
    m = re.fullmatch(pattern, actual, re.DOTALL)
    return list(m.groups()) if m else None


def lines_of(texts):
    """(line, indices of the parts it draws on) for the text of the parts
    joined; the newline belongs to the line it ends."""
    offsets, position = [], 0
    for t in texts:
        offsets.append((position, position + len(t)))
        position += len(t)
    joined = "".join(texts)
    result, start = [], 0
    while start < len(joined):
        end = joined.find("\n", start)
        end = len(joined) if end < 0 else end + 1
        used = {i for i, (b, e) in enumerate(offsets) if b < end and e > start}
        result.append((joined[start:end].rstrip("\n"), used))
        start = end
    return result


def too_wide(parts, local_texts):
    """The translated lines wider than 80 columns and than every English
    line drawn from the same messages. The C library's text of a system
    error counts as wide as its English text: a catalog of this program
    cannot make the library's own translation shorter."""
    english_lines = lines_of([p[0] for p in parts])
    bad = []
    for line, used in lines_of(local_texts):
        limit = max([SCREEN_WIDTH] + [columns(e) for e, e_used in english_lines
                                      if e_used & used])
        width = columns(line)
        for i in used:
            if parts[i][1] is None and width >= 0:
                width += columns(parts[i][0]) - columns(local_texts[i])
        if width < 0 or width > limit:
            shown = "not printable" if width < 0 else f"{width} columns, at most {limit}"
            bad.append(f"{shown}: {line!r}")
    return bad


def misaligned(tr):
    """The option lines that change an option name or whose description
    lines do not start at the column of the original."""
    bad = []
    for msgid in OPTION_LINES:
        m = re.match(r"( *)(\S+(?: \S+)*)( +)", msgid)
        indent, option, column = m.group(1), m.group(2), len(m.group(0))
        names = option.split("=")[0]
        text = tr(msgid)
        lines = text.rstrip("\n").split("\n")
        first = re.match(r"(" + re.escape(indent) + r"\S+(?: \S+)*)(?:( +)(\S.*))?$", lines[0])
        problem = None
        if first is None or not first.group(1)[len(indent):].startswith(names):
            problem = "the option names are changed"
        elif first.group(3) is not None and columns(first.group(1) + first.group(2)) != column:
            problem = f"the description does not start at column {column}"
        elif first.group(3) is None and len(lines) == 1:
            problem = "there is no description"
        else:
            for line in lines[1:]:
                if not re.match(" {%d}\\S" % column, line):
                    problem = f"a further line does not start at column {column}"
        if problem:
            bad.append(f"{problem}: {text!r}")
    return bad


# The command that runs the program when it is built for another
# architecture (--emulator, qemu-user with its options); it is given the
# program's path, and the name "ostrel" as argv[0] through qemu-user's -0.
EMULATOR = []


def run(program_dir, args, stdout, env, limit=None):
    def child_setup():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    out_file = subprocess.PIPE
    if stdout == "/dev/full":
        out_file = open("/dev/full", "wb")
    try:
        argv = [COMMAND] + args
        if EMULATOR:
            argv = EMULATOR + ["-0", COMMAND, str(pathlib.Path(program_dir) / COMMAND)] + args
        proc = subprocess.run(argv, env=dict(env, PATH=program_dir),
                              stdin=subprocess.DEVNULL, stdout=out_file,
                              stderr=subprocess.PIPE, preexec_fn=child_setup,
                              timeout=60, check=False)
    finally:
        if out_file is not subprocess.PIPE:
            out_file.close()
    return proc.stdout or b"", proc.stderr, proc.returncode


def greeting_limit(program_dir, env, traditional):
    """An address-space limit under which the program starts completely,
    its locale and catalog loaded, but has no room for the wide copy of the
    long greeting: the smallest limit, to a page, under which it prints its
    traditional greeting, translated, with the long greeting given first,
    and a quarter of that copy more."""
    def starts(limit):
        out, _, status = run(program_dir, ["-g", LONG_GREETING, "-t"], "pipe", env, limit)
        return status == 0 and out == traditional

    high = harness.smallest_limit(starts)
    return None if high is None else high + len(LONG_GREETING)


def compare(label, parts, actual_bytes, encoding):
    """The translated texts of parts as found in the output, or a report of
    the difference."""
    actual = actual_bytes.decode(encoding, "replace")
    found = match(parts, actual)
    if found is not None:
        return found, ""
    expected = "".join("<the C library's text>" if p[1] is None else p[1] for p in parts)
    diff = "".join(difflib.unified_diff(expected.splitlines(keepends=True),
                                        actual.splitlines(keepends=True),
                                        f"expected {label}", f"actual {label}"))
    return None, diff or f"expected {label} {expected!r}\nactual {label} {actual!r}\n"


def incomplete(msgfmt, po):
    """msgfmt's statistics of a catalog, when it has fuzzy or untranslated
    messages."""
    proc = subprocess.run([msgfmt, "--check", "--statistics", "--output-file=/dev/null", po],
                          capture_output=True, text=True, check=False)
    report = proc.stderr.strip()
    if proc.returncode != 0 or not re.fullmatch(r"\d+ translated messages?\.", report):
        return report
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--locpath", required=True)
    parser.add_argument("--po-dir", required=True)
    parser.add_argument("--catalog-dir", required=True)
    parser.add_argument("--msgfmt", required=True)
    parser.add_argument("--sanitized", action="store_true")
    parser.add_argument("--emulator", action="append", default=[],
                        help="one word of the command that runs a foreign program, once per word")
    for setting in ("command", "package-name", "version", "bug-address", "home-url",
                    "help-url", "license-url", "translation-url"):
        parser.add_argument(f"--{setting}", required=True)
    settings = parser.parse_args()
    EMULATOR[:] = settings.emulator
    program = pathlib.Path(settings.program).resolve()
    if program.name != COMMAND:
        print(f"the program must be named {COMMAND}, not {program.name}")
        return 1
    program_dir = str(program.parent)
    po_dir = pathlib.Path(settings.po_dir)
    # wcswidth counts columns by the character classes of LC_CTYPE.
    locale.setlocale(locale.LC_CTYPE, "C.UTF-8")

    linguas = [line.strip() for line in (po_dir / "LINGUAS").read_text().splitlines()
               if line.strip() and not line.startswith("#")]
    if not linguas:
        print("no language in LINGUAS")
        return 1
    for name in (UTF8_LOCALE, LATIN1_LOCALE):
        if not (pathlib.Path(settings.locpath) / name / "LC_CTYPE").exists():
            print(f"test locale {name} is missing under {settings.locpath}")
            return 1
    # The translation-bugs key is joined from a build setting; a build with
    # another address than the template's shows that one line in English.
    template = (po_dir / "ostrel.pot").read_text(encoding="utf-8").replace('"\n"', "")
    m = re.search(r'msgid "Report %s translation bugs to <([^>"]*)>', template)
    template_url = m.group(1) if m else None

    failures = []

    def check(label, problems):
        if problems:
            failures.append(label)
            print(f"FAIL {label}\n" + "".join(p if p.endswith("\n") else p + "\n"
                                             for p in problems))
        else:
            print(f"ok   {label}")

    for lang in linguas:
        check(f"{lang} complete", [r for r in [incomplete(settings.msgfmt,
                                                            str(po_dir / f"{lang}.po"))] if r])
        tr = Catalog(pathlib.Path(settings.catalog_dir) / lang / "LC_MESSAGES"
                     / f"{settings.command}.mo")
        table = cases(tr, settings)
        texts = [p[1] for case in table for p in case[3] + case[4] if p[1] is not None]
        locales = [(UTF8_LOCALE, "utf-8")]
        try:
            for text in texts:
                text.encode("latin-1")
            locales.append((LATIN1_LOCALE, "latin-1"))
        except UnicodeEncodeError:
            pass
        for locale_name, encoding in locales:
            env = {"LOCPATH": settings.locpath, "LC_ALL": locale_name, "LANGUAGE": lang}
            limit = None
            for name, args, stdout, out_parts, err_parts, status in table:
                label = f"{lang} {locale_name} {name}"
                if stdout == "limited":
                    if settings.sanitized or settings.emulator:
                        print(f"skip {label}: an address-space limit means nothing under a "
                              f"{'sanitizer' if settings.sanitized else 'emulator'}, which "
                              "needs address space of its own")
                        continue
                    if limit is None:
                        traditional = (tr("hello, world") + "\n").encode(encoding)
                        limit = greeting_limit(program_dir, env, traditional)
                    if limit is None:
                        check(label, ["the traditional greeting is not printed without a limit"])
                        continue
                if encoding != "utf-8" and b"\xff" in args:
                    continue
                out, err, code = run(program_dir, args, stdout, env,
                                     limit if stdout == "limited" else None)
                problems = []
                found = {}
                for stream, parts, actual in (("stdout", out_parts, out),
                                              ("stderr", err_parts, err)):
                    found[stream], report = compare(stream, parts, actual, encoding)
                    if report:
                        problems.append(report)
                    elif encoding == "utf-8":
                        problems += too_wide(parts, found[stream])
                if code != status:
                    problems.append(f"exit status {code}, expected {status}")
                check(label, problems)
        for name, parts in unshown(tr):
            check(f"{lang} width of {name}", too_wide(parts, [p[1] for p in parts]))
        check(f"{lang} help's option columns", misaligned(tr))
        missing = sorted(tr.missing)
        if settings.translation_url != template_url:
            missing = [m for m in missing if not m.startswith("Report %s translation bugs")]
        check(f"{lang} every text translated",
              [f"not in the compiled catalog: {m!r}" for m in missing])

    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
