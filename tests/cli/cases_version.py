"""The version screen: its exact text, how --version is reached, lost output,
and author names rendered from the fixture catalogs xv1 to xv5."""
from cli import Case, POSIX, TRY, lines
from settings import PACKAGE_NAME, VERSION

HEAD = lines(f"ostrel ({PACKAGE_NAME}) {VERSION}",
             f"Copyright (C) 2020 The {PACKAGE_NAME} Authors",
             "Licensed under the MIT License <https://opensource.org/license/mit>.",
             "You are free to use, change and share this program.",
             "It comes with no warranty of any kind.",
             "")
VERSION = HEAD + lines("Written by Orvo Tandrel, Kes Mirrowby, Ilka Varnesse,",
                       "and Dov Quillane.")


def xv(n):
    return {"LANGUAGE": f"xv{n}"}


def written_by(first, second, third, fourth):
    return HEAD + f"Written by {first}, {second}, {third},\nand {fourth}.\n"


CASES = [
    Case("--version", ["--version"], out=VERSION),
    *[Case(f"{arg} abbreviates", [arg], out=VERSION)
      for arg in ("--versio", "--versi", "--vers", "--ver", "--ve", "--v")],
    Case("--version --help prints only the version", ["--version", "--help"], out=VERSION),
    Case("--version after options", ["-t", "-g", "Hi", "--version"], out=VERSION),
    Case("--version after an operand", ["foo", "--version"], out=VERSION),
    Case("--version after rejected options", ["-x", "--foo", "--version"],
         out=VERSION, err="ostrel: invalid option -- 'x'\nostrel: unrecognized option '--foo'\n"),
    Case("POSIXLY_CORRECT: an operand stops the scan before --version", ["foo", "--version"],
         env=POSIX, err="ostrel: extra operand: foo\n" + TRY, status=1),
    Case("version screen names the program ostrel", ["--version"], argv0="/opt/bin/hi",
         out=VERSION),
    Case("version to /dev/full", ["--version"], stdout="full",
         err="ostrel: write error: No space left on device\n", status=1),
    Case("C.UTF-8 without a catalog", ["--version"], locale="C.UTF-8", out=VERSION),

    # Translations that hold the name as a whole word stand alone.
    Case("translations holding the name", ["--version"], locale="en_US.UTF-8", env=xv(1),
         out=written_by("Orvo Tandrel",                 # the same text
                        "К. Мирроуби (Kes Mirrowby)",   # in parentheses
                        "Dr. Ilka Varnesse",            # after a title and a space
                        "Dov Quillane, Esq.")),         # before a comma
    # Otherwise the name follows in parentheses.
    Case("translations without the name", ["--version"], locale="en_US.UTF-8", env=xv(2),
         out=written_by("Orvo Tandrel2 (Orvo Tandrel)",      # digit glued behind
                        "AKes Mirrowby (Kes Mirrowby)",      # letter glued in front
                        "Илка Варнессе (Ilka Varnesse)",     # another script
                        "Dov Quillane")),                    # no entry
    Case("invalid bytes and Cyrillic letters next to the name", ["--version"],
         locale="en_US.UTF-8", env=xv(3),
         out=HEAD.encode()
         + b"Written by \xffOrvo Tandrel, "                     # invalid byte: alone
           b"Kes Mirrowby\xd0\xb6 (Kes Mirrowby), "             # letter: name added
           b"Ilka Varnesse\xc3,\n"                              # cut-short sequence: alone
           b"and \xd0\x94Dov Quillane (Dov Quillane).\n"),     # letter: name added
    Case("Latin-1 letter and punctuation next to the name", ["--version"],
         locale="de_DE.ISO-8859-1", env=xv(4),
         out=written_by("Orvo Tandrel", "Kes Mirrowby",
                        "Ilka Varnesse\xdf (Ilka Varnesse)",   # sharp s is a letter
                        "\xabDov Quillane\xbb").encode("latin-1")),  # guillemets are not

    # A translator's reordering of the authors, and a copyright sign that
    # holds directives, printed as they are.
    Case("positional directives and a literal copyright sign", ["--version"],
         locale="en_US.UTF-8", env=xv(5),
         out=HEAD.replace("(C)", "%s%d©")
         + "Written backwards by Dov Quillane, Ilka Varnesse, Kes Mirrowby,\n"
           "and Orvo Tandrel.\n"),
]
