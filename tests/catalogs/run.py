#!/usr/bin/env python3
"""Runs the program with the real catalogs of po/, once per language listed in
po/LINGUAS, and compares standard output, standard error and the exit status
byte for byte with what the language's catalog says they must be.

The expected texts are read from the .po files themselves: each screen is the
untranslated screen with every catalog key replaced by its translation. A key
that a case needs and the catalog does not translate (missing, empty or
fuzzy) fails the case, since the untranslated text would come out instead.
"""
import argparse
import difflib
import pathlib
import re
import subprocess
import sys
import unicodedata

# A UTF-8 locale whose name does not begin with "en_": the help screen then
# shows the translation-bugs line. LANGUAGE picks the catalog.
UTF8_LOCALE = "de_DE.UTF-8"
# Catalogs are converted to the locale's character set; a language whose
# expected texts all exist in Latin-1 is also run in this locale.
LATIN1_LOCALE = "de_DE.ISO-8859-1"

AUTHORS = ["Orvo Tandrel", "Kes Mirrowby", "Ilka Varnesse", "Dov Quillane"]
COPYRIGHT = "Copyright %s %d The Quorvin Ostrel Authors"
COPYRIGHT_YEAR = 2020

# The option lines of the help screen: a translation keeps the option names
# and starts its description at the same screen column as the original.
OPTION_LINES = [
    "  -t, --traditional       use traditional greeting\n",
    "  -g, --greeting=TEXT     use TEXT as the greeting message\n",
    "      --help     display this help and exit\n",
    "      --version  output version information and exit\n",
]

ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "a": "\a", "b": "\b",
           "f": "\f", "r": "\r", "v": "\v"}


def unquote(text):
    """The value of one C-quoted line of a .po file."""
    body = text.strip()
    assert body.startswith('"') and body.endswith('"'), text
    return re.sub(r"\\(.)", lambda m: ESCAPES[m.group(1)], body[1:-1])


def read_catalog(path):
    """msgid -> msgstr of the translated entries; also the set of all msgids.
    Fuzzy, empty and obsolete entries are not translations."""
    translations, msgids = {}, set()
    entry, field, fuzzy = {}, None, False

    def finish():
        if "msgid" in entry and entry["msgid"] != "":
            msgids.add(entry["msgid"])
            if not fuzzy and entry.get("msgstr"):
                translations[entry["msgid"]] = entry["msgstr"]

    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        if line.startswith("#~"):
            continue
        if not line.strip():
            finish()
            entry, field, fuzzy = {}, None, False
        elif line.startswith("#,"):
            fuzzy = fuzzy or "fuzzy" in line
        elif line.startswith("#"):
            continue
        elif line.startswith('"'):
            entry[field] += unquote(line)
        else:
            field, _, value = line.partition(" ")
            entry[field] = unquote(value)
    finish()
    return translations, msgids


def c_format(fmt, *args):
    """printf for the directives the catalogs use: %s, %d, %c, %%, and the
    positional %N$s forms that translators may use to reorder arguments."""
    position = iter(range(len(args)))

    def directive(m):
        if m.group(2) == "%":
            return "%"
        index = int(m.group(1)) - 1 if m.group(1) else next(position)
        return str(args[index])

    return re.sub(r"%(?:(\d+)\$)?([sdc%])", directive, fmt)


class Catalog:
    """Lookups of one language, remembering the keys that were looked up."""

    def __init__(self, path):
        self.translations, self.msgids = read_catalog(path)
        self.used = []

    def __call__(self, msgid):
        self.used.append(msgid)
        return self.translations.get(msgid, msgid)

    def author(self, name):
        """An author's name as the version screen shows it: the translation
        alone when it holds the name as a whole word, else the translation
        followed by the name in parentheses."""
        translation = self(name)
        if re.search(r"(?<!\w)" + re.escape(name) + r"(?!\w)", translation):
            return translation
        return f"{translation} ({name})"


def width(text):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def option_layout(line):
    """The option text and the screen column where the description starts:
    the description follows the first run of two or more spaces after the
    option text."""
    m = re.match(r"( *)(\S.*?)  +(?=\S)", line)
    return (m.group(2), width(m.group(0))) if m else (None, None)


def misaligned(tr):
    """The option lines whose translation moves the description or changes
    an option name (a metavariable such as TEXT may be translated)."""
    bad = []
    for msgid in OPTION_LINES:
        if msgid not in tr.translations:
            continue
        option, column = option_layout(msgid)
        t_option, t_column = option_layout(tr.translations[msgid])
        names = option.split("=")[0]
        if t_column != column or not (t_option or "").startswith(names):
            bad.append(tr.translations[msgid])
    return bad


def cases(tr, program, settings):
    """(name, arguments, standard output, standard error, status) of the
    cases of one language."""
    s = settings
    help_screen = (
        c_format(tr("Usage: %s [OPTION]...\n"), program)
        + tr("Print a friendly, customizable greeting.\n")
        + "\n"
        + tr("  -t, --traditional       use traditional greeting\n")
        + tr("  -g, --greeting=TEXT     use TEXT as the greeting message\n")
        + "\n"
        + tr("      --help     display this help and exit\n")
        + tr("      --version  output version information and exit\n")
        + "\n"
        + c_format(tr("Report bugs to: %s\n"), s.bug_address)
        + c_format(tr("%s home page: <%s>\n"), s.package_name, s.home_url)
        + c_format(tr("General help using Quorvin software: <%s>\n"), s.help_url)
        + c_format(tr(f"Report %s translation bugs to <{s.translation_url}>\n"),
                   s.package_name))
    version_screen = (
        f"{s.command} ({s.package_name}) {s.version}\n"
        + c_format(COPYRIGHT, tr("(C)"), COPYRIGHT_YEAR) + "\n"
        + c_format(tr("Licensed under the MIT License <%s>.\n"
                      "You are free to use, change and share this program.\n"
                      "It comes with no warranty of any kind.\n"), s.license_url)
        + "\n"
        + c_format(tr("Written by %s, %s, %s,\nand %s.\n"),
                   *[tr.author(name) for name in AUTHORS]))
    try_line = c_format(tr("Try '%s --help' for more information.\n"), program)
    short_name = pathlib.Path(program).name
    return [
        ("greeting", [], tr("Hello, world!") + "\n", "", 0),
        ("traditional", ["-t"], tr("hello, world") + "\n", "", 0),
        ("help", ["--help"], help_screen, "", 0),
        ("version", ["--version"], version_screen, "", 0),
        ("operand", ["foo"], "",
         f"{short_name}: {tr('extra operand')}: foo\n" + try_line, 1),
        ("invalid option", ["-x"], "",
         c_format(tr("%s: invalid option -- '%c'\n"), program, "x") + try_line, 1),
    ]


def encodable(texts, encoding):
    try:
        for text in texts:
            text.encode(encoding)
    except UnicodeEncodeError:
        return False
    return True


def show(label, expected, actual, encoding):
    if expected == actual:
        return ""
    diff = difflib.unified_diff(
        expected.decode(encoding, "replace").splitlines(keepends=True),
        actual.decode(encoding, "replace").splitlines(keepends=True),
        f"expected {label}", f"actual {label}")
    return "".join(diff)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--locpath", required=True)
    parser.add_argument("--po-dir", required=True)
    for setting in ("command", "package-name", "version", "bug-address", "home-url",
                    "help-url", "license-url", "translation-url"):
        parser.add_argument(f"--{setting}", required=True)
    settings = parser.parse_args()
    program = str(pathlib.Path(settings.program).resolve())
    po_dir = pathlib.Path(settings.po_dir)

    linguas = [line.strip() for line in (po_dir / "LINGUAS").read_text().splitlines()
               if line.strip() and not line.startswith("#")]
    if not linguas:
        print("no language in LINGUAS")
        return 1
    _, template = read_catalog(next(po_dir.glob("*.pot")))
    for locale in (UTF8_LOCALE, LATIN1_LOCALE):
        if not (pathlib.Path(settings.locpath) / locale / "LC_CTYPE").exists():
            print(f"test locale {locale} is missing under {settings.locpath}")
            return 1

    passed = failed = 0
    for lang in linguas:
        tr = Catalog(po_dir / f"{lang}.po")
        table = cases(tr, program, settings)
        # Only keys of the template must be translated: a build whose
        # translation-teams address differs from the template's shows that
        # one line untranslated.
        untranslated = sorted({m for m in tr.used
                               if m in template and m not in tr.translations})
        texts = [t for case in table for t in case[2:4]]
        locales = [(UTF8_LOCALE, "utf-8")]
        if encodable(texts, "latin-1"):
            locales.append((LATIN1_LOCALE, "latin-1"))
        for locale, encoding in locales:
            for name, args, out, err, status in table:
                env = {"LOCPATH": settings.locpath, "LC_ALL": locale, "LANGUAGE": lang}
                run = subprocess.run([program] + args, env=env, capture_output=True,
                                     timeout=30, check=False)
                report = (show("stdout", out.encode(encoding), run.stdout, encoding)
                          + show("stderr", err.encode(encoding), run.stderr, encoding))
                if run.returncode != status:
                    report += f"exit status {run.returncode}, expected {status}\n"
                label = f"{lang} {locale} {name}"
                if report:
                    failed += 1
                    print(f"FAIL {label}\n{report}")
                else:
                    passed += 1
                    print(f"ok   {label}")
        if untranslated:
            failed += 1
            print(f"FAIL {lang}: not translated: {untranslated}")
        bad_lines = misaligned(tr)
        if bad_lines:
            failed += 1
            print(f"FAIL {lang}: option lines out of column: {bad_lines}")
        else:
            passed += 1
            print(f"ok   {lang} option columns")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
