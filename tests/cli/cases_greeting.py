"""The greeting, its options, operands, rejected options, the program name,
and lost output."""
from cli import Case, TRY

HELLO = "Hello, world!\n"
TRAD = "hello, world\n"
POSIX = {"POSIXLY_CORRECT": ""}
EILSEQ = "Invalid or incomplete multibyte or wide character"
AMBIGUOUS = ("ostrel: option '--=x' is ambiguous; possibilities:"
             " '--greeting' '--traditional' '--help' '--version'\n")

CASES = [
    # The greeting and how it is chosen.
    Case("no arguments", [], out=HELLO),
    Case("-t", ["-t"], out=TRAD),
    Case("--traditional", ["--traditional"], out=TRAD),
    Case("--trad abbreviates", ["--trad"], out=TRAD),
    Case("--t abbreviates", ["--t"], out=TRAD),
    Case("-g separate argument", ["-g", "Hi there"], out="Hi there\n"),
    Case("-g attached argument", ["-gHi"], out="Hi\n"),
    Case("--greeting=", ["--greeting=Hi"], out="Hi\n"),
    Case("--greeting separate argument", ["--greeting", "Hi"], out="Hi\n"),
    Case("--gr= abbreviates", ["--gr=Hi"], out="Hi\n"),
    Case("empty greeting", ["--greeting="], out="\n"),
    Case("greeting is never a format", ["-g", "%s %% %n %ls"], out="%s %% %n %ls\n"),
    Case("argument taken whatever it looks like", ["-g", "-t"], out="-t\n"),
    Case("--greeting takes --help as its text", ["--greeting", "--help"], out="--help\n"),
    Case("-t then -g: last wins", ["-t", "-g", "X"], out="X\n"),
    Case("-g then -t: last wins", ["-g", "X", "-t"], out=TRAD),
    Case("-g twice: last wins", ["-g", "A", "-g", "B"], out="B\n"),
    Case("cluster -tgHi", ["-tgHi"], out="Hi\n"),
    Case("-- alone", ["--"], out=HELLO),
    Case("lone - is an operand", ["-"], err="ostrel: extra operand: -\n" + TRY, status=1),

    # Operands are refused; only the first is named.
    Case("one operand", ["foo"], err="ostrel: extra operand: foo\n" + TRY, status=1),
    Case("two operands", ["foo", "bar"], err="ostrel: extra operand: foo\n" + TRY, status=1),
    Case("operand before -t is permuted", ["foo", "-t"],
         err="ostrel: extra operand: foo\n" + TRY, status=1),
    Case("POSIXLY_CORRECT stops at the operand", ["foo", "-t"], env=POSIX,
         err="ostrel: extra operand: foo\n" + TRY, status=1),
    Case("POSIXLY_CORRECT leaves a later -x unscanned", ["foo", "-x"], env=POSIX,
         err="ostrel: extra operand: foo\n" + TRY, status=1),
    Case("operand after --", ["--", "foo"], err="ostrel: extra operand: foo\n" + TRY, status=1),
    Case("option after -- is an operand", ["-t", "--", "-g"],
         err="ostrel: extra operand: -g\n" + TRY, status=1),

    # Rejected options: the scanner's line, then the "Try" line.
    Case("invalid short option", ["-x"], err="ostrel: invalid option -- 'x'\n" + TRY, status=1),
    Case("invalid option inside a cluster", ["-xt"],
         err="ostrel: invalid option -- 'x'\n" + TRY, status=1),
    Case("-: is invalid", ["-:"], err="ostrel: invalid option -- ':'\n" + TRY, status=1),
    Case("-g missing its argument", ["-g"],
         err="ostrel: option requires an argument -- 'g'\n" + TRY, status=1),
    Case("--greeting missing its argument", ["--greeting"],
         err="ostrel: option '--greeting' requires an argument\n" + TRY, status=1),
    Case("--tr=x takes no argument", ["--tr=x"],
         err="ostrel: option '--traditional' doesn't allow an argument\n" + TRY, status=1),
    Case("unrecognized long option", ["--foo=bar"],
         err="ostrel: unrecognized option '--foo=bar'\n" + TRY, status=1),
    Case("empty long name is ambiguous", ["--=x"], err=AMBIGUOUS + TRY, status=1),
    Case("rejected option and an operand", ["-x", "foo"],
         err="ostrel: invalid option -- 'x'\nostrel: extra operand: foo\n" + TRY, status=1),
    Case("every rejected option is reported", ["-x", "--foo", "-t"],
         err="ostrel: invalid option -- 'x'\nostrel: unrecognized option '--foo'\n" + TRY,
         status=1),

    # The program name: usage texts show it as started, diagnostics of the
    # program begin with the short name, the scanner's with argv[0] unchanged.
    Case("absolute path", ["foo"], argv0="/usr/bin/ostrel",
         err="ostrel: extra operand: foo\nTry '/usr/bin/ostrel --help' for more information.\n",
         status=1),
    Case("scanner names argv[0] unchanged", ["-x"], argv0="/usr/bin/ostrel",
         err="/usr/bin/ostrel: invalid option -- 'x'\n"
             "Try '/usr/bin/ostrel --help' for more information.\n", status=1),
    Case("relative path", ["foo"], argv0="./ostrel",
         err="ostrel: extra operand: foo\nTry './ostrel --help' for more information.\n",
         status=1),
    Case(".libs/lt- wrapper name", ["foo"], argv0="/opt/x/.libs/lt-ostrel",
         err="ostrel: extra operand: foo\n" + TRY, status=1),
    Case(".libs without lt-", ["foo"], argv0="/opt/x/.libs/ostrel",
         err="ostrel: extra operand: foo\n" + TRY, status=1),
    Case(".libs too near the start", ["foo"], argv0=".libs/lt-ostrel",
         err="lt-ostrel: extra operand: foo\nTry '.libs/lt-ostrel --help' for more information.\n",
         status=1),

    # Conversion of the greeting into the locale's encoding.
    Case("UTF-8 greeting in a UTF-8 locale", ["-g", "Grüße, 世界"], locale="C.UTF-8",
         out="Grüße, 世界\n"),
    Case("invalid byte in a UTF-8 locale", ["-g", b"ab\xffc"], locale="C.UTF-8",
         err=f"ostrel: conversion to a multibyte string failed: {EILSEQ}\n", status=1),
    Case("truncated sequence in a UTF-8 locale", ["-g", b"ab\xc3"], locale="en_US.UTF-8",
         err=f"ostrel: conversion to a multibyte string failed: {EILSEQ}\n", status=1),
    Case("byte above ASCII in the C locale", ["-g", b"caf\xe9"], locale="C",
         err=f"ostrel: conversion to a multibyte string failed: {EILSEQ}\n", status=1),
    Case("Latin-1 greeting in a Latin-1 locale", ["-g", b"caf\xe9 \xff"],
         locale="de_DE.ISO-8859-1", out=b"caf\xe9 \xff\n"),

    # Translations from the fixture catalogs.
    Case("translated greeting", [], locale="de_DE.UTF-8", out="Grüß dich, Welt!\n"),
    Case("translated traditional greeting", ["-t"], locale="de_DE.UTF-8", out="hallo, Welt\n"),
    Case("translation converted to Latin-1", [], locale="de_DE.ISO-8859-1",
         out=b"Gr\xfc\xdf dich, Welt!\n"),
    Case("-g is never translated", ["-g", "Hello, world!"], locale="de_DE.UTF-8",
         out="Hello, world!\n"),
    Case("translated usage error", ["-x", "foo"], locale="de_DE.UTF-8",
         err="ostrel: ungültige Option -- »x«\nostrel: überzähliger Operand: foo\n"
             "»ostrel --help« liefert weitere Informationen.\n", status=1),
    Case("LANGUAGE selects the catalog", [], locale="de_DE.UTF-8", env={"LANGUAGE": "xx"},
         out="xx Hello xx\n"),
    Case("reordered: invalid option", ["-x"], locale="de_DE.UTF-8", env={"LANGUAGE": "xx"},
         err="[x] invalid for ostrel\n" + TRY, status=1),
    Case("reordered: missing short argument", ["-g"], locale="de_DE.UTF-8",
         env={"LANGUAGE": "xx"}, err="[g] needs an argument, says ostrel\n" + TRY, status=1),
    Case("reordered: unrecognized", ["--foo"], locale="de_DE.UTF-8", env={"LANGUAGE": "xx"},
         err="[foo] after [--] unknown to ostrel\n" + TRY, status=1),
    Case("reordered: ambiguous", ["--=x"], locale="de_DE.UTF-8", env={"LANGUAGE": "xx"},
         err="[=x] after [--] ambiguous for ostrel: '--greeting' '--traditional' '--help'"
             " '--version'\n" + TRY, status=1),
    Case("reordered: surplus argument", ["--tr=1"], locale="de_DE.UTF-8",
         env={"LANGUAGE": "xx"},
         err="[traditional] after [--] takes no argument, says ostrel\n" + TRY, status=1),
    Case("reordered: missing long argument", ["--gr"], locale="de_DE.UTF-8",
         env={"LANGUAGE": "xx"},
         err="[greeting] after [--] needs an argument, says ostrel\n" + TRY, status=1),
    Case("translated conversion failure", ["-g", b"\xff"], locale="en_US.UTF-8",
         env={"LANGUAGE": "xx"}, err=f"ostrel: xx conversion failed xx: {EILSEQ}\n", status=1),
    Case("missing catalog leaves texts untranslated", ["-t"], locale="ru_RU.UTF-8", out=TRAD),
    Case("unknown locale falls back to C", [], env={"LC_ALL": "xx_YY.UTF-8"}, out=HELLO),

    # Output that cannot be written turns into "write error" and status 1.
    Case("stdout is /dev/full", [], stdout="full",
         err="ostrel: write error: No space left on device\n", status=1),
    Case("stdout closed, greeting written", [], stdout="closed",
         err="ostrel: write error: Bad file descriptor\n", status=1),
    Case("stdout closed, nothing written", ["foo"], stdout="closed",
         err="ostrel: extra operand: foo\n" + TRY, status=1),
    Case("stderr closed after a greeting", [], stderr="closed", out=HELLO),
    Case("stderr closed and a usage error", ["foo"], stderr="closed", status=1),
    Case("reader gone, SIGPIPE ignored", [], stdout="gone", sigpipe="ignore",
         err="ostrel: write error: Broken pipe\n", status=1),
    Case("reader gone, SIGPIPE default", [], stdout="gone", status=-13),
    Case("translated write error", [], stdout="full", locale="en_US.UTF-8",
         env={"LANGUAGE": "xx"}, err="ostrel: xx write error xx: No space left on device\n",
         status=1),
]
