#!/usr/bin/env python3
"""Runs the program with the compiled catalogs of po/, once per language
listed in po/LINGUAS, as a user runs it: started by its command name through
PATH, in a real locale, with every screen it can show (the greetings,
--help, --version, every diagnostic and usage message, a write error and
exhausted memory).

What each screen must be comes from the program and the catalogs, never
from a copy of the program's texts here: each screen as the program shows it
untranslated (in C.UTF-8, where no catalog applies) is split into the
messages of the catalog template that it is made of, with their arguments,
and the text around them; the screen in a language is the same with each
message translated by the compiled catalog and formatted with the C
library's own snprintf (an argument that is itself a message, an author's
name, is shown as the program shows a translated name), the text around it
as it is, and the C library's text of a system error as any one line. For
each run it checks:

- the exact bytes of standard output and standard error and the exit status;
- that no line is wider than 80 columns, or than the English line it
  translates where that one is already wider, as the C library's wcswidth
  counts them in a UTF-8 locale;
- that the help's option lines (the messages that begin with blanks and a
  dash) keep their option names and start every description line at the
  column of the original.

The messages that no screen shows (the ambiguity diagnostics, the other
numbers of authors, the unknown system error) get the width check on their
formatted translation, with the arguments of the shown message they share
the longest beginning with. Every catalog must also be complete: no fuzzy
and no untranslated message, and every message the screens use translated.
"""
import argparse
import ast
import ctypes
import difflib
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

# The untranslated screens: C.UTF-8 has no catalog.
ENGLISH_LOCALE = "C.UTF-8"
# A UTF-8 locale whose name does not begin with "en_": the help screen then
# shows the translation-bugs line. LANGUAGE picks the catalog.
UTF8_LOCALE = "de_DE.UTF-8"
# Catalogs are converted to the locale's character set; a language whose
# texts all exist in Latin-1 is also run in this locale.
LATIN1_LOCALE = "de_DE.ISO-8859-1"

SCREEN_WIDTH = 80
# The command name, from the build.
COMMAND = None
# A 128 KiB greeting, whose wide copy takes four times as much: the address
# space is limited so that the program starts but the copy does not fit.
LONG_GREETING = "a" * (128 * 1024 - 1)

# (name, arguments, how standard output is opened, exit status) of each run.
RUNS = [
    ("greeting", [], "pipe", 0),
    ("traditional", ["-t"], "pipe", 0),
    ("help", ["--help"], "pipe", 0),
    ("version", ["--version"], "pipe", 0),
    ("extra operand", ["foo"], "pipe", 1),
    ("invalid option", ["-x"], "pipe", 1),
    ("missing short argument", ["-g"], "pipe", 1),
    ("unrecognized long option", ["--foo"], "pipe", 1),
    ("long option without its argument", ["--greeting"], "pipe", 1),
    ("long option with an argument it refuses", ["--help=x"], "pipe", 1),
    ("write error", [], "/dev/full", 1),
    ("greeting not valid in the locale", ["-g", b"\xff"], "pipe", 1),
    ("memory exhausted", ["-g", LONG_GREETING], "limited", 1),
]

# The C library's texts of the system errors, as the untranslated screens
# show them.
PLATFORM_TEXTS = sorted({os.strerror(n) for n in range(1, 256)
                         if not os.strerror(n).startswith("Unknown error")},
                        key=len, reverse=True)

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



def template_messages(path):
    """The messages of the catalog template: (msgid, is a C format)."""
    messages, flags, key, field = [], "", None, None

    def flush():
        if key:
            messages.append((key, "c-format" in flags.split(", ")))

    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        if line.startswith("#,"):
            flags = line[2:].strip()
        elif line.startswith("msgid "):
            key, field = ast.literal_eval(line[6:]), "msgid"
        elif line.startswith('"') and field == "msgid":
            key += ast.literal_eval(line)
        elif line.startswith("msgstr"):
            field = None
        elif not line.strip():
            flush()
            flags, key, field = "", None, None
    flush()
    return messages


DIRECTIVE = re.compile(r"%(%|s|c|d)")


def message_pattern(msgid, is_format):
    """A regular expression for the message as the untranslated screens show
    it; each argument a group, within one line."""
    if not is_format:
        return re.compile(re.escape(msgid))
    pieces, last = [], 0
    for m in DIRECTIVE.finditer(msgid):
        pieces.append(re.escape(msgid[last:m.start()]))
        pieces.append({"%": "%", "s": "([^\n]*?)", "c": "([^\n])", "d": "(-?[0-9]+)"}[m.group(1)])
        last = m.end()
    pieces.append(re.escape(msgid[last:]))
    return re.compile("".join(pieces))


def arguments(msgid, groups):
    """The printf arguments that the groups of a match stand for."""
    kinds = [m.group(1) for m in DIRECTIVE.finditer(msgid) if m.group(1) != "%"]
    return [ord(g) if k == "c" else int(g) if k == "d" else g for k, g in zip(kinds, groups)]


def decompose(text, patterns):
    """text as a list of pieces: ("message", msgid, arguments) for the
    longest message that matches at a place, ("text", text) between them."""
    pieces, glue, i = [], "", 0
    while i < len(text):
        best = None
        for msgid, pattern in patterns.items():
            m = pattern.match(text, i)
            if m and m.end() > i and (best is None or m.end() > best[1].end()):
                best = (msgid, m)
        if best is None:
            glue += text[i]
            i += 1
            continue
        if glue:
            pieces.append(("text", glue))
            glue = ""
        msgid, m = best
        pieces.append(("message", msgid, arguments(msgid, m.groups())))
        i = m.end()
    if glue:
        pieces.append(("text", glue))
    return pieces


def platform_split(glue):
    """Parts of a text between messages: the C library's text of a system
    error stands for any one line, the rest for itself."""
    for reason in PLATFORM_TEXTS:
        at = glue.find(reason)
        if at >= 0:
            return (platform_split(glue[:at]) + [(reason, None)]
                    + platform_split(glue[at + len(reason):]))
    return [(glue, glue)] if glue else []


def translated_parts(pieces, tr, formats, names):
    """(English text, text in the language) of each part of a screen."""
    parts = []
    for piece in pieces:
        if piece[0] == "text":
            parts += platform_split(piece[1])
            continue
        _, msgid, args = piece
        if not formats[msgid]:
            parts.append((msgid, tr(msgid)))
            continue
        local_args = [tr.author(a) if isinstance(a, str) and a in names else a for a in args]
        parts.append((c_format(msgid, *args), c_format(tr(msgid), *local_args)))
    return parts


def common_prefix(a, b):
    n = 0
    while n < min(len(a), len(b)) and a[n] == b[n]:
        n += 1
    return n


def unshown_pieces(formats, shown):
    """For each message that no screen shows: (msgid, its pieces), a format
    taking the arguments of the shown format it shares the longest beginning
    with, cycled to the number it needs."""
    result = []
    for msgid, is_format in formats.items():
        if msgid in shown:
            continue
        args = []
        count = len([m for m in DIRECTIVE.finditer(msgid) if m.group(1) != "%"])
        if is_format and count:
            donors = [(common_prefix(msgid, other), other) for other, other_args in shown.items()
                      if formats[other] and other_args]
            if not donors:
                continue
            donor = shown[max(donors)[1]]
            args = [donor[i % len(donor)] for i in range(count)]
        result.append((msgid, [("message", msgid, args)]))
    return result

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


def misaligned(tr, option_lines):
    """The option lines that change an option name or whose description
    lines do not start at the column of the original."""
    bad = []
    for msgid in option_lines:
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
    global COMMAND
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--command", required=True, help="the command name of the build")
    parser.add_argument("--locpath", required=True)
    parser.add_argument("--po-dir", required=True)
    parser.add_argument("--template", required=True)
    parser.add_argument("--catalog-dir", required=True)
    parser.add_argument("--msgfmt", required=True)
    parser.add_argument("--sanitized", action="store_true")
    parser.add_argument("--emulator", action="append", default=[],
                        help="one word of the command that runs a foreign program, once per word")
    settings = parser.parse_args()
    EMULATOR[:] = settings.emulator
    COMMAND = settings.command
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
    messages = template_messages(settings.template)
    formats = dict(messages)
    names = {msgid for msgid, is_format in messages if not is_format}
    patterns = {msgid: message_pattern(msgid, is_format) for msgid, is_format in messages}
    option_lines = [msgid for msgid, _ in messages if re.match(r" +-", msgid)]

    failures = []

    def check(label, problems):
        if problems:
            failures.append(label)
            print(f"FAIL {label}\n" + "".join(p if p.endswith("\n") else p + "\n"
                                             for p in problems))
        else:
            print(f"ok   {label}")

    def limit_skipped(label):
        if settings.sanitized or settings.emulator:
            print(f"skip {label}: an address-space limit means nothing under a "
                  f"{'sanitizer' if settings.sanitized else 'emulator'}, which "
                  "needs address space of its own")
            return True
        return False

    # The untranslated screens, split into the template's messages.
    english_env = {"LOCPATH": settings.locpath, "LC_ALL": ENGLISH_LOCALE}
    screens = {}
    shown = {}
    english_limit = None
    for name, args, stdout, status in RUNS:
        label = f"untranslated {name}"
        if stdout == "limited":
            if limit_skipped(label):
                continue
            traditional = run(program_dir, ["-t"], "pipe", english_env)[0]
            english_limit = greeting_limit(program_dir, english_env, traditional)
            if english_limit is None:
                check(label, ["the traditional greeting is not printed without a limit"])
                continue
        out, err, code = run(program_dir, args, stdout, english_env,
                             english_limit if stdout == "limited" else None)
        problems = [] if code == status else [f"exit status {code}, expected {status}"]
        screen = []
        for stream, actual in (("stdout", out), ("stderr", err)):
            text = actual.decode("utf-8", "replace")
            pieces = decompose(text, patterns)
            remade = "".join(p[1] if p[0] == "text" else
                             c_format(p[1], *p[2]) if formats[p[1]] else p[1] for p in pieces)
            if remade != text:
                problems.append(f"{stream} {text!r} is not remade from its messages: {remade!r}")
            for piece in pieces:
                if piece[0] == "message":
                    shown.setdefault(piece[1], piece[2])
            screen.append(pieces)
        screens[name] = screen
        check(label, problems)

    for lang in linguas:
        check(f"{lang} complete", [r for r in [incomplete(settings.msgfmt,
                                                            str(po_dir / f"{lang}.po"))] if r])
        tr = Catalog(pathlib.Path(settings.catalog_dir) / lang / "LC_MESSAGES"
                     / f"{COMMAND}.mo")
        expected = {name: [translated_parts(pieces, tr, formats, names) for pieces in screen]
                    for name, screen in screens.items()}
        texts = [p[1] for screen in expected.values() for parts in screen for p in parts
                 if p[1] is not None]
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
            for name, args, stdout, status in RUNS:
                label = f"{lang} {locale_name} {name}"
                if name not in expected:
                    continue
                if stdout == "limited":
                    if limit is None:
                        traditional = "".join(p[1] for p in expected["traditional"][0])
                        limit = greeting_limit(program_dir, env, traditional.encode(encoding))
                    if limit is None:
                        check(label, ["the traditional greeting is not printed without a limit"])
                        continue
                if encoding != "utf-8" and b"\xff" in args:
                    continue
                out, err, code = run(program_dir, args, stdout, env,
                                     limit if stdout == "limited" else None)
                problems = []
                for stream, parts, actual in (("stdout", expected[name][0], out),
                                              ("stderr", expected[name][1], err)):
                    found, report = compare(stream, parts, actual, encoding)
                    if report:
                        problems.append(report)
                    elif encoding == "utf-8":
                        problems += too_wide(parts, found)
                if code != status:
                    problems.append(f"exit status {code}, expected {status}")
                check(label, problems)
        for msgid, pieces in unshown_pieces(formats, shown):
            parts = translated_parts(pieces, tr, formats, names)
            check(f"{lang} width of {msgid!r}", too_wide(parts, [p[1] for p in parts]))
        check(f"{lang} help's option columns", misaligned(tr, option_lines))
        check(f"{lang} every text translated",
              [f"not in the compiled catalog: {m!r}" for m in sorted(tr.missing)])

    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
