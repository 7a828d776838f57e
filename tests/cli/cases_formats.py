"""Catalogs whose translations of printf formats do not match their
originals: directives that write (%n), read more arguments than are passed,
ask for a field of 2 GiB, read another type, mix positional and plain
directives or read one argument as two types. Every format message of the
catalog template is translated so in each catalog, and the program must use
the original of each: the screens and diagnostics come out exactly as
without a catalog. Each catalog translates the greeting too, which shows it
is read. One is reached through a relative path in LANGUAGE."""
import ast
import os
import pathlib
import re

from cli import Case, AMBIGUOUS, TRY
from cases_faults import CONVERSION, compiled_catalog
from cases_help import HELP
from cases_version import VERSION

TEMPLATE = pathlib.Path(__file__).resolve().parent.parent.parent / "po" / "ostrel.pot"
MARK = "Hostile catalog, hello"


def format_messages():
    """The msgids of the template's entries flagged c-format."""
    found = []
    for entry in TEMPLATE.read_text(encoding="utf-8").split("\n\n"):
        if not re.search(r"^#,.*\bc-format\b", entry, re.M):
            continue
        match = re.search(r"^msgid ((?:\".*\"\n?)+)", entry, re.M)
        found.append("".join(ast.literal_eval(s) for s in re.findall(r"\".*\"", match.group(1))))
    return found


def positional(msgid):
    """msgid with its directives numbered: %1$s, %2$c and so on."""
    numbers = iter(range(1, 100))
    return re.sub(r"%([sc])", lambda d: f"%{next(numbers)}${d.group(1)}", msgid)


def widen(msgid):
    if "%s" in msgid:
        return msgid.replace("%s", "%2147483647s", 1)
    return "%2147483647s" + msgid


HOSTILE = {
    "formats-write": lambda m: m + "%n%n",
    "formats-many": lambda m: "%s" * 8 + m,
    "formats-wide": widen,
    "formats-types": lambda m: (m.replace("%s", "%ls").replace("%c", "%lc") if "%" in m
                                else "%ls" + m),
    # A translator's slip: the conversion of the usage line lost its 's'.
    "formats-cut": lambda m: m.replace("%s", "%"),
    # The first argument again, positional, in front of the plain directives.
    "formats-mixed": lambda m: "%1$s " + m,
    # Every directive positional, and the first argument read as an int too.
    "formats-reuse": lambda m: "%1$d " + positional(m),
}
OUTSIDE = "formats-outside"   # beside the catalog directory, not in it


def prepare(catalogs):
    messages = format_messages()
    assert len(messages) >= 20, f"only {len(messages)} format messages in {TEMPLATE}"
    places = {name: catalogs / name for name in HOSTILE}
    places[OUTSIDE] = catalogs.parent / OUTSIDE
    for name, place in places.items():
        hostile = HOSTILE.get(name, HOSTILE["formats-write"])
        entries = {m: hostile(m).encode() for m in messages}
        entries["Hello, world!"] = MARK.encode()
        data = compiled_catalog(entries, "UTF-8")
        path = place / "LC_MESSAGES" / "ostrel.mo"
        path.parent.mkdir(parents=True, exist_ok=True)
        if path.is_file() and path.read_bytes() == data:
            continue
        # Replaced whole: another run of the same build may be reading it.
        scratch = path.with_name(f"ostrel.mo.{os.getpid()}")
        scratch.write_bytes(data)
        os.replace(scratch, path)


def catalog_cases(language, what):
    env = {"LANGUAGE": language}

    def case(name, args, **kw):
        return Case(f"{what}: {name}", args, locale="de_DE.UTF-8", env=env, **kw)

    return [
        case("the greeting is translated", [], out=MARK + "\n"),
        case("help", ["--help"], out=HELP),
        case("version", ["--version"], out=VERSION),
        case("usage error", ["foo"], err="ostrel: extra operand: foo\n" + TRY, status=1),
        case("invalid option", ["-x"], err="ostrel: invalid option -- 'x'\n" + TRY, status=1),
        case("missing argument", ["-g"],
             err="ostrel: option requires an argument -- 'g'\n" + TRY, status=1),
        case("unrecognized option", ["--foo"],
             err="ostrel: unrecognized option '--foo'\n" + TRY, status=1),
        case("ambiguous option", ["--=x"], err=AMBIGUOUS + TRY, status=1),
        case("argument not allowed", ["--tr=x"],
             err="ostrel: option '--traditional' doesn't allow an argument\n" + TRY, status=1),
        case("long option missing its argument", ["--greeting"],
             err="ostrel: option '--greeting' requires an argument\n" + TRY, status=1),
        case("conversion failure", ["-g", b"\xff"], err=CONVERSION, status=1),
    ]


CASES = [
    *[c for language in HOSTILE for c in catalog_cases(language, f"catalog {language}")],
    *catalog_cases(f"../{OUTSIDE}", "catalog through a relative LANGUAGE"),
]
