"""Faults and bad input: readers that have gone, exhausted memory, argument
vectors of 100,000 elements, the longest argument the kernel passes,
greetings full of directives and invalid bytes in three kinds of locale,
broken catalogs, and locale variables that name no locale."""
import os
import struct

from cli import Case, EILSEQ, HELLO, POSIX, TRAD, TRY
from cases_help import HELP
from cases_version import VERSION

CONVERSION = f"ostrel: conversion to a multibyte string failed: {EILSEQ}\n"
FULL = "ostrel: write error: No space left on device\n"

# The kernel passes no single argument of more than 128 KiB, its NUL included.
LONGEST = 128 * 1024 - 1
N = 100_000

# ---- Broken catalogs ------------------------------------------------------------
# Made by prepare() in the catalog directory of the program under test, one
# language each, from the compiled fixture catalog de; LANGUAGE selects one.
# Each is broken in a way the C library's catalog loader notices, so the
# program must go on with its own texts.
FAULTS = {
    "fault-missing": "no catalog at all",
    "fault-empty": "an empty file",
    "fault-header-cut": "cut inside its header",
    "fault-tables-cut": "cut inside its tables",
    "fault-magic": "not a catalog: wrong magic number",
    "fault-revision": "a major revision the loader does not know",
    "fault-directory": "a directory in place of the file",
    "fault-charset": "its texts in a character set that does not exist",
}


def compiled_catalog(entries, charset):
    """A catalog file with the given translations, without a hash table."""
    header = f"Content-Type: text/plain; charset={charset}\n".encode()
    items = [(b"", header)] + sorted((k.encode(), v) for k, v in entries.items())
    count = len(items)
    originals = 28
    translations = originals + 8 * count
    strings = translations + 8 * count
    blob = b""
    tables = [b"", b""]
    for side in (0, 1):
        for item in items:
            text = item[side]
            tables[side] += struct.pack("<2I", len(text), strings + len(blob))
            blob += text + b"\0"
    head = struct.pack("<7I", 0x950412DE, 0, count, originals, translations, 0, strings)
    return head + tables[0] + tables[1] + blob


def prepare(catalogs):
    good = (catalogs / "de" / "LC_MESSAGES" / "ostrel.mo").read_bytes()
    magic, revision, count, originals = struct.unpack_from("<4I", good)
    made = {
        "fault-empty": b"",
        "fault-header-cut": good[:20],
        # Within the first page, so that the rest reads as zeros: entries of
        # no length, which match no text.
        "fault-tables-cut": good[:originals + 8],
        "fault-magic": struct.pack("<I", magic ^ 0xFFFF) + good[4:],
        "fault-revision": good[:4] + struct.pack("<I", 7 << 16) + good[8:],
        "fault-charset": compiled_catalog({"Hello, world!": "Fault hello".encode()},
                                          "NO-SUCH-CHARSET"),
        # Not a fault of the catalog file: a translation that is no valid
        # text in the character set the catalog names.
        "fault-undecodable": compiled_catalog({"Hello, world!": b"Gr\xfc\xdf dich"}, "UTF-8"),
    }
    # Another run may be reading them (the memcheck run of the same build):
    # each file is replaced whole, and only when it differs.
    for name, data in made.items():
        path = catalogs / name / "LC_MESSAGES" / "ostrel.mo"
        path.parent.mkdir(parents=True, exist_ok=True)
        if path.is_file() and path.read_bytes() == data:
            continue
        scratch = path.with_name(f"ostrel.mo.{os.getpid()}")
        scratch.write_bytes(data)
        os.replace(scratch, path)
    (catalogs / "fault-directory" / "LC_MESSAGES" / "ostrel.mo").mkdir(parents=True,
                                                                      exist_ok=True)


def catalog_cases(fault, what):
    env = {"LANGUAGE": fault}
    return [
        Case(f"catalog {what}: greeting", [], locale="de_DE.UTF-8", env=env, out=HELLO),
        Case(f"catalog {what}: traditional greeting", ["-t"], locale="de_DE.UTF-8", env=env,
             out=TRAD),
        Case(f"catalog {what}: rejected option", ["-x", "foo"], locale="de_DE.UTF-8", env=env,
             err="ostrel: invalid option -- 'x'\nostrel: extra operand: foo\n" + TRY, status=1),
        Case(f"catalog {what}: help", ["--help"], locale="de_DE.UTF-8", env=env, out=HELP),
        Case(f"catalog {what}: version", ["--version"], locale="de_DE.UTF-8", env=env,
             out=VERSION),
        Case(f"catalog {what}: write error", [], locale="de_DE.UTF-8", env=env, stdout="full",
             err=FULL, status=1),
    ]


# ---- Greetings that are formats or invalid text -------------------------------
DIRECTIVES = "%n%s%d%%%ls%1$s%*d%99999999s%"
# Each is invalid in the C locale (a byte above ASCII) and in UTF-8, and valid
# in ISO-8859-1, where every byte is a character.
INVALID_UTF8 = {
    "lone continuation byte": b"a\x80b",
    "byte 0xFF": b"\xff",
    "sequence cut short at the end": b"ab\xe2\x82",
    "overlong form of '/'": b"\xc0\xaf",
    "UTF-16 surrogate": b"\xed\xa0\x80",
}
LOCALES = ("C", "en_US.UTF-8", "de_DE.ISO-8859-1")


def greeting_cases():
    cases = []
    for locale in LOCALES:
        cases.append(Case(f"directives printed literally, {locale}", ["-g", DIRECTIVES],
                          locale=locale, out=DIRECTIVES + "\n"))
        cases.append(Case(f"control characters printed as they are, {locale}",
                          ["-g", "\x1b[2J\a\x7f\x01\ttab\nline"], locale=locale,
                          out="\x1b[2J\a\x7f\x01\ttab\nline\n"))
        for name, text in INVALID_UTF8.items():
            if locale == "de_DE.ISO-8859-1":
                cases.append(Case(f"{name}, {locale}", ["-g", text], locale=locale,
                                  out=text + b"\n"))
            else:
                cases.append(Case(f"{name}, {locale}", ["-g", text], locale=locale,
                                  err=CONVERSION, status=1))
    cases += [
        Case("UTF-8 text in the C locale", ["-g", "é"], locale="C", err=CONVERSION, status=1),
        Case("UTF-8 text in a Latin-1 locale: two characters", ["-g", "é"],
             locale="de_DE.ISO-8859-1", out="é\n"),
    ]
    return cases


CASES = [
    # A pipe whose reader has gone: "write error" when SIGPIPE is ignored,
    # else the signal ends the process before anything is printed.
    *[Case(f"{args[0]}: reader gone, SIGPIPE ignored", args, stdout="gone", sigpipe="ignore",
           err="ostrel: write error: Broken pipe\n", status=1)
      for args in (["--help"], ["--version"], ["-t"])],
    *[Case(f"{args[0]}: reader gone, SIGPIPE default", args, stdout="gone", status=-13)
      for args in (["--help"], ["--version"], ["-t"])],

    # Other output that cannot be written.
    Case("stdout open only for reading", [], stdout="readonly",
         err="ostrel: write error: Bad file descriptor\n", status=1),
    Case("stderr is /dev/full after a greeting", [], stderr="full", out=HELLO),
    Case("stderr is /dev/full and a usage error", ["foo"], stderr="full", status=1),
    Case("stdout and stderr both /dev/full", [], stdout="full", stderr="full", status=1),
    Case("help with stderr /dev/full", ["--help"], stderr="full", out=HELP),

    # An empty argv[0], all that the kernel passes for an empty vector: the
    # names in the diagnostics and the usage line are empty too.
    Case("empty argv[0]", ["foo"], argv0="",
         err=": extra operand: foo\nTry ' --help' for more information.\n", status=1),
    Case("empty argv[0], rejected option", ["-x"], argv0="",
         err=": invalid option -- 'x'\nTry ' --help' for more information.\n", status=1),

    # Exhausted memory, for real: the start-up fits in the address space,
    # the wide copy of a 128 KiB greeting (four bytes a character) does not.
    Case("128 KiB greeting without room for its wide copy", ["-g", "a" * LONGEST],
         memory_headroom=128 * 1024, err="ostrel: memory exhausted\n", status=1),
    Case("128 KiB greeting with room for its wide copy", ["-g", "a" * LONGEST],
         memory_headroom=8 * 1024 * 1024, out="a" * LONGEST + "\n"),

    # Memory running out anywhere while a 20,000-byte greeting is converted
    # and printed, a page at a time: the diagnostic or the whole greeting.
    # Once, the C library's wide output aborted when it could not allocate
    # the stream's buffer.
    *[Case(f"20,000-byte greeting under every limit, {locale}", ["-g", "a" * 20000],
           locale=locale, memory_sweep=256 * 1024, out="a" * 20000 + "\n",
           alternatives=[("", "ostrel: memory exhausted\n", 1)])
      for locale in ("C.UTF-8", "en_US.UTF-8", "de_DE.UTF-8")],

    # Argument vectors of 100,000 elements.
    Case("100,000 elements: options and operands interleaved",
         ["-t", "a", "-gX", "--tr", "b"] * (N // 5),
         err="ostrel: extra operand: a\n" + TRY, status=1),
    Case("100,000 options: the last greeting wins", ["-t", "-gHi"] * (N // 2), out="Hi\n"),
    Case("100,000 options ending in --trad", ["-gHi", "--trad"] * (N // 2), out=TRAD),
    Case("100,000 options then --", ["-t"] * (N - 1) + ["--"], out=TRAD),
    Case("options, --, then operands", ["-t"] * (N // 2) + ["--"]
         + [f"op{i}" for i in range(N // 2 - 1)],
         err="ostrel: extra operand: op0\n" + TRY, status=1),
    Case("99,999 operands, then -t", [f"op{i}" for i in range(N - 1)] + ["-t"],
         err="ostrel: extra operand: op0\n" + TRY, status=1),
    Case("100,000 end markers: the second is an operand", ["--"] * N,
         err="ostrel: extra operand: --\n" + TRY, status=1),
    Case("POSIXLY_CORRECT: the first of 100,000 stops the scan",
         ["-t"] * (N // 2) + ["x"] + ["-y"] * (N // 2 - 1), env=POSIX,
         err="ostrel: extra operand: x\n" + TRY, status=1),
    Case("100,000 rejected options, each reported", ["-x"] * N,
         err="ostrel: invalid option -- 'x'\n" * N + TRY, status=1),
    Case("--help after 99,999 operands", [f"op{i}" for i in range(N - 1)] + ["--help"],
         out=HELP),

    # The longest single argument, printed intact.
    Case("longest argument as the greeting", ["-g", "x" * LONGEST], out="x" * LONGEST + "\n"),
    Case("longest --greeting= argument", ["--greeting=" + "y" * (LONGEST - 11)],
         out="y" * (LONGEST - 11) + "\n"),
    Case("longest argument of two-byte characters", ["-g", "é" * (LONGEST // 2) + "x"],
         locale="en_US.UTF-8", out="é" * (LONGEST // 2) + "x\n"),
    Case("longest argument of Latin-1 letters", ["-g", b"\xe9" * LONGEST],
         locale="de_DE.ISO-8859-1", out=b"\xe9" * LONGEST + b"\n"),
    Case("longest argument, invalid at its very end", ["-g", b"x" * (LONGEST - 1) + b"\xff"],
         locale="en_US.UTF-8", err=CONVERSION, status=1),

    *greeting_cases(),

    *[case for fault, what in FAULTS.items() for case in catalog_cases(fault, what)],
    Case("catalog translation invalid in its own character set", [], locale="de_DE.UTF-8",
         env={"LANGUAGE": "fault-undecodable"}, err=CONVERSION, status=1),

    # Locale variables that name no locale: the C locale, untranslated.
    Case("LANG names no locale", [], env={"LANG": "xx_YY.UTF-8"}, out=HELLO),
    Case("LC_MESSAGES names no locale: the whole setting fails", [],
         env={"LANG": "de_DE.UTF-8", "LC_MESSAGES": "xx_YY.UTF-8", "LOCPATH": "{locpath}"},
         out=HELLO),
    Case("LC_CTYPE names no locale: UTF-8 text no longer converts", ["-g", "é"],
         env={"LANG": "de_DE.UTF-8", "LC_CTYPE": "xx_YY.UTF-8", "LOCPATH": "{locpath}"},
         err=CONVERSION, status=1),
    Case("LOCPATH without the locale", [], env={"LC_ALL": "de_DE.UTF-8", "LOCPATH": "/nonexistent"},
         out=HELLO),
    Case("locale name that is a path", [], env={"LC_ALL": "../../../../etc/passwd"}, out=HELLO),
    Case("locale name of 100,000 bytes", [], env={"LC_ALL": "x" * N}, out=HELLO),
    Case("LANGUAGE of 100,000 bytes", [], locale="de_DE.UTF-8", env={"LANGUAGE": "x" * N},
         out=HELLO),
    Case("LANGUAGE is not read in the C locale", [], env={"LC_ALL": "C", "LANGUAGE": "de"},
         out=HELLO),
    Case("no locale: help", ["--help"], env={"LC_ALL": "xx_YY.UTF-8"}, out=HELP),
    Case("no locale: version, author names untranslated", ["--version"],
         env={"LC_ALL": "xx_YY.UTF-8", "LANGUAGE": "xv2"}, out=VERSION),
    Case("no locale: rejected option", ["--foo"], env={"LC_ALL": "xx_YY.UTF-8"},
         err="ostrel: unrecognized option '--foo'\n" + TRY, status=1),
]
